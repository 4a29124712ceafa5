// bullets.h - enemy bullets: aimed at the ship, flown, drawn; never tested against anything.
#pragma once

void FireEnemyBullet(float x, float y);
void UpdateEnemyBullets();
void ResetEnemyBullets();  // every bullet free, with its shape
