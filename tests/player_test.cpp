// player_test.cpp - the ship's moves and clamps, and the shots' fire, cooldown, flight and removal.
#include <gtest/gtest.h>

#include "game/entity.h"
#include "game/player.h"
#include "game/speed.h"
#include "kit/kit.h"
#include "kit/testing.h"
#include "tests/support/game_fixture.h"

namespace {

class PlayerTest : public KitGameTest {
 protected:
  void SetUp() override {
    KitGameTest::SetUp();
    FillSpeedTable(500);  // code 4: 4.0008, code 10: 10.002
    InitPlayer();
  }
  void Hold(std::initializer_list<int> keys, int padBits = 0) {
    kit_testing::ReleaseAllInput();
    for (int k : keys) kit_testing::SetKeyDown(k, true);
    kit_testing::SetPadBits(padBits);
  }
};

TEST_F(PlayerTest, MovesByTheInputBits) {
  const float s = speedTable[3];
  struct Case {
    const char* what;
    std::initializer_list<int> keys;
    int pad;
    int controls;
    float x, y;  // from (300, 200)
  };
  const Case cases[] = {
      {"nothing", {}, 0, 1, 300.0f, 200.0f},
      {"up", {KIT_KEY_UP}, 0, 1, 300.0f, 200.0f - s},
      {"keypad 2", {KIT_KEY_NUMPAD2}, 0, 1, 300.0f, 200.0f + s},
      {"left", {KIT_KEY_LEFT}, 0, 1, 300.0f - s, 200.0f},
      {"keypad 6", {KIT_KEY_NUMPAD6}, 0, 1, 300.0f + s, 200.0f},
      {"diagonal: full step on both axes", {KIT_KEY_UP, KIT_KEY_RIGHT}, 0, 1, 300.0f + s, 200.0f - s},
      {"left and right cancel", {KIT_KEY_LEFT, KIT_KEY_RIGHT}, 0, 1, 300.0f, 200.0f},
      {"keyboard up, pad down cancel", {KIT_KEY_UP}, KIT_PAD_DOWN, 1, 300.0f, 200.0f},
      {"pad left", {}, KIT_PAD_LEFT, 1, 300.0f - s, 200.0f},
      {"controls 0 holds still", {KIT_KEY_RIGHT, KIT_KEY_DOWN}, 0, 0, 300.0f, 200.0f},
  };
  for (const Case& c : cases) {
    ship.x = 300.0f;
    ship.y = 200.0f;
    Hold(c.keys, c.pad);
    UpdatePlayer(c.controls);
    EXPECT_EQ(c.x, ship.x) << c.what;
    EXPECT_EQ(c.y, ship.y) << c.what;
  }
}

TEST_F(PlayerTest, ClampsAt608And448) {
  struct Case {
    float x, y;
    int key;
    float toX, toY;
  };
  const Case cases[] = {
      {606.0f, 10.0f, KIT_KEY_RIGHT, 608.0f, 10.0f}, {608.0f, 10.0f, KIT_KEY_RIGHT, 608.0f, 10.0f},
      {10.0f, 446.0f, KIT_KEY_DOWN, 10.0f, 448.0f},  {10.0f, 448.0f, KIT_KEY_DOWN, 10.0f, 448.0f},
      {2.0f, 10.0f, KIT_KEY_LEFT, 0.0f, 10.0f},      {10.0f, 1.0f, KIT_KEY_UP, 10.0f, 0.0f},
  };
  for (const Case& c : cases) {
    ship.x = c.x;
    ship.y = c.y;
    Hold({c.key});
    UpdatePlayer(1);
    EXPECT_EQ(c.toX, ship.x) << c.x << ", " << c.y;
    EXPECT_EQ(c.toY, ship.y) << c.x << ", " << c.y;
  }
}

// The frames in which a new shot went out, over a number of calls with fire held.
std::vector<int> FiringFrames(int calls) {
  std::vector<int> fired;
  for (int f = 0; f < calls; ++f) {
    int before[SHOT_SLOTS];
    for (int j = 0; j < SHOT_SLOTS; ++j) before[j] = shots[j].life;
    UpdatePlayerShots();
    for (int j = 0; j < SHOT_SLOTS; ++j) {
      // A shot freshly fired has moved once: it sits one step beyond the ship's nose.
      if (shots[j].life == 1 && shots[j].x == ship.x + 48.0f + speedTable[9] && before[j] == 0) fired.push_back(f);
    }
  }
  return fired;
}

TEST_F(PlayerTest, FireHeldShootsEveryTwentyFrames) {
  ship.x = 0.0f;
  ship.y = 200.0f;
  Hold({KIT_KEY_SPACE});
  EXPECT_EQ((std::vector<int>{0, 20, 40, 60, 80}), FiringFrames(100));
  EXPECT_EQ(216.0f, shots[0].y);  // centred on the ship
}

TEST_F(PlayerTest, NoFreeShotStillRestartsTheCooldown) {
  for (int j = 0; j < SHOT_SLOTS; ++j) {
    shots[j].life = 1;
    shots[j].x = 635.0f;  // all three leave the screen in this very call
    shots[j].y = 0.0f;
  }
  Hold({}, KIT_PAD_BUTTON10);  // the joypad's tenth button fires too
  UpdatePlayerShots();
  EXPECT_EQ(19, shotCooldown);
  for (int j = 0; j < SHOT_SLOTS; ++j) EXPECT_EQ(0, shots[j].life);  // drawn past 640, then freed
  // The next attempt comes 20 frames after the failed one.
  EXPECT_EQ((std::vector<int>{19}), FiringFrames(21));
}

TEST_F(PlayerTest, TheCooldownAndTheFlashCarryIntoTheNextGame) {
  shotCooldown = 12;
  hitFlash.life = 3;  // the game ended on a touch of the boss
  explosion.life = 9;
  bigExplosion.life = 5;
  InitPlayer();
  EXPECT_EQ(12, shotCooldown);
  EXPECT_EQ(3, hitFlash.life);
  EXPECT_EQ(0, explosion.life);
  EXPECT_EQ(0, bigExplosion.life);
  Hold({KIT_KEY_SPACE});
  EXPECT_EQ((std::vector<int>{12, 32}), FiringFrames(40));
}

TEST_F(PlayerTest, AShotFiredAtTheRightEdgeIsFreedAtOnce) {
  ship.x = 583.0f;  // 583 + 48 + 10.002 > 640
  Hold({KIT_KEY_SPACE});
  UpdatePlayerShots();
  EXPECT_EQ(0, shots[0].life);
  EXPECT_EQ(19, shotCooldown);
}

}  // namespace
