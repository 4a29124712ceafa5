// player.h - the player's ship and its three shots.
#pragma once

constexpr float SHIP_START_X = 0.0f;  // where every game starts the ship
constexpr float SHIP_START_Y = 200.0f;

extern int shotCooldown;  // play frames before fire is obeyed again; not reset by a new game

void LoadPlayerImages();
void InitPlayer();
void UpdatePlayer(int controls);
void UpdatePlayerShots();
