// boss.h - the boss, its four arms of parts, its path, and the boss and bullet images.
#pragma once

extern int bossBodyImage[1];
extern int bossPartImage[1];
extern int bulletFrames[2];

void LoadBossImages();
void SetUpBoss();
void UpdateBoss(int move);
int IsBossDefeated();
float DegToRad(float degrees);
