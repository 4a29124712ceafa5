// boss.h - the boss, its four arms of parts, its path, and the boss and bullet images.
#pragma once

constexpr int BOSS_PATH_STEPS = 9;

struct BossStep {
  int stepFrames;  // loaded into the step timer when the step begins
  int stepX;       // whole pixels added to the centre in every frame of the step
  int stepY;
};

struct BossPath {
  BossStep steps[BOSS_PATH_STEPS];
};

extern const BossPath builtInBossPath;  // never changed
extern BossPath bossPath;               // what this game's boss follows, made afresh at each build
extern float bossCentreX;
extern float bossCentreY;
extern int bossPathIndex;
extern int bossPathTimer;

void LoadBossImages();
void SetUpBoss();
void UpdateBoss(int move);
int IsBossDefeated();
float DegToRad(float degrees);
