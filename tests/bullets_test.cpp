// bullets_test.cpp - aiming, the table's slots, and where bullets are retired.
#include <cmath>
#include <cstring>

#include "game/boss.h"
#include "game/bullets.h"
#include "tests/support/stage_fixture.h"

class BulletTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    speedTable[3] = 4.0f;  // s, the speed of code 4
    ship.x = 200.0f;
    ship.y = 200.0f;
  }
};

TEST_F(BulletTest, StepsAreTenthsOfAPixelTruncatedTowardZero) {
  struct Case {
    float startX, startY;  // the bullet's start, 10 right of and below the firer
    int aux1, aux2;
  } cases[] = {
      {100.0f, 100.0f, 28, 28},    // 28.28 each way
      {300.0f, 300.0f, -28, -28},  // toward zero, not -29
      {200.0f, 100.0f, 0, 40},     // straight above the ship's corner
      {199.0f, 100.0f, 0, 39},     // 0.39998 and 39.998 tenths
  };
  // The step aims from the bullet's start at the ship's (x, y) at speed 4 and is kept in tenths of
  // a pixel, cut toward zero. From (100, 100) toward (200, 200) it is 4/√2 = 2.828 pixels each
  // way, stored as 28.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.startX << "," << c.startY);
    bullets[0].life = 0;
    FireEnemyBullet(c.startX - 10.0f, c.startY - 10.0f);
    const Entity& b = bullets[0];
    ASSERT_EQ(b.life, 1);
    EXPECT_EQ(b.frames, bulletFrames);
    EXPECT_EQ(b.x, c.startX);
    EXPECT_EQ(b.y, c.startY);
    EXPECT_EQ(b.aux1, c.aux1);
    EXPECT_EQ(b.aux2, c.aux2);
    // One update adds aux1 and aux2 tenths of a pixel, so a stored 28 moves the bullet 2.8 pixels.
    UpdateEnemyBullets();
    EXPECT_EQ(b.x, c.startX + static_cast<float>(c.aux1 * 0.1));
    EXPECT_EQ(b.y, c.startY + static_cast<float>(c.aux2 * 0.1));
  }
}

TEST_F(BulletTest, FiredFromTheShipsOwnCornerNoBulletStarts) {
  // A start on the ship's own corner gives no direction, so nothing is fired and no slot is used.
  FireEnemyBullet(ship.x - 10.0f, ship.y - 10.0f);
  EXPECT_EQ(LiveCount(bullets, BULLET_SLOTS), 0);
  // The next aimed shot takes the lowest slot as usual.
  FireEnemyBullet(0.0f, 0.0f);
  EXPECT_EQ(bullets[0].life, 1);
  EXPECT_FALSE(std::isnan(bullets[0].x));
}

TEST_F(BulletTest, AFullTableDropsTheShotAndAFreedSlotIsTakenNext) {
  for (int i = 0; i < BULLET_SLOTS; i++) FireEnemyBullet(100.0f, 100.0f);
  ASSERT_EQ(LiveCount(bullets, BULLET_SLOTS), BULLET_SLOTS);
  const Entity before = bullets[BULLET_SLOTS - 1];
  // With every slot live the new shot is dropped, and the last slot stays byte for byte as it was.
  FireEnemyBullet(50.0f, 50.0f);
  EXPECT_EQ(LiveCount(bullets, BULLET_SLOTS), BULLET_SLOTS);
  EXPECT_EQ(std::memcmp(&before, &bullets[BULLET_SLOTS - 1], sizeof before), 0);

  // The freed slot 7 is taken, and its bullet starts 10 right of the firer: 50 + 10 = 60.
  bullets[7].life = 0;
  FireEnemyBullet(50.0f, 50.0f);
  EXPECT_EQ(bullets[7].life, 1);
  EXPECT_EQ(bullets[7].x, 60.0f);
}

TEST_F(BulletTest, TheScreenBoundsThemselvesKeepTheBullet) {
  struct Case {
    float x, y;
    int life;
  } cases[] = {
      {640.0f, 240.0f, 1}, {0.0f, 240.0f, 1},    {320.0f, 480.0f, 1}, {320.0f, 0.0f, 1},
      {640.1f, 240.0f, 0}, {-0.1f, 240.0f, 0},   {320.0f, 480.1f, 0}, {320.0f, -0.1f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    Entity& b = bullets[0];
    b.life = 1;
    b.frames = bulletFrames;
    b.x = c.x;
    b.y = c.y;
    b.aux1 = 0;
    b.aux2 = 0;
    // With a zero step the bullet stays where it was put, so only the bound test decides. Places
    // from 0 to 640 across and from 0 to 480 down are kept; a tenth beyond any bound is retired.
    UpdateEnemyBullets();
    EXPECT_EQ(b.life, c.life);
  }
}

TEST_F(BulletTest, ABulletStartingRightOfTheScreenGoesInItsFirstUpdate) {
  ship.x = 700.0f;  // aim right, away from the screen
  // Firing does not test the bounds, so the bullet starts live at 641. It is retired in the first
  // update.
  FireEnemyBullet(631.0f, 200.0f);
  ASSERT_EQ(bullets[0].life, 1);
  UpdateEnemyBullets();
  EXPECT_EQ(bullets[0].life, 0);
}
