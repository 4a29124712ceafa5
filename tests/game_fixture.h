// game_fixture.h - puts the game's global tables back to their program-start state between tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "game/enemies.h"
#include "game/entity.h"
#include "game/main.h"
#include "game/player.h"
#include "game/scenes.h"
#include "game/speed.h"
#include "game/stagemap.h"

inline void ResetGameState() {
  std::memset(playerRecords, 0, sizeof playerRecords);
  std::memset(enemies, 0, sizeof enemies);
  std::memset(bullets, 0, sizeof bullets);
  explosion = Entity{};
  hitFlash = Entity{};
  bigExplosion = Entity{};
  std::memset(speedTable, 0, sizeof speedTable);
  currentScene = SCENE_TITLE;
  frameCounter = 0;
  sceneSwitchTime = 0;
  shotCooldown = 0;
  scrollX = 0;
  mapColumns = 0;
  scrollStep = 2;
}

// An enemy as the spawner makes it: 64 x 64, hit box the whole sprite, removed by a touch.
inline void PlaceEnemy(int slot, float x, float y) {
  Entity& e = enemies[slot];
  e = Entity{};
  e.x = x;
  e.y = y;
  e.frames = enemyFrames;
  e.life = 1;
  e.width = 64;
  e.height = 64;
  e.hitWidth = 64;
  e.hitHeight = 64;
  e.hitKind = HIT_REMOVE;
}

// The boss as its set-up leaves it in slot 0.
inline void PlaceBoss(float x, float y, int life = 20) {
  Entity& e = enemies[0];
  e = Entity{};
  e.x = x;
  e.y = y;
  e.life = life;
  e.width = 96;
  e.height = 96;
  e.hitWidth = 48;
  e.hitHeight = 48;
  e.hitKind = HIT_LOSE_LIFE;
}

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGameState(); }
  void TearDown() override { ResetGameState(); }
};

// ---------------------------------------------------------------------------------------------
// With the kit started headless: virtual clock, scripted input, the back buffer as draw target.
// ---------------------------------------------------------------------------------------------
#include "kit/kit.h"
#include "kit/testing.h"

class KitGameTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    kit_testing::Configure(kit_testing::Options{});
    ASSERT_EQ(0, InitKit());
    SetTargetScreen(KIT_SCREEN_BACK);
  }
  void TearDown() override {
    EndKit();
    kit_testing::Reset();
    GameTest::TearDown();
  }
};
