// fuzz_patterns.cpp - any bytes as zako01.pat: the counts must stay inside the tables, and enemies
// moving by whatever was read must stay finite and inside their patterns.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "input_file.h"
#include "game/enemies.h"
#include "game/entity.h"
#include "game/records.h"
#include "game/speed.h"

static void Check(bool holds) {
  if (!holds) std::abort();
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (int n = 1; n <= SPEED_CODES; n++) speedTable[n - 1] = static_cast<float>(n);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* path = WriteFuzzInput(data, size);
  std::memset(enemyPatterns, 0, sizeof enemyPatterns);
  std::memset(patternStepCounts, 0, sizeof patternStepCounts);

  const int count = LoadEnemyPatterns(path, MISSING_IMAGE);
  Check(count <= MAX_PATTERNS);
  for (int n = 0; n < MAX_PATTERNS; n++) {
    Check(patternStepCounts[n] <= MAX_PATTERN_STEPS);
    // No step is written beyond the count its pattern was given.
    for (int j = patternStepCounts[n] > 0 ? patternStepCounts[n] : 0; j < MAX_PATTERN_STEPS; j++) {
      Check(enemyPatterns[n][j][0] == 0 && enemyPatterns[n][j][1] == 0 && enemyPatterns[n][j][2] == 0);
    }
  }
  if (count == 0) return 0;

  // One enemy per pattern, as the map sends them in, followed for a while; the ship sits in the
  // middle of the screen so homing steps have somewhere to go (and can land on it).
  InitEnemyTables();
  ship.x = 288.0f;
  ship.y = 208.0f;
  for (int n = 0; n < MAX_PATTERNS; n++) {
    Entity& e = enemies[n];
    e.frames = &enemyFrames[2 * (n % 4)];
    e.life = 1;
    e.x = n % 2 ? 640.0f : 288.0f;
    e.y = static_cast<float>(32 * n);
    e.aux1 = n;
    e.aux2 = 0;
    e.aux3 = enemyPatterns[n][0][0];
  }
  for (int frame = 0; frame < 200; frame++) UpdateEnemies();
  for (const Entity& e : enemies) {
    Check(std::isfinite(e.x) && std::isfinite(e.y));
    if (e.life > 0) Check(e.aux2 >= 0 && e.aux2 < MAX_PATTERN_STEPS);
  }
  return 0;
}
