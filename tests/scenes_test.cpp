// scenes_test.cpp - the play scene's phases and switches, and the game-over scene's large explosion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/boss.h"
#include "game/enemies.h"
#include "game/entity.h"
#include "game/media.h"
#include "game/player.h"
#include "game/scenes.h"
#include "game/speed.h"
#include "game/stagemap.h"
#include "tests/support/game_fixture.h"
#include "tests/support/scratch.h"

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

// ---------------------------------------------------------------------------------------------
// With the kit: the clock, the title's wait and what is drawn.
// ---------------------------------------------------------------------------------------------
#include "kit/kit.h"
#include "kit/testing.h"

namespace {

class SceneKitTest : public KitGameTest {
 protected:
  void SetUp() override {
    KitGameTest::SetUp();
    std::memset(stageMap, 0, sizeof stageMap);
    FillSpeedTable(500);
    InitPlayer();
    InitEnemyTables();
    mapColumns = 4;
  }
};

TEST_F(SceneKitTest, ReturnToTheTitleComesAfterMoreThan5000ms) {
  const std::uint32_t switchTimes[] = {1000u, 0xFFFFF000u};  // the second wraps on the way
  for (std::uint32_t start : switchTimes) {
    for (int scene : {SCENE_GAME_OVER, SCENE_CLEAR}) {
      // The play scene takes the switch time from the clock.
      currentScene = SCENE_PLAY;
      scrollX = 0;
      kit_testing::SetMillisecondCount(start);
      PlaceEnemy(5, ship.x, ship.y);
      RunPlayScene();
      ASSERT_EQ(SCENE_GAME_OVER, currentScene);
      EXPECT_EQ(start, sceneSwitchTime);

      currentScene = scene;
      kit_testing::SetMillisecondCount(start + 5000u);
      scene == SCENE_CLEAR ? RunClearScene() : RunGameOverScene();
      EXPECT_EQ(scene, currentScene) << "at exactly 5000 ms, from " << start;
      kit_testing::SetMillisecondCount(start + 5001u);
      scene == SCENE_CLEAR ? RunClearScene() : RunGameOverScene();
      EXPECT_EQ(SCENE_TITLE, currentScene) << "at 5001 ms, from " << start;
    }
  }
}

TEST_F(SceneKitTest, ClearRemovesOneEntryEveryEightFrames) {
  SetUpBoss();
  scrollX = BOSS_MARKER;
  enemies[0].life = 0;
  currentScene = SCENE_CLEAR;
  kit_testing::SetMillisecondCount(0);
  sceneSwitchTime = 0;
  frameCounter = 5;  // the first removal waits for a multiple of 8
  int removedAt[25] = {};
  for (int f = 0; f < 200; ++f) {
    RunClearScene();
    for (int slot = 1; slot <= 24; ++slot) {
      if (enemies[slot].life == 0 && removedAt[slot] == 0) {
        removedAt[slot] = static_cast<int>(frameCounter);
        EXPECT_EQ(15, explosion.life);  // started this frame and already drawn once
      }
    }
    frameCounter++;
  }
  for (int slot = 1; slot <= 24; ++slot) EXPECT_EQ(8 + 8 * (slot - 1), removedAt[slot]) << "slot " << slot;
}

// A picture the size of the screen below the title's top, white, so a black edge shows on it.
void WriteWhiteBmp(const char* path, int width, int height) {
  const int rowBytes = width * 3;
  const int size = 54 + rowBytes * height;
  std::string b(54, '\0');
  auto put32 = [&b](int at, int v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, width);
  put32(22, height);
  b[26] = 1;
  b[28] = 24;
  put32(34, rowBytes * height);
  b += std::string(static_cast<std::size_t>(rowBytes * height), '\xff');
  FILE* f = std::fopen(path, "wb");
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

int BlackPixelsInPrompt() {
  int black = 0;
  for (int y = 296; y < 346; ++y) {
    for (int x = 0; x < 640; ++x) {
      if ((kit_testing::BackBufferPixel(x, y) & 0xffffff) == 0) ++black;
    }
  }
  return black;
}

// Runs one title frame with Space pressed and released during its wait (after the title's present).
void RunTitleWithSpace() {
  const std::uint32_t shown = kit_testing::PeekMillisecondCount() + 17;
  kit_testing::SetClockHook([shown](std::uint32_t ms) {
    if (ms == shown + 10) kit_testing::SetKeyDown(KIT_KEY_SPACE, true);
    if (ms == shown + 15) kit_testing::SetKeyDown(KIT_KEY_SPACE, false);
    if (ms == shown + 1000) kit_testing::RequestClose();  // never hang the suite
  });
  currentScene = SCENE_TITLE;
  ClearTargetScreen();
  RunTitleScene();
  kit_testing::SetClockHook(nullptr);
}

TEST_F(SceneKitTest, ThePromptGetsAnEdgeOnlyAfterAGame) {
  const test_support::ScratchDir scratch{"scenes"};
  const std::string bmp = scratch.File("white-title.bmp");
  WriteWhiteBmp(bmp.c_str(), 640, 420);
  titleImage = LoadImageHandle(bmp.c_str());
  ASSERT_NE(-1, titleImage);

  RunTitleWithSpace();
  EXPECT_EQ(SCENE_PLAY, currentScene);
  EXPECT_EQ(0, BlackPixelsInPrompt()) << "the first title of a run has no edge";
  // The prompt is magenta and centred: as much of it left of 320 as right of it.
  int left = 640, right = -1;
  for (int y = 296; y < 346; ++y) {
    for (int x = 0; x < 640; ++x) {
      const std::uint32_t p = kit_testing::BackBufferPixel(x, y) & 0xffffff;
      if (p != 0xffffff) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  ASSERT_LT(left, right);
  EXPECT_NEAR(320, (left + right + 1) / 2, 3);
  int magenta = 0;
  for (int y = 296; y < 346; ++y) {
    for (int x = left; x <= right; ++x) {
      if ((kit_testing::BackBufferPixel(x, y) & 0xffffff) == 0xff00ff) ++magenta;
    }
  }
  EXPECT_GT(magenta, 50);

  currentScene = SCENE_GAME_OVER;
  ClearTargetScreen();
  RunGameOverScene();  // leaves the edged font type behind
  RunTitleWithSpace();
  EXPECT_GT(BlackPixelsInPrompt(), 0) << "every later title has the edge";
  titleImage = -1;
}

}  // namespace
