// fuzz_map.cpp - any bytes as map.dat: the loader must keep every row read inside its row and leave
// a column count the scroll can use; then the scroll, spawning and scenery test run over the result.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "input_file.h"
#include "game/enemies.h"
#include "game/entity.h"
#include "game/records.h"
#include "game/stagemap.h"

static void Check(bool holds) {
  if (!holds) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* path = WriteFuzzInput(data, size);
  std::memset(stageMap, 0, sizeof stageMap);
  mapColumns = 0;  // as at program start

  const int columns = LoadStageMap(path, MISSING_IMAGE);
  Check(columns >= 0 && columns <= MAP_PLAYABLE_COLUMNS);
  Check(mapColumns >= 0 && mapColumns <= MAP_PLAYABLE_COLUMNS);
  // Each row read takes mapColumns + 3 bytes at most: the rest of the row stays as it was.
  for (const char* row : stageMap) {
    for (int c = mapColumns + 3; c < 1024; c++) Check(row[c] == 0);
  }
  if (columns == 0) return 0;
  Check(columns == mapColumns);

  // A few frames at each end of the scroll and in the middle, with the ship at both screen edges.
  InitEnemyTables();
  ApplyShape(ship, SHAPE_SHIP);
  const int starts[] = {-640, columns * 16 - 64, columns * 32 - 64};
  for (int start : starts) {
    scrollX = start;
    for (int frame = 0; frame < 40; frame++) {
      DrawStageMap();
      ship.x = frame % 2 ? 0.0f : 576.0f;
      ship.y = frame % 3 ? 0.0f : 448.0f;
      HitsScenery();
    }
  }
  for (const Entity& e : enemies) {
    if (e.life == 0) continue;
    Check(e.aux1 >= 0 && e.aux1 < 4 && e.frames >= enemyFrames && e.frames <= enemyFrames + 6);
  }
  scrollX = BOSS_MARKER;
  Check(HitsScenery() == 0);
  return 0;
}
