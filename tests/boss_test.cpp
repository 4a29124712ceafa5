// boss_test.cpp - the boss build, the arms' positions, the path in both modes, and defeat.
#include <utility>
#include <vector>

#include "game/boss.h"
#include "tests/support/stage_fixture.h"

class BossTest : public StageTest {
 protected:
  // Puts the speeds back to normal, since the path test leaves them at 0.6 and every later test
  // here expects the normal path and arms.
  void TearDown() override { SetSpeeds(1.0f); }
  // The centre at the end of each step of the first lap, and the calls each step took.
  static std::vector<std::pair<float, float>> StepEnds(std::vector<int>* calls) {
    std::vector<std::pair<float, float>> ends;
    int count = 0;
    while (ends.size() < BOSS_PATH_STEPS) {
      const int index = bossPathIndex;
      UpdateBoss(1);
      count++;
      if (bossPathIndex != index) {
        ends.emplace_back(bossCentreX, bossCentreY);
        calls->push_back(count);
        count = 0;
      }
    }
    return ends;
  }
};

TEST_F(BossTest, TheBuildTakesTheEnemyTableAndFreesEveryBullet) {
  for (Entity& e : enemies) e.life = 1;
  for (Entity& b : bullets) b.life = 1;
  SetUpBoss();
  EXPECT_EQ(enemies[0].life, 20);
  EXPECT_EQ(enemies[0].hitKind, HIT_LOSE_LIFE);
  EXPECT_EQ(enemies[0].frames, bossBodyImage);
  for (int slot = 1; slot <= 24; slot++) {
    EXPECT_EQ(enemies[slot].life, 1);
    EXPECT_EQ(enemies[slot].hitKind, HIT_NEVER);
    EXPECT_EQ(enemies[slot].frames, bossPartImage);
    // Only slots 6, 12, 18 and 24 carry aux1 1. These are the outer ends of the arms and the only
    // slots the firing test accepts bullets from.
    EXPECT_EQ(enemies[slot].aux1, slot % 6 == 0 ? 1 : 0) << slot;
  }
  for (int slot = 25; slot < ENEMY_SLOTS; slot++) EXPECT_EQ(enemies[slot].life, 0);
  for (const Entity& b : bullets) {
    EXPECT_EQ(b.life, 0);
    EXPECT_EQ(b.frames, bulletFrames);
  }
}

TEST_F(BossTest, PartsTurnAboutTheCentreByTheFrameCounter) {
  struct Case {
    std::uint32_t frame;
    int slot;
    int x, y;  // top-left, truncated
  } cases[] = {
      {0, 0, 452, 152},   {0, 1, 488, 140},    {0, 6, 488, 20},     {0, 7, 536, 188},
      {0, 13, 488, 236},  {0, 19, 440, 188},   {360, 1, 488, 140},  {720, 24, 320, 188},
      {90, 1, 536, 188},  {450, 1, 536, 188},
  };
  // At frame 0, slots 1, 7, 13 and 19 sit equally far above, right of, below and left of the
  // centre (500, 200), and slots 6 and 24 lie farther out. Frame 90 brings slot 1 to slot 7's
  // frame-0 place (536, 188), a quarter turn. Frames 360 and 450 repeat frames 0 and 90.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "frame " << c.frame << " slot " << c.slot);
    SetUpBoss();
    frameCounter = c.frame;
    // Argument 0 leaves the centre where SetUpBoss put it, so only frameCounter decides where the
    // parts go.
    UpdateBoss(0);
    EXPECT_EQ(static_cast<int>(enemies[c.slot].x), c.x);
    EXPECT_EQ(static_cast<int>(enemies[c.slot].y), c.y);
  }
}

TEST_F(BossTest, ThePathsStepEndsInNormalAndHalfMode) {
  struct Mode {
    float speedFactor;
    std::vector<std::pair<float, float>> ends;
    std::vector<int> calls;
  } modes[] = {
      {1.0f,
       {{500, 302}, {398, 404}, {236, 404}, {134, 302}, {134, 180}, {236, 78}, {398, 78}, {500, 180}, {500, 202}},
       {51, 51, 81, 51, 61, 51, 81, 51, 11}},
      {0.6f,
       {{500, 301}, {399, 402}, {238, 402}, {137, 301}, {137, 180}, {238, 79}, {399, 79}, {500, 180}, {500, 201}},
       {101, 101, 161, 101, 121, 101, 161, 101, 21}},
  };
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.speedFactor);
    SetSpeeds(m.speedFactor);
    for (int build = 0; build < 2; build++) {  // a second game follows the same path
      SetUpBoss();
      std::vector<int> calls;
      // SetUpBoss restarts the path, so both builds give the same ends. In normal mode the first
      // step is 51 calls of 2 pixels, from y 200 to 302. At 0.6 it is 101 calls of 1 pixel, from
      // 200 to 301.
      EXPECT_EQ(StepEnds(&calls), m.ends);
      EXPECT_EQ(calls, m.calls);
    }
  }
  // Checked after the 0.6 runs: the built-in table still reads 50 and -2, so the slower mode is
  // not written into it.
  EXPECT_EQ(builtInBossPath.steps[0].stepFrames, 50);
  EXPECT_EQ(builtInBossPath.steps[1].stepX, -2);
}

TEST_F(BossTest, StandingStillTheTimerRunsAndTheArmsTurn) {
  SetUpBoss();
  for (int i = 0; i < 51; i++) {
    frameCounter = static_cast<std::uint32_t>(i);
    UpdateBoss(0);
  }
  EXPECT_EQ(bossCentreX, 500.0f);
  EXPECT_EQ(bossCentreY, 200.0f);
  // Even standing still, the path index advances after 51 calls, as in the first step that
  // StepEnds measures.
  EXPECT_EQ(bossPathIndex, 1);
  EXPECT_EQ(bossPathTimer, 50);
  frameCounter = 90;
  UpdateBoss(0);
  EXPECT_EQ(static_cast<int>(enemies[1].x), 536);
}

TEST_F(BossTest, ADeadBodyStillFollowsTheCentreAndDefeatIsLifeZero) {
  SetUpBoss();
  enemies[0].life = 1;
  EXPECT_EQ(IsBossDefeated(), 0);
  enemies[0].life = 0;
  EXPECT_EQ(IsBossDefeated(), 1);
  UpdateBoss(1);
  UpdateBoss(1);
  // The dead body is still placed, one call behind the centre. Two moving calls took the centre
  // down 4 but the body only 2, from 152 to 154.
  EXPECT_EQ(enemies[0].x, 452.0f);
  EXPECT_EQ(enemies[0].y, 154.0f);
}

TEST_F(BossTest, DeadPartsAreNotPlaced) {
  SetUpBoss();
  enemies[3].life = 0;
  enemies[3].x = -7.0f;
  UpdateBoss(0);
  EXPECT_EQ(enemies[3].x, -7.0f);
}

TEST(DegToRad, HalfATurnIsPi) {
  EXPECT_FLOAT_EQ(DegToRad(180.0f), 3.14159265f);
  EXPECT_FLOAT_EQ(DegToRad(90.0f), 1.57079633f);
  EXPECT_EQ(DegToRad(0.0f), 0.0f);
}

TEST_F(BossTest, OnlyTheOutermostPartsFireAboutOnceIn100Frames) {
  ship.x = 10.0f;
  ship.y = 10.0f;
  SetUpBoss();
  int fired = 0;
  for (std::uint32_t frame = 0; frame < 1000; frame++) {
    frameCounter = frame;
    UpdateBoss(0);
    for (Entity& b : bullets) {
      if (b.life == 0) continue;
      bool fromAFiringPart = false;
      for (int slot : {6, 12, 18, 24}) {
        // A bullet starts 10 right of and below its firer, so its first place tells which part
        // fired it. Each bullet is freed once counted, so the table never fills and no shot is
        // missed.
        fromAFiringPart |= b.x == enemies[slot].x + 10.0f && b.y == enemies[slot].y + 10.0f;
      }
      EXPECT_TRUE(fromAFiringPart) << b.x << "," << b.y << " in frame " << frame;
      fired++;
      b.life = 0;
    }
  }
  EXPECT_GE(fired, 15);  // 40 expected
  EXPECT_LE(fired, 70);
}
