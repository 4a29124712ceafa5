// enemies.cpp - the small enemies: their sprite sheet, the pattern file, the table reset and the
// per-frame draw, move, removal and fire.
#include "enemies.h"

#include <cassert>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "bullets.h"
#include "entity.h"
#include "kit/kit.h"
#include "main.h"
#include "records.h"
#include "speed.h"

int enemyPatterns[MAX_PATTERNS][MAX_PATTERN_STEPS][3];
int patternStepCounts[MAX_PATTERNS];

// An x code from here up is a homing step; its speed code is x / 100.
static constexpr int HOMING_CODE = 20;
static constexpr int LINE_SIZE = 100;
// Enemies enter at x = 640: the right bound lets a new one drift up to 10 pixels right before it is
// lost. An enemy leaving left or up goes while half of it still shows, right or down once wholly off.
static constexpr float LEAVE_LEFT = -32.0f;
static constexpr float LEAVE_RIGHT = 650.0f;
static constexpr float LEAVE_TOP = -32.0f;
static constexpr float LEAVE_BOTTOM = 480.0f;
// GetRandomUpTo(200) has 201 outcomes, one of which fires: a chance of 1 in 201 per enemy and frame,
// about one bullet every 3.4 seconds from each enemy at 60 Hz.
static constexpr int FIRE_DRAW_LIMIT = 200;

// "zako.pat読み込みエラー" in Shift-JIS.
static const char PATTERN_LOAD_ERROR[] = "zako.pat\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x83\x47\x83\x89\x81\x5b";

// atol, with the count kept inside an int so that no cast of a huge number changes its sign.
static int CountOf(const char* line) {
  const long n = std::atol(line);
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return static_cast<int>(n);
}

// Whether atol finds digits at the start of the line (after blanks and a sign).
static bool StartsWithNumber(const char* line) {
  while (std::isspace(static_cast<unsigned char>(*line))) line++;
  if (*line == '+' || *line == '-') line++;
  return std::isdigit(static_cast<unsigned char>(*line)) != 0;
}

// ---------------------------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------------------------
int LoadEnemyPatterns(const char* patternFile, const char* sheetFile) {
  LoadSplitImageHandles(sheetFile, 8, 8, 1, 64, 64, enemyFrames);

  const int file = OpenReadFile(patternFile);
  if (file == 0) return RefuseDataFile(PATTERN_LOAD_ERROR, "%s cannot be opened (%s)", patternFile, GetLastErrorText());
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
    float vx;
    float vy;
    if (step[1] >= HOMING_CODE) {
      const float dx = ship.x - e.x;
      const float dy = ship.y - e.y;
      const float d = static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
      const float v = SpeedOfCode(step[1] / 100);
      if (d > 0.0f) {
        vx = dx / d * v;
        vy = dy / d * v;
      } else {  // already on the ship's corner: no direction, so it holds still this frame
        vx = 0.0f;
        vy = 0.0f;
      }
    } else {
      vx = SpeedOfCode(step[1]);
      vy = SpeedOfCode(step[2]);
    }
    e.x = e.x + vx;
    e.y = e.y + vy;

    // Tested before it is counted down, so a step of F frames lasts F + 1.
    if (e.aux3 > 0) {
      e.aux3--;
    } else {
      int next = e.aux2 + 1;
      if (next >= patternStepCounts[e.aux1]) next = 0;
      e.aux3 = enemyPatterns[e.aux1][next][0];
      e.aux2 = next;
    }

    if (e.x < LEAVE_LEFT || e.x > LEAVE_RIGHT || e.y < LEAVE_TOP || e.y > LEAVE_BOTTOM) e.life = 0;

    // Even an enemy that has just left may fire from where it went.
    if (GetRandomUpTo(FIRE_DRAW_LIMIT) == 1) FireEnemyBullet(e.x, e.y);
  }
}
