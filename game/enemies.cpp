// enemies.cpp - enemies and their movement patterns.
#include "enemies.h"

int enemyPatterns[MAX_PATTERNS][MAX_PATTERN_STEPS][3];
int patternStepCounts[MAX_PATTERNS];
int enemyFrames[8] = {-1, -1, -1, -1, -1, -1, -1, -1};

int LoadEnemyPatterns(const char*, const char*) { return 0; }
void InitEnemyTables() {}
void UpdateEnemies() {}
