// player.cpp - the ship and its shots.
#include "player.h"

int shipFrames[3] = {-1, -1, -1};
int shotImage[1] = {-1};
int explosionFrames[4] = {-1, -1, -1, -1};
int bigExplosionFrames[4] = {-1, -1, -1, -1};
int shotCooldown = 0;

void LoadPlayerImages() {}
void InitPlayer() {}
void UpdatePlayer(int) {}
void UpdatePlayerShots() {}
