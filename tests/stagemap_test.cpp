// stagemap_test.cpp - sending in enemies from the map, the scroll, and the two scenery test points.
#include <cstring>
#include <vector>

#include "game/enemies.h"
#include "game/stagemap.h"
#include "tests/support/stage_fixture.h"

class StageMapTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    std::memset(stageMap, '.', sizeof stageMap);
    std::memset(enemyPatterns, 0, sizeof enemyPatterns);
    mapColumns = 40;
    scrollStep = 2;
  }
  void TearDown() override { scrollStep = 2; }
};

TEST_F(StageMapTest, AMarkerSendsInItsKindAndPatternAtTheRightEdge) {
  enemyPatterns[2][0][0] = 17;
  stageMap[5][0] = '3';
  scrollX = -640;
  DrawStageMap();
  const Entity& e = enemies[0];
  ASSERT_EQ(e.life, 1);
  EXPECT_EQ(e.frames, &enemyFrames[4]);
  EXPECT_EQ(e.x, 640.0f);
  EXPECT_EQ(e.y, 160.0f);
  EXPECT_EQ(e.aux1, 2);
  EXPECT_EQ(e.aux2, 0);
  EXPECT_EQ(e.aux3, 17);
  EXPECT_EQ(scrollX, -638);
}

TEST_F(StageMapTest, DigitsFiveToNineSendInNothing) {
  const char digits[] = "56789";
  for (int r = 0; r < 5; r++) stageMap[r][0] = digits[r];
  scrollX = -640;
  DrawStageMap();
  EXPECT_EQ(LiveCount(enemies, ENEMY_SLOTS), 0);
}

TEST_F(StageMapTest, MarkersBeyondTheFreeSlotsAreDroppedForGood) {
  for (int i = 0; i < ENEMY_SLOTS - 2; i++) enemies[i].life = 1;
  for (int r = 0; r < MAP_ROWS; r++) stageMap[r][0] = '1';
  scrollX = -640;
  DrawStageMap();
  EXPECT_EQ(enemies[48].y, 0.0f);  // the top rows took the two free slots
  EXPECT_EQ(enemies[49].y, 32.0f);
  enemies[48].life = enemies[49].life = 0;
  for (int i = 0; i < 40; i++) DrawStageMap();  // column 0 is not acted on again
  EXPECT_EQ(enemies[48].life, 0);
}

TEST_F(StageMapTest, MarkersAreActedOnOnlyAtMultiplesOf32) {
  for (int c = 0; c < mapColumns; c++) stageMap[0][c] = '1';
  for (int step : {2, 1}) {
    SCOPED_TRACE(step);
    scrollStep = step;
    scrollX = -640;
    std::vector<int> spawnFrames;
    for (int frame = 0; frame < 100; frame++) {
      DrawStageMap();
      if (enemies[0].life) spawnFrames.push_back(frame);
      enemies[0].life = 0;
    }
    const int every = 32 / step;
    std::vector<int> expected;
    for (int f = 0; f < 100; f += every) expected.push_back(f);
    EXPECT_EQ(spawnFrames, expected);
  }
}

TEST_F(StageMapTest, TheLastColumnIsActedOnAt32TimesColumnsLess21) {
  stageMap[0][mapColumns - 1] = '2';
  scrollX = 32 * (mapColumns - 21);
  DrawStageMap();
  EXPECT_EQ(enemies[0].life, 1);
  enemies[0].life = 0;
  scrollX = 32 * (mapColumns - 20);  // one column beyond the map: nothing
  stageMap[0][mapColumns] = '2';
  DrawStageMap();
  EXPECT_EQ(enemies[0].life, 0);
}

TEST_F(StageMapTest, InitScrollStartsOffTheRightEdge) {
  scrollX = 1234;
  InitScroll();
  EXPECT_EQ(scrollX, -640);
  EXPECT_EQ(scrollStep, 2);
  SetSpeeds(0.6f);  // Half Mode
  InitScroll();
  EXPECT_EQ(scrollStep, 1);
}

TEST_F(StageMapTest, SceneryIsTestedAtTheHitBoxCornerAndDiagonallyBeyondIt) {
  // The ship's two points lie at (x + 31, y + 31) and (x + 32, y + 32), shifted by scrollX.
  struct Case {
    int col, row;  // the one solid cell
    int scroll;
    float x, y;
    int hit;
  } cases[] = {
      {1, 1, 0, 1.0f, 1.0f, 1},       // first point (32, 32)
      {1, 1, 0, 0.0f, 0.0f, 1},       // second point (32, 32)
      {1, 1, 0, -1.0f, -1.0f, 0},     // both in cell (0, 0)
      {0, 1, 0, 0.0f, 0.0f, 0},       // (31, 31) and (32, 32): not (0, 1)
      {1, 0, 0, 0.0f, 0.0f, 0},       // nor (1, 0): the other corners are not tested
      {5, 3, 100, 32.0f, 70.0f, 1},   // map x 163, y 101
      {0, 14, 0, 0.0f, 448.0f, 1},    // bottom edge: first point in row 14
      {1, 14, 0, 1.0f, 448.0f, 1},    // first point (32, 479)
      {0, 0, -40, 0.0f, 0.0f, 1},     // map x -9: truncated into column 0
      {0, 0, -64, 0.0f, 0.0f, 0},     // map x -33 and -32: left of the map
      {39, 0, 1248 - 31, 0.0f, 0.0f, 1},  // the last column, at map x 1248
      {40, 0, 1280 - 31, 0.0f, 0.0f, 0},  // a solid byte beyond the map's 40 columns
      {39, 0, BOSS_MARKER, 0.0f, 0.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cell " << c.col << "," << c.row << " scroll " << c.scroll << " ship "
                                    << c.x << "," << c.y);
    std::memset(stageMap, '.', sizeof stageMap);
    stageMap[c.row][c.col] = 'Q';
    scrollX = c.scroll;
    ship.x = c.x;
    ship.y = c.y;
    EXPECT_EQ(HitsScenery(), c.hit);
  }
}

TEST_F(StageMapTest, BytesOtherThanCapitalsAreNotSolid) {
  for (char cell : {'1', '9', 'a', 'z', '@', '[', '\0', '\x80', '\xff'}) {
    stageMap[1][1] = cell;
    scrollX = 0;
    ship.x = 1.0f;
    ship.y = 1.0f;
    EXPECT_EQ(HitsScenery(), 0) << static_cast<int>(cell);
  }
  stageMap[1][1] = 'Z';
  EXPECT_EQ(HitsScenery(), 1);
}
