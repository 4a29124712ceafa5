// bullets.cpp - enemy bullets: aimed once at the ship when fired, then flown straight until off screen.
#include "bullets.h"

#include <cmath>

#include "entity.h"
#include "kit/kit.h"
#include "records.h"
#include "speed.h"

// Bullets fly at the speed of code 4 whatever the mode.
static constexpr int BULLET_SPEED_CODE = 4;

void FireEnemyBullet(float x, float y) {
  int slot = 0;
  while (slot < BULLET_SLOTS && bullets[slot].life != 0) slot++;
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
    // until its corner passes 640 or 480. Written so that a NaN would fail too.
    if (!(b.x >= 0.0f) || b.x > 640.0f || !(b.y >= 0.0f) || b.y > 480.0f) b.life = 0;
  }
}
