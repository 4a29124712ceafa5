// player.cpp - the ship and its shots.
#include "player.h"

#include <cstdint>

#include "entity.h"
#include "kit/kit.h"
#include "loading.h"
#include "records.h"
#include "scenes.h"
#include "speed.h"

int shotCooldown = 0;

namespace {
constexpr int SHIP_SPEED_CODE = 4;
constexpr int SHOT_SPEED_CODE = 10;
constexpr int SHOT_COOLDOWN_FRAMES = 20;
constexpr int SHIP_FRAME_TICKS = 6;  // each ship frame shows for 6 frames of the counter
// The limits are the screen less half the sprite, not less all of it: the ship may hang half off the
// right and bottom edges while its hit-box pixel stays on the screen.
constexpr float SHIP_MAX_X = KIT_SCREEN_WIDTH - SHIP_SIZE / 2;
constexpr float SHIP_MAX_Y = KIT_SCREEN_HEIGHT - SHIP_SIZE / 2;
constexpr float SHOTS_LEAVE_X = KIT_SCREEN_WIDTH;
constexpr int INPUT_DEVICES = KIT_INPUT_KEYBOARD | KIT_INPUT_PAD1;
constexpr int FIRE_BIT = KIT_PAD_BUTTON10;  // Space, or the joypad's tenth button
}  // namespace

void LoadPlayerImages() {
  LoadReportedSplitImage("C_MEDIA\\C_JIKI_R.bmp", SHIP_FRAMES, SHIP_FRAMES, 1, SHIP_SIZE, SHIP_SIZE, shipFrames);
  shotImage[0] = LoadReportedImage("C_MEDIA\\DARK_MIS.bmp");
  LoadReportedSplitImage("C_MEDIA\\bakuen.bmp", EXPLOSION_FRAMES, EXPLOSION_FRAMES, 1, EXPLOSION_SIZE, EXPLOSION_SIZE,
                         explosionFrames);
  LoadReportedSplitImage("C_MEDIA\\bakuenj.bmp", BIG_EXPLOSION_FRAMES, BIG_EXPLOSION_FRAMES, 1, BIG_EXPLOSION_SIZE,
                         BIG_EXPLOSION_SIZE, bigExplosionFrames);
}

void InitPlayer() {
  // The ship's life is never used: it is always in play.
  ship.x = SHIP_START_X;
  ship.y = SHIP_START_Y;
  ApplyShape(ship, SHAPE_SHIP);
  for (int i = 0; i < SHOT_SLOTS; ++i) {
    ApplyShape(shots[i], SHAPE_SHOT);
    shots[i].life = 0;
  }
  ApplyShape(explosion, SHAPE_EXPLOSION);
  explosion.life = 0;
  ApplyShape(bigExplosion, SHAPE_BIG_EXPLOSION);
  bigExplosion.life = 0;
  // hitFlash and shotCooldown carry over from the last game on purpose.
}

void UpdatePlayer(int controls) {
  const int input = GetPadInput(INPUT_DEVICES);
  const float step = static_cast<float>(controls == 1 ? 1 : 0) * speedTable[SHIP_SPEED_CODE - 1];

  // Each move is stored before the next test, so opposite directions cancel out exactly.
  if (input & KIT_PAD_UP) ship.y = ship.y - step;
  if (input & KIT_PAD_DOWN) ship.y = ship.y + step;
  if (input & KIT_PAD_LEFT) ship.x = ship.x - step;
  if (input & KIT_PAD_RIGHT) ship.x = ship.x + step;

  if (ship.x < 0.0f) ship.x = 0.0f;
  if (ship.x > SHIP_MAX_X) ship.x = SHIP_MAX_X;
  if (ship.y < 0.0f) ship.y = 0.0f;
  if (ship.y > SHIP_MAX_Y) ship.y = SHIP_MAX_Y;

  if (ship.frames == nullptr || ship.frameCount <= 0) return;  // no game has set the ship up yet
  const std::uint32_t index =
      frameCounter / SHIP_FRAME_TICKS % static_cast<std::uint32_t>(ship.frameCount);
  DrawImageAt(TruncateToInt(ship.x), TruncateToInt(ship.y), ship.frames[index], 1);
}

void UpdatePlayerShots() {
  const int input = GetPadInput(INPUT_DEVICES);

  if ((input & FIRE_BIT) && shotCooldown == 0) {
    // The free shot is looked for before this frame's moves, so a shot leaving the screen in this
    // call does not make room for it. The cooldown restarts even when every shot is in flight.
    const int slot = FindFreeSlot(shots, SHOT_SLOTS);
    if (slot < SHOT_SLOTS) {
      shots[slot].life = 1;
      shots[slot].x = ship.x + 48.0f;  // on the ship's nose, centred on its height
      shots[slot].y = ship.y + static_cast<float>((SHIP_SIZE - SHOT_HEIGHT) / 2);
    }
    shotCooldown = SHOT_COOLDOWN_FRAMES;
  }
  if (shotCooldown > 0) shotCooldown -= 1;

  for (int i = 0; i < SHOT_SLOTS; ++i) {
    Entity& shot = shots[i];
    if (shot.life <= 0) continue;
    shot.x = shot.x + speedTable[SHOT_SPEED_CODE - 1];
    if (shot.frames != nullptr) DrawImageAt(TruncateToInt(shot.x), TruncateToInt(shot.y), shot.frames[0], 1);
    if (shot.x > SHOTS_LEAVE_X) shot.life = 0;  // drawn once past the edge, then freed
  }
}
