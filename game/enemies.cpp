// enemies.cpp - the small enemies: their sprite sheet, the pattern file, the table reset and the
// per-frame draw, move, removal and fire.
#include "enemies.h"

#include <cassert>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "bullets.h"
#include "entity.h"
#include "kit/kit.h"
#include "loading.h"
#include "records.h"
#include "scenes.h"
#include "speed.h"

int enemyPatterns[MAX_PATTERNS][MAX_PATTERN_STEPS][3];
int patternStepCounts[MAX_PATTERNS];

static constexpr int LINE_SIZE = 100;
// GetRandomUpTo(200) has 201 outcomes, one of which fires: a chance of 1 in 201 per enemy and frame,
// about one bullet every 3.4 seconds from each enemy at 60 Hz.
static constexpr int FIRE_DRAW_LIMIT = 200;

// atol, with the count kept inside an int so that no cast of a huge number changes its sign.
static int CountOf(const char* line) {
  const long n = std::atol(line);
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return static_cast<int>(n);
}

// ---------------------------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------------------------
int LoadEnemyPatterns(const char* patternFile, const char* sheetFile) {
  LoadSplitImageHandles(sheetFile, ENEMY_FRAMES, ENEMY_FRAMES, 1, ENEMY_SIZE, ENEMY_SIZE, enemyFrames);

  const int file = OpenReadFile(patternFile);
  if (file == 0) return RefuseDataFile("zako.pat", "%s cannot be opened (%s)", patternFile, GetLastErrorText());
  char line[LINE_SIZE];
  int lineNumber = 1;
  if (ReadFileLine(line, LINE_SIZE, file) == -1) {
    CloseReadFile(file);
    return RefuseDataFile(nullptr, "%s line 1: the file is empty, a pattern count was expected", patternFile);
  }
  const int patternCount = CountOf(line);
  if (patternCount == 0) {  // a negative count loads no pattern, yet counts as success
    CloseReadFile(file);
    if (!StartsWithNumber(line)) return RefuseDataFile(nullptr, "%s line 1: no pattern count", patternFile);
    return RefuseDataFile(nullptr, "%s line 1: 0 patterns, at least 1 needed", patternFile);
  }
  if (patternCount > MAX_PATTERNS) {  // the table holds no more: refuse the file
    CloseReadFile(file);
    return RefuseDataFile(nullptr, "%s line 1: %d patterns, more than %d", patternFile, patternCount, MAX_PATTERNS);
  }
  // The scan targets live for the whole file: a step line that supplies fewer than three numbers
  // keeps the missing ones from the line before, and the very first line from these zeros.
  int frames = 0;
  int xCode = 0;
  int yCode = 0;
  for (int n = 0; n < patternCount; n++) {
    lineNumber++;
    if (ReadFileLine(line, LINE_SIZE, file) == -1) {
      CloseReadFile(file);
      return RefuseDataFile(nullptr, "%s line %d: the file ends before the step count of pattern %d of %d", patternFile,
                            lineNumber, n + 1, patternCount);
    }
    const int stepCount = CountOf(line);
    if (stepCount > MAX_PATTERN_STEPS) {
      CloseReadFile(file);
      return RefuseDataFile(nullptr, "%s line %d: %d steps in pattern %d, more than %d", patternFile, lineNumber,
                            stepCount, n + 1, MAX_PATTERN_STEPS);
    }
    patternStepCounts[n] = stepCount;
    for (int j = 0; j < stepCount; j++) {
      lineNumber++;
      if (ReadFileLine(line, LINE_SIZE, file) == -1) {
        CloseReadFile(file);
        return RefuseDataFile(nullptr, "%s line %d: the file ends after %d of the %d steps of pattern %d", patternFile,
                              lineNumber, j, stepCount, n + 1);
      }
      std::sscanf(line, "%d,%d,%d", &frames, &xCode, &yCode);
      enemyPatterns[n][j][0] = frames;
      enemyPatterns[n][j][1] = xCode;
      enemyPatterns[n][j][2] = yCode;
    }
  }
  CloseReadFile(file);
  return patternCount;
}

// ---------------------------------------------------------------------------------------------
// Play
// ---------------------------------------------------------------------------------------------
void InitEnemyTables() {
  for (Entity& e : enemies) {
    ApplyShape(e, SHAPE_ENEMY);
    e.life = 0;
  }
  ResetEnemyBullets();
}

void UpdateEnemies() {
  for (Entity& e : enemies) {
    if (e.life <= 0) continue;
    // aux1: pattern, aux2: step index, aux3: step timer.
    assert(e.aux1 >= 0 && e.aux1 < MAX_PATTERNS && e.aux2 >= 0 && e.aux2 < MAX_PATTERN_STEPS);

    // Drawn where it stood before this frame's move; all enemies flip frames together.
    DrawImageAt(TruncateToInt(e.x), TruncateToInt(e.y), e.frames[(frameCounter / 10) % 2], 1);

    const int* step = enemyPatterns[e.aux1][e.aux2];
    const EnemyMove move = StepMove(speedTable, step[1], step[2], e.x, e.y, ship.x, ship.y);
    e.x = e.x + move.x;
    e.y = e.y + move.y;

    const int(*pattern)[3] = enemyPatterns[e.aux1];
    AdvanceStep(e.aux2, e.aux3, patternStepCounts[e.aux1], [pattern](int next) { return pattern[next][0]; });

    if (HasLeftPlay(e.x, e.y)) e.life = 0;

    // Even an enemy that has just left may fire from where it went.
    if (GetRandomUpTo(FIRE_DRAW_LIMIT) == 1) FireEnemyBullet(e.x, e.y);
  }
}
