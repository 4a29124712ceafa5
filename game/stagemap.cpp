// stagemap.cpp - the stage map.
#include "stagemap.h"

char stageMap[MAP_ROWS][1024];
int mapColumns = 0;
int scrollX = 0;
int scrollStep = 2;
int tileImages[32];

int LoadStageMap(const char*, const char*) { return 0; }
void InitScroll() {}
void DrawStageMap() {}
void SpawnEnemies() {}
int HitsScenery() { return 0; }
