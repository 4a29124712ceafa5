// scenes_test.cpp - the play scene's phases and switches, and the game-over scene's large explosion.
#include <gtest/gtest.h>

#include <cstring>

#include "game/boss.h"
#include "game/enemies.h"
#include "game/entity.h"
#include "game/main.h"
#include "game/player.h"
#include "game/scenes.h"
#include "game/speed.h"
#include "game/stagemap.h"
#include "tests/game_fixture.h"

namespace {

class PlaySceneTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    std::memset(stageMap, 0, sizeof stageMap);
    FillSpeedTable(500);
    InitPlayer();
    InitEnemyTables();
    ship.x = 100.0f;
    ship.y = 400.0f;
    mapColumns = 4;
    currentScene = SCENE_PLAY;
  }
};

TEST_F(PlaySceneTest, TheBossIsBuiltInTheFrameTheScrollReachesTheEnd) {
  scrollStep = 2;
  scrollX = mapColumns * 32 - 2;
  RunPlayScene();
  EXPECT_EQ(BOSS_MARKER, scrollX);
  EXPECT_EQ(20, enemies[0].life);
  EXPECT_EQ(HIT_LOSE_LIFE, enemies[0].hitKind);
  EXPECT_EQ(202.0f, bossCentreY);  // the boss fight's step ran in the same frame and moved it
  EXPECT_EQ(SCENE_PLAY, currentScene);

  RunPlayScene();  // from now on only the boss fight runs; the scroll stays on the marker
  EXPECT_EQ(BOSS_MARKER, scrollX);
  EXPECT_EQ(204.0f, bossCentreY);
}

TEST_F(PlaySceneTest, AShipTouchEndsTheGame) {
  scrollX = 0;
  PlaceEnemy(10, ship.x, ship.y);
  RunPlayScene();
  EXPECT_EQ(SCENE_GAME_OVER, currentScene);
  EXPECT_EQ(0, enemies[10].life);  // the enemy explodes too, unseen
}

TEST_F(PlaySceneTest, ASolidTileEndsTheGame) {
  scrollX = 0;
  // The hit pixel at (131, 431) lies in the cell of column 4, row 13; widen the map to hold it.
  mapColumns = 8;
  stageMap[13][4] = 'A';
  RunPlayScene();
  EXPECT_EQ(SCENE_GAME_OVER, currentScene);
}

TEST_F(PlaySceneTest, GameOverWinsOverAClearFoundInTheSameFrame) {
  SetUpBoss();
  scrollX = BOSS_MARKER;
  enemies[0].life = 0;  // the boss was brought to 0 last frame
  frameCounter = 0;     // arms at angle 0: the first part sits 48 above the centre (500, 200)
  RunPlayScene();
  EXPECT_EQ(SCENE_CLEAR, currentScene) << "with the ship out of reach the stage is cleared";

  SetUpBoss();
  enemies[0].life = 0;
  currentScene = SCENE_PLAY;
  ship.x = 500.0f - 31.0f;  // the hit pixel on the first part's centre
  ship.y = 200.0f - 48.0f - 31.0f;
  RunPlayScene();
  EXPECT_EQ(SCENE_GAME_OVER, currentScene);
  EXPECT_EQ(1, enemies[1].life);  // a part is never hurt
}

using GameOverSceneTest = PlaySceneTest;

TEST_F(GameOverSceneTest, LargeExplosionStaysSixteenFramesAtEachSpot) {
  currentScene = SCENE_GAME_OVER;
  scrollX = mapColumns * 32;  // the map has scrolled away
  float lastX = -1000.0f, lastY = -1000.0f;
  int moves = 0;
  for (int frame = 0; frame < 48; ++frame) {
    RunGameOverScene();
    frameCounter++;
    EXPECT_EQ(15 - frame % 16, bigExplosion.life) << "frame " << frame;
    const bool moved = bigExplosion.x != lastX || bigExplosion.y != lastY;
    if (frame % 16 != 0) {
      EXPECT_FALSE(moved) << "frame " << frame;
    } else {
      moves++;
    }
    lastX = bigExplosion.x;
    lastY = bigExplosion.y;
    // Whole-pixel offsets of -32..32 around the ship's corner.
    EXPECT_GE(bigExplosion.x, ship.x - 32.0f);
    EXPECT_LE(bigExplosion.x, ship.x + 32.0f);
    EXPECT_GE(bigExplosion.y, ship.y - 32.0f);
    EXPECT_LE(bigExplosion.y, ship.y + 32.0f);
    EXPECT_EQ(bigExplosion.x - ship.x, static_cast<float>(static_cast<int>(bigExplosion.x - ship.x)));
  }
  EXPECT_EQ(3, moves);
  EXPECT_EQ(100.0f, ship.x);  // the ship is held still
  EXPECT_EQ(400.0f, ship.y);
}

TEST_F(GameOverSceneTest, TheMapScrollsOnUntilItsEnd) {
  currentScene = SCENE_GAME_OVER;
  scrollStep = 2;
  scrollX = mapColumns * 32 - 4;
  RunGameOverScene();
  RunGameOverScene();
  EXPECT_EQ(mapColumns * 32, scrollX);
  RunGameOverScene();
  EXPECT_EQ(mapColumns * 32, scrollX);  // no boss is built here
  EXPECT_EQ(0, enemies[0].life);
}

}  // namespace
