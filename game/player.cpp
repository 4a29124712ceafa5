// player.cpp - the ship and its shots.
#include "player.h"

#include <cstdint>

#include "entity.h"
#include "kit/kit.h"
#include "main.h"
#include "records.h"
#include "speed.h"

int shotCooldown = 0;

namespace {
constexpr int SHIP_SPEED_CODE = 4;
constexpr int SHOT_SPEED_CODE = 10;
constexpr int SHOT_COOLDOWN_FRAMES = 20;
constexpr int SHIP_FRAME_TICKS = 6;  // each ship frame shows for 6 frames of the counter
// The limits are the screen less 32, not less the sprite's 64: the ship may hang half off the right
// and bottom edges while its hit-box pixel stays on the screen.
constexpr float SHIP_MAX_X = 608.0f;
constexpr float SHIP_MAX_Y = 448.0f;
constexpr int INPUT_DEVICES = KIT_INPUT_KEYBOARD | KIT_INPUT_PAD1;
constexpr int FIRE_BIT = KIT_PAD_BUTTON10;  // Space, or the joypad's tenth button
}  // namespace

void LoadPlayerImages() {
  ReportIfRefused(LoadSplitImageHandles("C_MEDIA\\C_JIKI_R.bmp", 3, 3, 1, 64, 64, shipFrames), "C_MEDIA\\C_JIKI_R.bmp");
  shotImage[0] = ReportIfRefused(LoadImageHandle("C_MEDIA\\DARK_MIS.bmp"), "C_MEDIA\\DARK_MIS.bmp");
  ReportIfRefused(LoadSplitImageHandles("C_MEDIA\\bakuen.bmp", 4, 4, 1, 32, 32, explosionFrames),
                  "C_MEDIA\\bakuen.bmp");
  ReportIfRefused(LoadSplitImageHandles("C_MEDIA\\bakuenj.bmp", 4, 4, 1, 48, 48, bigExplosionFrames),
                  "C_MEDIA\\bakuenj.bmp");
}

void InitPlayer() {
  // The ship's life is never used: it is always in play.
  ship.x = 0.0f;
  ship.y = 200.0f;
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
    for (int i = 0; i < SHOT_SLOTS; ++i) {
      if (shots[i].life == 0) {
        shots[i].life = 1;
        shots[i].x = ship.x + 48.0f;  // centred on the ship's nose: 32 pixels high on a 64 ship
        shots[i].y = ship.y + 16.0f;
        break;
      }
    }
    shotCooldown = SHOT_COOLDOWN_FRAMES;
  }
  if (shotCooldown > 0) shotCooldown -= 1;

  for (int i = 0; i < SHOT_SLOTS; ++i) {
    Entity& shot = shots[i];
    if (shot.life <= 0) continue;
    shot.x = shot.x + speedTable[SHOT_SPEED_CODE - 1];
    if (shot.frames != nullptr) DrawImageAt(TruncateToInt(shot.x), TruncateToInt(shot.y), shot.frames[0], 1);
    if (shot.x > 640.0f) shot.life = 0;  // drawn once past the edge, then freed
  }
}
