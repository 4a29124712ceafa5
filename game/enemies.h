// enemies.h - enemies and their movement patterns.
#pragma once

#include <cmath>

#include "kit/kit.h"
#include "speed.h"

constexpr int MAX_PATTERNS = 8;
constexpr int MAX_PATTERN_STEPS = 30;

extern int enemyPatterns[MAX_PATTERNS][MAX_PATTERN_STEPS][3];  // frame count, x code, y code
extern int patternStepCounts[MAX_PATTERNS];

int LoadEnemyPatterns(const char* patternFile, const char* sheetFile);  // pattern count, 0 on failure
void InitEnemyTables();
void UpdateEnemies();

// ---- how an enemy moves: UpdateEnemies, and the asset generator, which flies every enemy of the
// stage before it places it, move by these alone.

constexpr float ENEMY_ENTRY_X = KIT_SCREEN_WIDTH;  // enemies enter at the right edge
// An x code from here up is a homing step; its speed code is x / 100.
constexpr int HOMING_CODE = 20;

struct EnemyMove {
  float x, y;
};

// One frame's move of an enemy at (x, y) on a step of these codes, with speeds from the table; a
// homing step heads for (targetX, targetY), the ship's corner.
inline EnemyMove StepMove(const float (&speeds)[SPEED_CODES], int xCode, int yCode, float x, float y, float targetX,
                          float targetY) {
  if (xCode < HOMING_CODE) return {SpeedOfCodeIn(speeds, xCode), SpeedOfCodeIn(speeds, yCode)};
  const float dx = targetX - x;
  const float dy = targetY - y;
  const float d = static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
  const float v = SpeedOfCodeIn(speeds, xCode / 100);
  if (!(d > 0.0f)) return {0.0f, 0.0f};  // already on the ship's corner: no direction, so it holds still
  return {dx / d * v, dy / d * v};
}

// One frame of a pattern's step timer. Tested before it is counted down, so a step of F frames lasts
// F + 1; then the next step begins, the first again after the last. framesOf(s): step s's frame count.
template <typename FramesOf>
inline void AdvanceStep(int& step, int& timer, int stepCount, FramesOf framesOf) {
  if (timer > 0) {
    timer--;
    return;
  }
  int next = step + 1;
  if (next >= stepCount) next = 0;
  timer = framesOf(next);
  step = next;
}

// Whether an enemy at (x, y) has left play. The right bound lets a new one drift up to 10 pixels
// right before it is lost. One leaving left or up goes while half of it still shows, right or down
// once wholly off.
inline bool HasLeftPlay(float x, float y) {
  constexpr float LEAVE_LEFT = -32.0f;
  constexpr float LEAVE_RIGHT = ENEMY_ENTRY_X + 10.0f;
  constexpr float LEAVE_TOP = -32.0f;
  constexpr float LEAVE_BOTTOM = KIT_SCREEN_HEIGHT;
  return x < LEAVE_LEFT || x > LEAVE_RIGHT || y < LEAVE_TOP || y > LEAVE_BOTTOM;
}
