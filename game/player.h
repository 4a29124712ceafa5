// player.h - the player's ship and its three shots.
#pragma once

extern int shotCooldown;  // play frames before fire is obeyed again; not reset by a new game

void LoadPlayerImages();
void InitPlayer();
void UpdatePlayer(int controls);
void UpdatePlayerShots();
