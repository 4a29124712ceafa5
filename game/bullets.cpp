// bullets.cpp - enemy bullets: aimed once at the ship when fired, then flown straight until off screen.
#include "bullets.h"

#include <cmath>

#include "entity.h"
#include "kit/kit.h"
#include "records.h"
#include "speed.h"

// Bullets fly at the speed of code 4 whatever the mode.
static constexpr int BULLET_SPEED_CODE = 4;
static constexpr float SCREEN_RIGHT = KIT_SCREEN_WIDTH;
static constexpr float SCREEN_BOTTOM = KIT_SCREEN_HEIGHT;

void FireEnemyBullet(float x, float y) {
  const int slot = FindFreeSlot(bullets, BULLET_SLOTS);
  if (slot == BULLET_SLOTS) return;  // all in flight: the shot is lost

  const float startX = x + 10.0f;
  const float startY = y + 10.0f;
  const float dx = ship.x - startX;
  const float dy = ship.y - startY;
  const float dist = static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
  // Fired from the ship's own top-left there is no direction to aim in: drop the shot, as when the
  // table is full, rather than divide by zero.
  if (!(dist > 0.0f)) return;

  Entity& b = bullets[slot];
  b.life = 1;
  b.x = startX;
  b.y = startY;
  b.frames = bulletFrames;
  const float s = speedTable[BULLET_SPEED_CODE - 1];
  b.aux1 = TruncateToInt(dx / dist * s * 10);  // x step, tenths of a pixel
  b.aux2 = TruncateToInt(dy / dist * s * 10);  // y step
}

void ResetEnemyBullets() {
  for (Entity& b : bullets) {
    ApplyShape(b, SHAPE_BULLET);
    b.life = 0;
  }
}

void UpdateEnemyBullets() {
  for (Entity& b : bullets) {
    if (b.life <= 0) continue;
    const float stepX = static_cast<float>(b.aux1 * 0.1);  // aux1, aux2: steps in tenths of a pixel
    const float stepY = static_cast<float>(b.aux2 * 0.1);
    b.x = b.x + stepX;
    b.y = b.y + stepY;
    DrawImageAt(TruncateToInt(b.x), TruncateToInt(b.y), b.frames[0], 1);
    // The screen's own bounds, not the sprite's: leaving right or down a bullet lingers off screen
    // until its corner passes the right or bottom edge. Written so that a NaN would fail too.
    if (!(b.x >= 0.0f) || b.x > SCREEN_RIGHT || !(b.y >= 0.0f) || b.y > SCREEN_BOTTOM) b.life = 0;
  }
}
