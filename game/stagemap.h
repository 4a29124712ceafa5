// stagemap.h - the stage map: reading, drawing, scrolling, spawning and scenery collision.
#pragma once

#include "kit/kit.h"

constexpr int CELL = 32;  // a map cell's side in pixels, and a tile's
constexpr int MAP_ROWS = 15;
constexpr int MAP_MAX_COLUMNS = 1020;      // what a row of stageMap could hold
constexpr int MAP_PLAYABLE_COLUMNS = 312;  // widest map whose scroll stays short of BOSS_MARKER
constexpr int BOSS_MARKER = 10000;  // scrollX during the boss fight
constexpr int SCREEN_COLUMNS = KIT_SCREEN_WIDTH / CELL;  // 20 columns fill the screen
constexpr int FULL_SCROLL_STEP = 2;  // scrollStep out of Half Mode: map pixels a frame
constexpr int MAP_TILES = 32;       // the tile sheet's tiles; the solid cells 'A' to 'Z' use the first 26

extern char stageMap[MAP_ROWS][1024];  // row r, byte c: the cell at map pixel (CELL c, CELL r)
extern int mapColumns;
extern int scrollX;
extern int scrollStep;
extern int tileImages[MAP_TILES];

int LoadStageMap(const char* mapFile, const char* tileSheet);  // column count, 0 on failure
void InitScroll();
void DrawStageMap();
void SpawnEnemies();
int HitsScenery();
