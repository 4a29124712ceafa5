// enemies_test.cpp - pattern step timing, homing, speed codes, the off-screen bounds and the reset.
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/enemies.h"
#include "tests/support/stage_fixture.h"

// Each test runs the real UpdateEnemies over enemies set up by hand. The helpers put an enemy into
// the state a fresh spawn would leave it in, so a test controls only the pattern table, the
// position and the ship.
class EnemyTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    // These are cleared after the base set-up, so every pattern a test does not fill with
    // SetPattern has no steps. The tests that spawn on patterns 0 and 5 without setting them rely
    // on that to keep the enemy still.
    std::memset(enemyPatterns, 0, sizeof enemyPatterns);
    std::memset(patternStepCounts, 0, sizeof patternStepCounts);
  }
  // An enemy as SpawnEnemies leaves it, at (x, y), moving by pattern.
  static Entity& Spawn(int slot, int pattern, float x, float y) {
    Entity& e = enemies[slot];
    e.frames = &enemyFrames[0];
    e.life = 1;
    e.x = x;
    e.y = y;
    // aux1 picks the pattern, aux2 is the index of the current step, and aux3 counts down that
    // step's frames, starting from the first step's frame count.
    e.aux1 = pattern;
    e.aux2 = 0;
    e.aux3 = enemyPatterns[pattern][0][0];
    return e;
  }
  static void SetPattern(int n, std::initializer_list<std::array<int, 3>> steps) {
    // Each step is {frames, x code, y code}. Steps are written from index 0, and the step count
    // becomes the number of steps given.
    int j = 0;
    for (const auto& s : steps) {
      for (int k = 0; k < 3; k++) enemyPatterns[n][j][k] = s[k];
      j++;
    }
    patternStepCounts[n] = j;
  }
  // The x and y moves of each of the next frames.
  static std::vector<std::array<float, 2>> Moves(Entity& e, int frames) {
    std::vector<std::array<float, 2>> moves;
    for (int i = 0; i < frames; i++) {
      // Positions are read before and after each frame, so the vector holds per-frame deltas.
      // UpdateEnemies moves every live slot, but only e is sampled.
      const float x = e.x, y = e.y;
      UpdateEnemies();
      moves.push_back({e.x - x, e.y - y});
    }
    return moves;
  }
};

// Trace: step {2,1,0} moves x by +1 for frames 1 to 3, {0,-3,0} moves -3 in frame 4, and {-5,0,2}
// moves y by +2 in frame 5. Then step 0 comes round again at frame 6.
TEST_F(EnemyTest, AStepOfFFramesLastsFPlusOneAndZeroOrLessLastsOne) {
  SetPattern(2, {{2, 1, 0}, {0, -3, 0}, {-5, 0, 2}});
  Entity& e = Spawn(0, 2, 300.0f, 200.0f);
  const std::vector<std::array<float, 2>> expected = {
      {1, 0}, {1, 0}, {1, 0},  // F = 2: three frames
      {-3, 0},                 // F = 0: one
      {0, 2},                  // F = -5: one
      {1, 0}, {1, 0}, {1, 0},  // and round again
  };
  EXPECT_EQ(Moves(e, 8), expected);
}

TEST_F(EnemyTest, ASingleStepRepeatsWithoutABreak) {
  SetPattern(0, {{30, -2, 1}});
  Entity& e = Spawn(0, 0, 300.0f, 100.0f);
  for (int i = 0; i < 62; i++) {
    UpdateEnemies();
    EXPECT_EQ(e.aux2, 0);
    // After update i+1 the counter reads 29, 28, down to 0, then 30 again on the 31st update. With
    // one step the index wraps back to itself, and 62 frames move x by -124 and y by +62.
    EXPECT_EQ(e.aux3, 30 - (i + 1) % 31);  // back at 30 every 31 frames
  }
  EXPECT_EQ(e.x, 300.0f - 2 * 62);
  EXPECT_EQ(e.y, 100.0f + 62);
}

TEST_F(EnemyTest, APatternWithoutStepsNeverMovesAndStaysAtItsSpawnPoint) {
  Entity& e = Spawn(0, 5, 640.0f, 96.0f);
  for (int i = 0; i < 5; i++) UpdateEnemies();
  EXPECT_EQ(e.life, 1);
  EXPECT_EQ(e.x, 640.0f);
  EXPECT_EQ(e.y, 96.0f);
}

// From (400, 500) to the ship at (100, 100) is (-300, -400), length 500, so the unit direction is
// (-0.6, -0.8). X code 250 gives speed code 250 / 100 = 2, hence (-1.2, -1.6). Codes 20 and 99
// divide to 0, and 2500 gives 25, which is held at 19.
TEST_F(EnemyTest, HomingHeadsForTheShipsCornerAtTheSpeedOfXOver100) {
  ship.x = 100.0f;
  ship.y = 100.0f;
  struct Case {
    int xCode, yCode;
    float dx, dy;  // the first move from (400, 500): 300 left, 400 up, so 0.6 and 0.8 of the speed
  } cases[] = {
      {250, 7, -1.2f, -1.6f},      // code 2; y code ignored
      {20, 0, 0.0f, 0.0f},         // code 0: stands still
      {99, 0, 0.0f, 0.0f},
      {2500, 0, -11.4f, -15.2f},   // beyond the table: as code 19
  };
  // Every case overwrites pattern 0 and re-spawns slot 0, so nothing carries over from one case to
  // the next but the ship's position.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xCode);
    SetPattern(0, {{10, c.xCode, c.yCode}});
    Entity& e = Spawn(0, 0, 400.0f, 500.0f);
    UpdateEnemies();
    EXPECT_NEAR(e.x - 400.0f, c.dx, 1e-3);
    EXPECT_NEAR(e.y - 500.0f, c.dy, 1e-3);
  }
}

TEST_F(EnemyTest, HomingOntoTheShipsOwnCornerHoldsStill) {
  ship.x = 300.0f;
  ship.y = 200.0f;
  SetPattern(0, {{10, 300, 0}});
  Entity& e = Spawn(0, 0, 300.0f, 200.0f);
  // At zero distance there is no direction to scale: the enemy must stay put while the step's
  // counter still goes from 10 to 9.
  UpdateEnemies();
  EXPECT_EQ(e.x, 300.0f);
  EXPECT_EQ(e.y, 200.0f);
  EXPECT_EQ(e.aux3, 9);  // the step still runs
}

TEST_F(EnemyTest, SpeedCodesBeyondTheTableMoveAtTheFastestOfTheirSign) {
  // The codes -25 and 40 lie past both ends of the speed codes and are held at -19 and 19.
  SetPattern(0, {{10, -25, 40}});
  Entity& e = Spawn(0, 0, 300.0f, 100.0f);
  UpdateEnemies();
  EXPECT_EQ(e.x, 300.0f - 19.0f);
  EXPECT_EQ(e.y, 100.0f + 19.0f);
}

TEST_F(EnemyTest, TheBoundsThemselvesKeepTheEnemy) {
  // The enemy is kept inclusively within x -32 to 650 and y -32 to 480. Half a pixel past any
  // bound sets life to 0 in the same update.
  struct Case {
    float x, y;
    int life;
  } cases[] = {
      {-32.0f, 100.0f, 1}, {650.0f, 100.0f, 1}, {100.0f, -32.0f, 1}, {100.0f, 480.0f, 1},
      {-32.5f, 100.0f, 0}, {650.5f, 100.0f, 0}, {100.0f, -32.5f, 0}, {100.0f, 480.5f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    Entity& e = Spawn(0, 0, c.x, c.y);  // pattern 0 has no steps: no move
    UpdateEnemies();
    EXPECT_EQ(e.life, c.life);
  }
}

TEST_F(EnemyTest, InitEnemyTablesFreesEveryEnemyAndBulletAndKeepsPositions) {
  for (int i = 0; i < ENEMY_SLOTS; i++) Spawn(i, 0, 10.0f * i, 5.0f);
  for (Entity& b : bullets) {
    b.life = 1;
    b.x = 33.0f;
    b.aux1 = 7;
  }
  // The reset frees every slot and restores its size, hit box and hit kind. It leaves positions
  // and aux fields as they were, so enemies[3] still sits at x 30 and each bullet stays at x 33
  // with aux1 7.
  InitEnemyTables();
  for (const Entity& e : enemies) {
    EXPECT_EQ(e.life, 0);
    EXPECT_EQ(e.width, 64);
    EXPECT_EQ(e.height, 64);
    EXPECT_EQ(e.hitWidth, 64);
    EXPECT_EQ(e.hitHeight, 64);
    EXPECT_EQ(e.hitKind, HIT_REMOVE);
  }
  EXPECT_EQ(enemies[3].x, 30.0f);
  for (const Entity& b : bullets) {
    EXPECT_EQ(b.life, 0);
    EXPECT_EQ(b.frameCount, 1);
    EXPECT_EQ(b.width, 12);
    EXPECT_EQ(b.hitWidth, 8);
    EXPECT_EQ(b.hitKind, HIT_REMOVE);
    EXPECT_EQ(b.x, 33.0f);
    EXPECT_EQ(b.aux1, 7);
  }
}

TEST_F(EnemyTest, EachEnemyFiresAboutOnceIn201FramesFromWhereItMovedTo) {
  // Both patterns hold one 10000-frame step, so neither changes step during the 4020 frames. Slot
  // 0 stands still on code 0, and slot 1 moves one pixel right per frame.
  SetPattern(0, {{10000, 0, 0}});
  SetPattern(1, {{10000, 1, 0}});
  Entity& still = Spawn(0, 0, 300.0f, 200.0f);
  Entity& moving = Spawn(1, 1, 0.0f, 100.0f);
  int fired[2] = {};
  for (int frame = 0; frame < 4020; frame++) {
    // Every 600 frames the moving enemy goes back to x 0, so it never passes x 600 and stays
    // inside the 650 bound that would remove it.
    if (frame % 600 == 0) moving.x = 0.0f;  // keep it on the screen
    UpdateEnemies();
    for (Entity& b : bullets) {
      if (b.life == 0) continue;
      // A new bullet must appear at its enemy's position plus 10 on each axis, taken after this
      // frame's move. Clearing each bullet once counted means only this frame's bullets are seen.
      const bool fromStill = b.x == still.x + 10.0f && b.y == still.y + 10.0f;
      const bool fromMoving = b.x == moving.x + 10.0f && b.y == moving.y + 10.0f;
      EXPECT_TRUE(fromStill || fromMoving) << b.x << "," << b.y << " in frame " << frame;
      fired[fromStill ? 0 : 1]++;
      b.life = 0;
    }
  }
  // 4020 / 201 gives 20 shots each on average, and the wide 5 to 45 band allows for the firing
  // chance.
  for (int n : fired) {  // 20 expected of each
    EXPECT_GE(n, 5);
    EXPECT_LE(n, 45);
  }
}
