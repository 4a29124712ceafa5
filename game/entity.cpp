// entity.cpp - the entity tables, hit boxes, the collision pass and the two effects.
#include "entity.h"

#include <cstdint>

#include "kit/kit.h"
#include "media.h"
#include "scenes.h"

Entity playerRecords[1 + SHOT_SLOTS];
Entity enemies[ENEMY_SLOTS];
Entity bullets[BULLET_SLOTS];
Entity explosion;
Entity hitFlash;
Entity bigExplosion;

namespace {
constexpr int EXPLOSION_FRAMES_SHOWN = 16;
constexpr int HIT_FLASH_FRAMES_SHOWN = 4;
constexpr int EFFECT_FRAME_TICKS = 4;  // both explosions change image every 4 frames of the counter

void ApplyTouch(Entity& e) {
  if (e.hitKind == HIT_REMOVE) {
    e.life = 0;
  } else if (e.hitKind == HIT_LOSE_LIFE) {
    e.life -= 1;
  }
}
}  // namespace

HitBox HitBoxOf(const Entity& e) {
  // The halves are whole pixels (truncated toward zero) added to the float position; the sum is then
  // truncated toward zero again, so a box at a negative position can be a pixel narrower.
  HitBox box;
  box.left = TruncateToInt(static_cast<double>(e.x) + (e.width - e.hitWidth) / 2);
  box.right = TruncateToInt(static_cast<double>(e.x) + (e.width + e.hitWidth) / 2);
  box.top = TruncateToInt(static_cast<double>(e.y) + (e.height - e.hitHeight) / 2);
  box.bottom = TruncateToInt(static_cast<double>(e.y) + (e.height + e.hitHeight) / 2);
  return box;
}

int CollideEntities(Entity& first, Entity& second) {
  const HitBox a = HitBoxOf(first);
  const HitBox b = HitBoxOf(second);
  // Right and bottom are exclusive: boxes that only share an edge do not touch.
  if (a.left >= b.right || b.left >= a.right || a.top >= b.bottom || b.top >= a.bottom) return 0;

  ApplyTouch(first);  // the ship and the shots start no effect of their own

  ApplyTouch(second);
  if (second.hitKind == HIT_LOSE_LIFE && second.life > 0) {
    StartHitFlash(second.x, second.y, second.width, second.height);
  }
  if (second.life == 0) StartExplosion(second.x, second.y);
  return 1;
}

int CheckCollisions() {
  for (int i = 0; i < ENEMY_SLOTS; ++i) {
    Entity& enemy = enemies[i];
    if (enemy.life <= 0 || enemy.hitKind == HIT_NONE) continue;
    if (CollideEntities(ship, enemy) == 1) return 1;  // the game is over: nothing more is tested
    for (int j = 0; j < SHOT_SLOTS; ++j) {
      // Once the enemy is gone (or the boss is at 0) the later shots leave it alone, so life never
      // goes below 0.
      if (enemy.life <= 0) break;
      if (shots[j].life > 0 && shots[j].hitKind != HIT_NONE) CollideEntities(shots[j], enemy);
    }
  }
  return 0;
}

void StartExplosion(float x, float y) {
  explosion.x = x;
  explosion.y = y;
  explosion.life = EXPLOSION_FRAMES_SHOWN;
  PlaySoundHandle(explosionSound, KIT_PLAY_ONCE, 1);
}

void StartHitFlash(float x, float y, int width, int height) {
  hitFlash.x = x;
  hitFlash.y = y;
  hitFlash.width = width;
  hitFlash.height = height;
  hitFlash.life = HIT_FLASH_FRAMES_SHOWN;
  PlaySoundHandle(hitSound, KIT_PLAY_ONCE, 1);
}

void DrawAnimatedEffect(Entity& effect) {
  if (effect.life <= 0) return;
  // The image follows the frame counter, not the effect's age, so a restart does not go back to the
  // first image. The guard covers an effect started before any game set its frames.
  if (effect.frames != nullptr && effect.frameCount > 0) {
    const std::uint32_t index = frameCounter / EFFECT_FRAME_TICKS % static_cast<std::uint32_t>(effect.frameCount);
    DrawImageAt(TruncateToInt(effect.x), TruncateToInt(effect.y), effect.frames[index], 1);
  }
  effect.life -= 1;
}

void DrawEffects() {
  DrawAnimatedEffect(explosion);
  if (hitFlash.life > 0) {
    // Multiplying by magenta keeps red and blue and removes green: the struck sprite turns magenta.
    SetBlendMode(KIT_BLEND_MULTIPLY, 0);
    const unsigned int magenta = MakeColorCode(255, 0, 255);
    DrawRectangle(TruncateToInt(hitFlash.x), TruncateToInt(hitFlash.y),
                  TruncateToInt(static_cast<double>(hitFlash.x) + hitFlash.width),
                  TruncateToInt(static_cast<double>(hitFlash.y) + hitFlash.height), magenta, 1);
    SetBlendMode(KIT_BLEND_NONE, 0);
    hitFlash.life -= 1;
  }
}
