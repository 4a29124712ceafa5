// stagemap.cpp - the stage map: reading map.dat, the scroll, drawing the visible cells, sending in
// the enemies of the column at the right edge, and the ship against solid tiles.
#include "stagemap.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "enemies.h"
#include "entity.h"
#include "kit/kit.h"
#include "loading.h"
#include "records.h"
#include "speed.h"

char stageMap[MAP_ROWS][1024];
int mapColumns = 0;
int scrollX = 0;
int scrollStep = FULL_SCROLL_STEP;
int tileImages[MAP_TILES] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                      -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

static constexpr int VISIBLE_COLUMNS = SCREEN_COLUMNS + 1;  // 20 whole columns, or parts of 21
static constexpr int SCROLL_START = -KIT_SCREEN_WIDTH;      // column 0 just beyond the right edge
// A power of two is exact in binary, so multiplying by its inverse loses nothing against dividing and
// the truncated product is the cell's index.
static constexpr double PER_CELL = 1.0 / CELL;

static bool IsSolid(char cell) { return cell >= 'A' && cell <= 'Z'; }

// Only the four kinds that the enemy sheet holds are sent in; '5' to '9' name no complete enemy
// and are left as empty cells.
static bool IsEnemyMarker(char cell) { return cell >= '1' && cell <= '4'; }

// ---------------------------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------------------------
int LoadStageMap(const char* mapFile, const char* tileSheet) {
  LoadSplitImageHandles(tileSheet, MAP_TILES, 8, 4, CELL, CELL, tileImages);

  const int file = OpenReadFile(mapFile);
  if (file == 0) return RefuseDataFile("map.dat", "%s cannot be opened (%s)", mapFile, GetLastErrorText());
  char countLine[10];
  if (ReadFileLine(countLine, sizeof countLine, file) == -1) {
    CloseReadFile(file);
    return RefuseDataFile(nullptr, "%s line 1: the file is empty, a column count was expected", mapFile);
  }
  const long count = std::atol(countLine);
  // A negative count has no rows to read. A map wider than MAP_PLAYABLE_COLUMNS would scroll onto
  // BOSS_MARKER while still drawn, so the play scene could not tell the boss fight from the scroll;
  // that also keeps every row read well inside its MAP_MAX_COLUMNS.
  if (count < 1 || count > MAP_PLAYABLE_COLUMNS) {
    mapColumns = 0;
    CloseReadFile(file);
    if (count > MAP_PLAYABLE_COLUMNS) {
      return RefuseDataFile(nullptr, "%s line 1: %ld columns, more than %d", mapFile, count, MAP_PLAYABLE_COLUMNS);
    }
    if (!StartsWithNumber(countLine)) return RefuseDataFile(nullptr, "%s line 1: no column count", mapFile);
    return RefuseDataFile(nullptr, "%s line 1: %ld columns, at least 1 needed", mapFile, count);
  }
  mapColumns = static_cast<int>(count);

  for (int r = 0; r < MAP_ROWS; r++) {
    char* row = stageMap[r];
    const int length = ReadFileLine(row, mapColumns + 3, file);  // the row, its CR LF and a NUL
    if (length == -1) {
      CloseReadFile(file);
      return RefuseDataFile(nullptr, "%s line %d: the file ends after %d of the %d rows", mapFile, r + 2, r, MAP_ROWS);
    }
    // A row line shorter than the map: its missing cells are empty, not whatever the read took
    // from beyond its end.
    if (length < mapColumns) std::memset(row + length, 0, static_cast<std::size_t>(mapColumns - length));
  }
  CloseReadFile(file);
  return mapColumns;
}

// ---------------------------------------------------------------------------------------------
// Play
// ---------------------------------------------------------------------------------------------
void InitScroll() {
  scrollX = SCROLL_START;
  if (IsHalfMode()) {
    PrintToScreen("Half Mode");
    scrollStep = 1;
  }
}

void DrawStageMap() {
  // Truncating division: rem has the sign of scrollX, so CELL * j - rem is CELL * c - scrollX.
  const int first = scrollX / CELL;
  const int rem = scrollX % CELL;
  for (int r = 0; r < MAP_ROWS; r++) {
    for (int j = 0; j < VISIBLE_COLUMNS; j++) {
      const int c = first + j;
      if (c < 0 || c >= mapColumns) continue;
      const char cell = stageMap[r][c];
      if (IsSolid(cell)) DrawImageAt(CELL * j - rem, CELL * r, tileImages[cell - 'A'], 1);
    }
  }
  SpawnEnemies();
  scrollX += scrollStep;
}

void SpawnEnemies() {
  if (scrollX % CELL != 0) return;
  const int c = scrollX / CELL + SCREEN_COLUMNS;  // the column whose left edge is at the right edge
  if (c < 0 || c >= mapColumns) return;
  for (int r = 0; r < MAP_ROWS; r++) {
    const char cell = stageMap[r][c];
    if (!IsEnemyMarker(cell)) continue;
    const int slot = FindFreeSlot(enemies, ENEMY_SLOTS);
    if (slot == ENEMY_SLOTS) continue;  // no room: this marker is dropped for good
    const int kind = cell - '1';
    Entity& e = enemies[slot];
    e.frames = &enemyFrames[2 * kind];
    e.life = 1;
    e.x = ENEMY_ENTRY_X;
    e.y = static_cast<float>(CELL * r);
    e.aux1 = kind;  // pattern
    e.aux2 = 0;     // step index
    e.aux3 = enemyPatterns[kind][0][0];  // step timer
  }
}

// Whether one test point, in map pixels, lies in a solid cell. Outside the map counts as empty.
static bool IsSolidAt(double mapX, double mapY) {
  const double column = std::trunc(mapX * PER_CELL);
  const double row = std::trunc(mapY * PER_CELL);
  if (!(column >= 0.0 && column < mapColumns && row >= 0.0 && row < MAP_ROWS)) return false;
  return IsSolid(stageMap[TruncateToInt(row)][TruncateToInt(column)]);
}

int HitsScenery() {
  const int hl = (ship.width - ship.hitWidth) / 2;
  const int hr = (ship.width + ship.hitWidth) / 2;
  const int ht = (ship.height - ship.hitHeight) / 2;
  const int hb = (ship.height + ship.hitHeight) / 2;
  // The hit box's top-left pixel, and the pixel diagonally beyond its bottom-right one.
  const double x = static_cast<double>(scrollX) + static_cast<double>(ship.x);
  const double y = static_cast<double>(ship.y);
  if (IsSolidAt(x + hl, y + ht)) return 1;
  if (IsSolidAt(x + hr, y + hb)) return 1;
  return 0;
}
