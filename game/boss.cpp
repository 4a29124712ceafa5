// boss.cpp - the boss and its parts; the boss and bullet images.
#include "boss.h"

int bossBodyImage[1] = {-1};
int bossPartImage[1] = {-1};
int bulletFrames[2] = {-1, -1};

void LoadBossImages() {}
void SetUpBoss() {}
void UpdateBoss(int) {}
int IsBossDefeated() { return 0; }
float DegToRad(float degrees) { return degrees; }
