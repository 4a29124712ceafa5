// entity_test.cpp - hit boxes, the touch test with its hit kinds, the collision pass and the effects' counts.
#include <gtest/gtest.h>

#include <cstring>

#include "game/entity.h"
#include "game/player.h"
#include "game/speed.h"
#include "tests/support/game_fixture.h"

namespace {

using EntityTest = GameTest;

TEST_F(EntityTest, HitBoxesTruncateTowardZero) {
  struct Case {
    const char* what;
    Entity e;
    HitBox box;
  };
  const Case cases[] = {
      {"ship", Shaped(SHAPE_SHIP, 100.0f, 200.0f), {131, 231, 132, 232}},
      {"shot", Shaped(SHAPE_SHOT, 44.0f, 10.0f), {52, 20, 100, 32}},
      {"enemy", Shaped(SHAPE_ENEMY, 100.0f, 50.0f), {100, 50, 164, 114}},
      {"boss", Shaped(SHAPE_BOSS, 452.0f, 152.0f), {476, 176, 524, 224}},
      {"boss part", Shaped(SHAPE_BOSS_PART, 10.0f, 20.0f), {13, 23, 31, 41}},
      {"bullet", Shaped(SHAPE_BULLET, 0.0f, 0.0f), {2, 2, 10, 10}},
      // Negative positions: each bound truncates toward zero, so the box can lose a pixel.
      {"enemy at -10.5", Shaped(SHAPE_ENEMY, -10.5f, -10.5f), {-10, -10, 53, 53}},
      {"enemy at -100.5", Shaped(SHAPE_ENEMY, -100.5f, 0.0f), {-100, 0, -36, 64}},
      {"enemy at 350.5", Shaped(SHAPE_ENEMY, 350.5f, 0.75f), {350, 0, 414, 64}},
      {"ship at -31.5", Shaped(SHAPE_SHIP, -31.5f, 0.0f), {0, 31, 0, 32}},
  };
  for (const Case& c : cases) {
    const HitBox b = HitBoxOf(c.e);
    EXPECT_EQ(c.box.left, b.left) << c.what;
    EXPECT_EQ(c.box.top, b.top) << c.what;
    EXPECT_EQ(c.box.right, b.right) << c.what;
    EXPECT_EQ(c.box.bottom, b.bottom) << c.what;
  }
}

TEST_F(EntityTest, SharedEdgesDoNotTouch) {
  struct Case {
    float shotX, shotY;
    int touches;
  };
  // The enemy at (100, 100) covers 100..163 on both axes; a shot's box is x+8..x+56, y+10..y+22.
  const Case cases[] = {
      {44.0f, 100.0f, 0},  {45.0f, 100.0f, 1},  {156.0f, 100.0f, 0}, {155.0f, 100.0f, 1},
      {100.0f, 78.0f, 0},  {100.0f, 79.0f, 1},  {100.0f, 154.0f, 0}, {100.0f, 153.0f, 1},
  };
  for (const Case& c : cases) {
    PlaceEnemy(0, 100.0f, 100.0f);
    Entity shot = Shaped(SHAPE_SHOT, c.shotX, c.shotY);
    shot.life = 1;
    explosion.life = 0;
    EXPECT_EQ(c.touches, CollideEntities(shot, enemies[0])) << c.shotX << ", " << c.shotY;
    EXPECT_EQ(c.touches ? 0 : 1, enemies[0].life);
    EXPECT_EQ(c.touches ? 16 : 0, explosion.life);
    EXPECT_EQ(1, shot.life);  // a shot is never used up
  }
}

TEST_F(EntityTest, OneShotFliesThroughSeveralEnemies) {
  FillSpeedTable(500);
  InitPlayer();
  ship.x = 0.0f;
  ship.y = 400.0f;  // out of the way
  PlaceEnemy(3, 150.0f, 0.0f);
  PlaceEnemy(7, 300.0f, 0.0f);
  PlaceEnemy(9, 450.0f, 0.0f);
  shots[0].life = 1;
  shots[0].x = 0.0f;
  shots[0].y = 10.0f;

  int removedAtFrame[3] = {-1, -1, -1};
  const int slots[3] = {3, 7, 9};
  for (int frame = 0; frame < 100 && shots[0].life > 0; ++frame) {
    UpdatePlayerShots();
    EXPECT_EQ(0, CheckCollisions());
    for (int k = 0; k < 3; ++k) {
      if (removedAtFrame[k] < 0 && enemies[slots[k]].life == 0) {
        removedAtFrame[k] = frame;
        EXPECT_EQ(enemies[slots[k]].x, explosion.x);  // the explosion sits on the enemy just hit
        EXPECT_EQ(16, explosion.life);
      }
    }
  }
  for (int k = 0; k < 3; ++k) EXPECT_GE(removedAtFrame[k], 0) << "enemy in slot " << slots[k];
  EXPECT_LT(removedAtFrame[0], removedAtFrame[1]);
  EXPECT_LT(removedAtFrame[1], removedAtFrame[2]);
  EXPECT_EQ(0, shots[0].life);  // it flew on until it left the screen
}

TEST_F(EntityTest, OneShotOverTwoEnemiesInOneFrameShowsTheLaterExplosion) {
  PlaceEnemy(2, 100.0f, 100.0f);
  PlaceEnemy(5, 110.0f, 100.0f);
  ship.x = 500.0f;
  ship.y = 400.0f;
  ApplyShape(ship, SHAPE_SHIP);
  for (int j = 0; j < SHOT_SLOTS; ++j) {
    shots[j] = Shaped(SHAPE_SHOT, 100.0f, 110.0f);
    shots[j].life = 1;
  }
  EXPECT_EQ(0, CheckCollisions());
  EXPECT_EQ(0, enemies[2].life);
  EXPECT_EQ(0, enemies[5].life);
  EXPECT_EQ(110.0f, explosion.x);
}

TEST_F(EntityTest, BossLosesOneLifePerTouchWithFlashesThenExplodes) {
  PlaceBoss(452.0f, 152.0f);
  ship = Shaped(SHAPE_SHIP, 0.0f, 0.0f);
  for (int j = 0; j < SHOT_SLOTS; ++j) {
    shots[j] = Shaped(SHAPE_SHOT, 440.0f, 180.0f);
  }
  shots[0].life = 1;
  for (int expectedLife = 19; expectedLife >= 2; --expectedLife) {
    hitFlash.life = 0;
    EXPECT_EQ(0, CheckCollisions());
    ASSERT_EQ(expectedLife, enemies[0].life);
    EXPECT_EQ(4, hitFlash.life);
    EXPECT_EQ(452.0f, hitFlash.x);
    EXPECT_EQ(152.0f, hitFlash.y);
    EXPECT_EQ(96, hitFlash.width);
    EXPECT_EQ(0, explosion.life);
  }
  // Each shot over the boss takes its own point: two of them take it from 2 to 0, and the third is
  // not tested against a boss already at 0.
  shots[1].life = 1;
  shots[2].life = 1;
  hitFlash.life = 0;
  EXPECT_EQ(0, CheckCollisions());
  EXPECT_EQ(0, enemies[0].life);
  EXPECT_EQ(4, hitFlash.life);  // from the point that left 1
  EXPECT_EQ(16, explosion.life);
  EXPECT_EQ(452.0f, explosion.x);

  hitFlash.life = 0;
  explosion.life = 0;
  EXPECT_EQ(0, CheckCollisions());
  EXPECT_EQ(0, enemies[0].life);  // a defeated boss is tested against nothing more
  EXPECT_EQ(0, explosion.life);
  EXPECT_EQ(0, hitFlash.life);
}

TEST_F(EntityTest, ShipTouchEndsThePassAtOnce) {
  ship = Shaped(SHAPE_SHIP, 100.0f, 200.0f);
  PlaceEnemy(4, 131.0f - 63.0f, 231.0f - 63.0f);  // its last pixel is the ship's hit pixel
  PlaceEnemy(6, 100.0f, 200.0f);                  // would touch too, but is never tested
  shots[0] = Shaped(SHAPE_SHOT, 100.0f - 8.0f, 231.0f - 63.0f - 10.0f);
  shots[0].life = 1;
  EXPECT_EQ(1, CheckCollisions());
  EXPECT_EQ(0, enemies[4].life);
  EXPECT_EQ(68.0f, explosion.x);
  EXPECT_EQ(1, enemies[6].life);

  // A boss part (kind 3) touching the ship changes nothing but still ends the game.
  std::memset(enemies, 0, sizeof enemies);
  explosion.life = 0;
  Entity& part = enemies[1];
  part = Shaped(SHAPE_BOSS_PART, 100.0f + 31.0f - 3.0f, 200.0f + 31.0f - 3.0f);
  part.life = 1;
  EXPECT_EQ(1, CheckCollisions());
  EXPECT_EQ(1, part.life);
  EXPECT_EQ(0, explosion.life);
  EXPECT_EQ(0, hitFlash.life);

  // An entry of kind 0 or life 0 is tested against nothing.
  part.hitKind = HIT_NONE;
  EXPECT_EQ(0, CheckCollisions());
  part.hitKind = HIT_NEVER;
  part.life = 0;
  EXPECT_EQ(0, CheckCollisions());
}

TEST_F(EntityTest, EffectsCountDownOnlyWhileShowing) {
  InitPlayer();
  StartExplosion(10.0f, 20.0f);
  StartHitFlash(-0.5f, 0.0f, 96, 96);
  for (int i = 0; i < 16; ++i) DrawEffects();
  EXPECT_EQ(0, explosion.life);
  EXPECT_EQ(0, hitFlash.life);
  DrawEffects();
  EXPECT_EQ(0, explosion.life);  // never below 0
  EXPECT_EQ(0, hitFlash.life);

  // A restart moves the effect and gives it its full count again.
  StartExplosion(10.0f, 20.0f);
  DrawEffects();
  StartExplosion(300.0f, 40.0f);
  EXPECT_EQ(16, explosion.life);
  EXPECT_EQ(300.0f, explosion.x);
}

}  // namespace

#include "kit/kit.h"
#include "kit/testing.h"

namespace {

using EffectDrawTest = KitGameTest;

TEST_F(EffectDrawTest, TheFlashMultipliesByMagentaOverTheStruckRectangle) {
  // White on the left, pure green on the right, then a flash from x -0.5, 96 wide, over both.
  DrawRectangle(0, 0, 50, 100, MakeColorCode(255, 255, 255), 1);
  DrawRectangle(50, 0, 200, 100, MakeColorCode(0, 255, 0), 1);
  StartHitFlash(-0.5f, 10.0f, 96, 20);
  DrawEffects();
  EXPECT_EQ(3, hitFlash.life);
  EXPECT_EQ(0xff00ffu, kit_testing::BackBufferPixel(0, 10) & 0xffffff);   // white turns magenta
  EXPECT_EQ(0xff00ffu, kit_testing::BackBufferPixel(49, 29) & 0xffffff);
  EXPECT_EQ(0x000000u, kit_testing::BackBufferPixel(94, 20) & 0xffffff);  // green turns black
  EXPECT_EQ(0x00ff00u, kit_testing::BackBufferPixel(95, 20) & 0xffffff);  // 95.5 truncated: excluded
  EXPECT_EQ(0xffffffu, kit_testing::BackBufferPixel(10, 9) & 0xffffff);
  EXPECT_EQ(0xffffffu, kit_testing::BackBufferPixel(10, 30) & 0xffffff);
  // The blend is switched off again: blue drawn over green stays blue (multiplied it would be black).
  DrawRectangle(150, 50, 160, 60, MakeColorCode(0, 0, 255), 1);
  EXPECT_EQ(0x0000ffu, kit_testing::BackBufferPixel(155, 55) & 0xffffff);
}

}  // namespace
