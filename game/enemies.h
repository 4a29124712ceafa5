// enemies.h - enemies and their movement patterns.
#pragma once

constexpr int MAX_PATTERNS = 8;
constexpr int MAX_PATTERN_STEPS = 30;

extern int enemyPatterns[MAX_PATTERNS][MAX_PATTERN_STEPS][3];  // frame count, x code, y code
extern int patternStepCounts[MAX_PATTERNS];

int LoadEnemyPatterns(const char* patternFile, const char* sheetFile);  // pattern count, 0 on failure
void InitEnemyTables();
void UpdateEnemies();
