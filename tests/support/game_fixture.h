// game_fixture.h - game tests start and end with every game global as at program start.
#pragma once

#include <gtest/gtest.h>

#include "game/enemies.h"
#include "game/entity.h"
#include "game/loading.h"
#include "game/media.h"
#include "game/player.h"
#include "game/records.h"
#include "game/scenes.h"
#include "game/speed.h"
#include "game/stagemap.h"
#include "tests/support/game_state.h"

// A record of the given shape at (x, y), free (life 0), every other field zero.
inline Entity Shaped(ShapeId shape, float x, float y) {
  Entity e{};
  ApplyShape(e, shape);
  e.x = x;
  e.y = y;
  return e;
}

// An enemy as the spawner makes it, with the first kind's frames.
inline void PlaceEnemy(int slot, float x, float y) {
  enemies[slot] = Shaped(SHAPE_ENEMY, x, y);
  enemies[slot].life = 1;
}

// The boss as its set-up leaves it in slot 0.
inline void PlaceBoss(float x, float y, int life = 20) {
  enemies[0] = Shaped(SHAPE_BOSS, x, y);
  enemies[0].life = life;
}

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override { test_support::ResetGameState(); }
  void TearDown() override { test_support::ResetGameState(); }
};

// ---------------------------------------------------------------------------------------------
// With the kit started headless: virtual clock, scripted input, the back buffer as draw target.
// ---------------------------------------------------------------------------------------------
#include <optional>

#include "kit/kit.h"
#include "kit/testing.h"
#include "tests/support/headless_kit.h"

class KitGameTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    kit_.emplace();
    ASSERT_TRUE(kit_->Started());
    SetTargetScreen(KIT_SCREEN_BACK);
  }
  void TearDown() override {
    kit_.reset();
    GameTest::TearDown();
  }
  std::optional<test_support::HeadlessKit> kit_;
};
