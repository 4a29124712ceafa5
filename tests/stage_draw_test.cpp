// stage_draw_test.cpp - what the stage draws, with the kit started headless and pictures of our own.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "game/boss.h"
#include "game/bullets.h"
#include "game/stagemap.h"
#include "tests/support/game_fixture.h"
#include "tests/support/image_files.h"
#include "kit/internal.h"
#include "tests/support/stage_fixture.h"

namespace {

constexpr std::uint32_t WHITE = 0xFFFFFF, RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF, YELLOW = 0xFFFF00;

// A picture of solid rectangles over black.
test_images::Picture Boxes(int width, int height, std::vector<std::pair<std::array<int, 4>, std::uint32_t>> boxes) {
  test_images::Picture p;
  p.width = width;
  p.height = height;
  p.pixels.assign(static_cast<std::size_t>(width * height), 0xFF000000u);
  for (const auto& [box, colour] : boxes) {
    for (int y = box[1]; y < box[1] + box[3]; y++)
      for (int x = box[0]; x < box[0] + box[2]; x++) p.pixels[static_cast<std::size_t>(y * width + x)] = 0xFF000000u | colour;
  }
  return p;
}

void WriteBmp(const std::string& path, const test_images::Picture& p) {
  const std::vector<std::uint8_t> bytes = test_images::EncodeBmp(p);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::uint32_t Pixel(int x, int y) { return kit_testing::BackBufferPixel(x, y) & 0xFFFFFF; }

// The runs [first, last] of one colour along one screen row.
std::vector<std::pair<int, int>> Runs(int y, std::uint32_t colour) {
  std::vector<std::pair<int, int>> runs;
  for (int x = 0; x < KIT_SCREEN_WIDTH; x++) {
    if (Pixel(x, y) != colour) continue;
    if (!runs.empty() && runs.back().second == x - 1)
      runs.back().second = x;
    else
      runs.emplace_back(x, x);
  }
  return runs;
}

class StageDrawTest : public KitGameTest {
 protected:
  test_support::ScratchDir dir{"stage"};
};

TEST_F(StageDrawTest, TheMapIsDrawnAt32cMinusScrollX) {
  // Tile 0 ('A') white, tile 1 ('B') red, tile 8 ('I', second row of the sheet) green.
  const std::string sheet = dir.Write("tiles.bmp", "");
  WriteBmp(sheet, Boxes(256, 128, {{{0, 0, 32, 32}, WHITE}, {{32, 0, 32, 32}, RED}, {{0, 32, 32, 32}, GREEN}}));
  std::string rows;
  for (int r = 0; r < MAP_ROWS; r++) rows += "\r\n" + std::string(40, '.');
  ASSERT_EQ(LoadStageMap(dir.Write("map.dat", "40" + rows).c_str(), sheet.c_str()), 40);
  ASSERT_NE(tileImages[0], -1) << "the kit loaded no tile sheet";

  struct Case {
    int scroll;
    std::vector<int> columns;  // of 'A' in row 0
    std::vector<std::pair<int, int>> white;
  } cases[] = {
      {-640, {0}, {}},                    // column 0 just beyond the right edge
      {-639, {0}, {{639, 639}}},
      {-17, {0, 19, 20}, {{17, 48}, {625, 639}}},
      {17, {0, 20, 21}, {{0, 14}, {623, 639}}},  // column 0's left 17 pixels cut off
      {0, {0, 19, 20}, {{0, 31}, {608, 639}}},   // column 20 at 640, off the screen
      {1248, {39}, {{0, 31}}},                   // the last column
      {1249, {39}, {{0, 30}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scroll);
    for (int col = 0; col < 40; col++) stageMap[0][col] = '.';
    for (int col : c.columns) stageMap[0][col] = 'A';
    ClearTargetScreen();
    scrollX = c.scroll;
    DrawStageMap();
    EXPECT_EQ(Runs(0, WHITE), c.white);
    EXPECT_EQ(Runs(31, WHITE), c.white);
    EXPECT_EQ(Runs(32, WHITE), (std::vector<std::pair<int, int>>{}));  // row 1 is empty
    EXPECT_EQ(scrollX, c.scroll + 2);
  }

  ClearTargetScreen();
  stageMap[14][3] = 'B';
  stageMap[7][4] = 'I';
  stageMap[7][5] = '1';  // markers are not drawn
  scrollX = 0;
  DrawStageMap();
  EXPECT_EQ(Pixel(96, 14 * 32), RED);
  EXPECT_EQ(Pixel(127, 479), RED);
  EXPECT_EQ(Pixel(128, 7 * 32), GREEN);
  EXPECT_EQ(Pixel(160, 7 * 32), 0u);
}

// The boss images come from C_MEDIA under the working directory: give it one of our own.
class BossImageTest : public StageDrawTest {
 protected:
  void SetUp() override {
    StageDrawTest::SetUp();
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    cwd = here;
    const std::string root = dir.Path().string();
    ASSERT_TRUE(std::filesystem::create_directory(dir.Path() / "C_MEDIA"));
    // Body red, the part's square beside it green, a blue pixel just below the part, which no
    // image shows; the bullet's left frame yellow, its right white.
    WriteBmp(root + "/C_MEDIA/PEN.bmp", Boxes(128, 96, {{{0, 0, 96, 96}, RED}, {{96, 0, 24, 24}, GREEN},
                                                         {{96, 24, 24, 1}, BLUE}}));
    WriteBmp(root + "/C_MEDIA/tekitama.bmp", Boxes(24, 12, {{{0, 0, 12, 12}, YELLOW}, {{12, 0, 12, 12}, WHITE}}));
    ASSERT_EQ(chdir(root.c_str()), 0);
    LoadBossImages();
    ASSERT_EQ(chdir(cwd.c_str()), 0);
  }
  std::string cwd;
};

TEST_F(BossImageTest, TheBodyPartsAndBulletsShowTheirRectangles) {
  ASSERT_NE(bossBodyImage[0], -1) << "the kit loaded no boss image";
  for (int n = 1; n <= SPEED_CODES; n++) speedTable[n - 1] = static_cast<float>(n);
  SetUpBoss();
  frameCounter = 0;
  ClearTargetScreen();
  UpdateBoss(0);
  // The body's 96 x 96 at (452, 152), where no part lies over it.
  EXPECT_EQ(Runs(170, RED), (std::vector<std::pair<int, int>>{{452, 547}}));
  EXPECT_EQ(Pixel(470, 152), RED);
  EXPECT_EQ(Pixel(470, 151), 0u);
  EXPECT_EQ(Pixel(470, 247), RED);
  EXPECT_EQ(Pixel(470, 248), 0u);
  // Slot 1 at (488, 140), 24 x 24, and nothing of the blue row under it.
  EXPECT_EQ(Runs(140, GREEN), (std::vector<std::pair<int, int>>{{488, 511}}));
  EXPECT_EQ(Pixel(488, 163), GREEN);
  EXPECT_EQ(Runs(164, BLUE), (std::vector<std::pair<int, int>>{}));

  ship.x = 100.0f;
  ship.y = 100.0f;
  FireEnemyBullet(290.0f, 90.0f);  // from (300, 100), straight left
  ClearTargetScreen();
  UpdateEnemyBullets();
  EXPECT_EQ(Runs(100, YELLOW), (std::vector<std::pair<int, int>>{{296, 307}}));
  EXPECT_EQ(Runs(100, WHITE), (std::vector<std::pair<int, int>>{}));
}

TEST_F(StageDrawTest, HalfModeIsPrintedAtEveryBossBuildAndScrollStart) {
  for (int n = 1; n <= SPEED_CODES; n++) speedTable[n - 1] = static_cast<float>(n);
  const std::string before = kit::OnScreenText();
  SetUpBoss();
  InitScroll();
  EXPECT_EQ(kit::OnScreenText(), before);
  for (int n = 1; n <= SPEED_CODES; n++) speedTable[n - 1] = 0.6f * static_cast<float>(n);
  SetUpBoss();
  SetUpBoss();
  EXPECT_EQ(kit::OnScreenText(), before + "Half ModeHalf Mode");
  InitScroll();
  EXPECT_EQ(kit::OnScreenText(), before + "Half ModeHalf ModeHalf Mode");
  EXPECT_EQ(scrollStep, 1);
}

}  // namespace
