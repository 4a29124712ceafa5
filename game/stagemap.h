// stagemap.h - the stage map: reading, drawing, scrolling, spawning and scenery collision.
#pragma once

constexpr int MAP_ROWS = 15;
constexpr int MAP_MAX_COLUMNS = 1020;      // what a row of stageMap could hold
constexpr int MAP_PLAYABLE_COLUMNS = 312;  // widest map whose scroll stays short of BOSS_MARKER
constexpr int BOSS_MARKER = 10000;  // scrollX during the boss fight

extern char stageMap[MAP_ROWS][1024];  // row r, byte c: the cell at map pixel (32c, 32r)
extern int mapColumns;
extern int scrollX;
extern int scrollStep;
extern int tileImages[32];

int LoadStageMap(const char* mapFile, const char* tileSheet);  // column count, 0 on failure
void InitScroll();
void DrawStageMap();
void SpawnEnemies();
int HitsScenery();
