// startup_test.cpp - WinMain run headless: the ways out of the frame loop and the data-file failure.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/scenes.h"
#include "game/stagemap.h"
#include "kit/internal.h"
#include "kit/kit.h"
#include "kit/testing.h"
#include "tests/support/files.h"
#include "tests/support/game_fixture.h"
#include "tests/support/headless_kit.h"
#include "tests/support/scratch.h"
#include "tests/support/stage_files.h"

namespace {

namespace fs = std::filesystem;

// Runs in a fresh directory holding only the data files a test writes (no images or sounds: their
// handles stay -1 and the game runs on without them).
class StartupTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    home_ = fs::current_path();
    fs::create_directory(dir_ / "C_MEDIA");
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(home_);
    GameTest::TearDown();
  }
  void Write(const char* name, const std::string& text) {
    test_support::WriteFile(dir_ / "C_MEDIA" / name, text);
  }
  void WriteDataFiles() { test_support::WriteMinimalStage(dir_, 4); }
  // The game from WinMain, headless; the hooks set before stay for the run and go after it.
  int Run(kit_testing::Options options = {}) {
    const test_support::HeadlessKit game(options, test_support::HeadlessKit::kByTheGame);
    return WinMain(nullptr, nullptr, nullptr, 0);
  }
  std::string AppLog() { return test_support::ReadFile(dir_ / "AppLog.txt"); }

  fs::path home_;
  const test_support::ScratchDir scratch_{"startup"};
  const fs::path& dir_ = scratch_.Path();
};

TEST_F(StartupTest, EscapeHeldBetweenFramesEndsTheLoopWithZero) {
  WriteDataFiles();
  // Escape pressed and released on the title starts the game; held later, it ends the program.
  kit_testing::SetClockHook([](std::uint32_t ms) {
    if (ms == 600) kit_testing::SetKeyDown(KIT_KEY_ESCAPE, true);
    if (ms == 605) kit_testing::SetKeyDown(KIT_KEY_ESCAPE, false);
  });
  int presents = 0;
  kit_testing::SetPresentHook([&presents] {
    if (++presents == 5) kit_testing::SetKeyDown(KIT_KEY_ESCAPE, true);
  });
  EXPECT_EQ(0, Run());
  EXPECT_EQ(SCENE_PLAY, currentScene);
  EXPECT_EQ(4u, frameCounter);  // the title's own present is not counted
  EXPECT_EQ(5, presents);
}

TEST_F(StartupTest, WindowClosedDuringTheTitleWaitEndsAfterThatFrame) {
  WriteDataFiles();
  kit_testing::SetClockHook([](std::uint32_t ms) {
    if (ms == 700) kit_testing::RequestClose();
  });
  EXPECT_EQ(0, Run());
  EXPECT_EQ(SCENE_PLAY, currentScene);  // the title still finished its frame and started a game
  EXPECT_EQ(1u, frameCounter);
}

TEST_F(StartupTest, TheFirstFrameIsTheTitleAndTheSpeedsAreMeasured) {
  WriteDataFiles();
  kit_testing::Options options;
  options.hz = 30;  // 30 periods of 33 or 34 ms: Half Mode
  kit_testing::SetPresentHook([] { kit_testing::RequestClose(); });
  EXPECT_EQ(0, Run(options));
  EXPECT_TRUE(IsHalfMode());
  EXPECT_NEAR(speedTable[9], 5.0f, 0.01f);
}

TEST_F(StartupTest, MissingMapIsShownAndEndsWithOne) {
  // Neither file exists: only the map's text may appear, since the pattern file is not opened.
  int presents = 0;
  std::string shown;
  kit_testing::SetPresentHook([&] {
    ++presents;
    shown = kit_testing::OnScreenTextUtf8();
  });
  EXPECT_EQ(1, Run());
  EXPECT_GT(presents, 0);
  EXPECT_EQ(0u, shown.rfind("map.dat", 0)) << shown;
  EXPECT_GT(shown.size(), 7u);  // the message goes on after the file name
  EXPECT_EQ(std::string::npos, shown.find("zako")) << shown;
  EXPECT_NE(std::string::npos, AppLog().find("map.dat")) << AppLog();
  EXPECT_EQ(std::string::npos, AppLog().find("zako01.pat")) << AppLog();
}

TEST_F(StartupTest, MissingPatternsAreShownAndEndWithOne) {
  WriteDataFiles();
  fs::remove(dir_ / "C_MEDIA" / "zako01.pat");
  std::string shown;
  kit_testing::SetPresentHook([&] { shown = kit_testing::OnScreenTextUtf8(); });
  EXPECT_EQ(1, Run());
  EXPECT_EQ(0u, shown.rfind("zako.pat", 0)) << shown;
  EXPECT_NE(std::string::npos, AppLog().find("zako01.pat")) << AppLog();
}

// Pixels not black in rows [top, bottom) of the picture as last shown.
int InkIn(int top, int bottom) {
  const SDL_Surface* shown = kit::LastPresented();
  if (shown == nullptr) return 0;
  int ink = 0;
  for (int y = top; y < bottom; ++y) {
    const auto* bytes = static_cast<const std::uint8_t*>(shown->pixels) + y * shown->pitch;
    const auto* row = reinterpret_cast<const std::uint32_t*>(bytes);
    for (int x = 0; x < shown->w; ++x) ink += (row[x] & 0xFFFFFF) != 0;
  }
  return ink;
}

TEST_F(StartupTest, EveryRefusedDataFileIsShownAndLoggedWithItsReason) {
  const std::string map4 = test_support::EmptyMap(4);
  struct Case {
    const char* map;       // nullptr: no such file
    const char* patterns;  // nullptr: no such file
    const char* line;      // what stderr and AppLog.txt must hold
    bool gameText;         // the game's own message comes first, the reason on the line below
  } const cases[] = {
      {nullptr, nullptr, "C_MEDIA\\map.dat cannot be opened (", true},
      {"0\r\n", nullptr, "C_MEDIA\\map.dat line 1: 0 columns, at least 1 needed", false},
      {"-5\r\n", nullptr, "C_MEDIA\\map.dat line 1: -5 columns, at least 1 needed", false},
      {"1500\r\n", nullptr, "C_MEDIA\\map.dat line 1: 1500 columns, more than 312", false},
      {"4\r\n0000\r\n0000", nullptr, "C_MEDIA\\map.dat line 4: the file ends after 2 of the 15 rows", false},
      {map4.c_str(), nullptr, "C_MEDIA\\zako01.pat cannot be opened (", true},
      {map4.c_str(), "0\r\n", "C_MEDIA\\zako01.pat line 1: 0 patterns, at least 1 needed", false},
      {map4.c_str(), "9\r\n", "C_MEDIA\\zako01.pat line 1: 9 patterns, more than 8", false},
      {map4.c_str(), "1\r\n31\r\n", "C_MEDIA\\zako01.pat line 2: 31 steps in pattern 1, more than 30", false},
      {map4.c_str(), "1\r\n2\r\n0,0,0\r\n",
       "C_MEDIA\\zako01.pat line 4: the file ends after 1 of the 2 steps of pattern 1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    fs::remove(dir_ / "C_MEDIA" / "map.dat");
    fs::remove(dir_ / "C_MEDIA" / "zako01.pat");
    if (c.map) Write("map.dat", c.map);
    if (c.patterns) Write("zako01.pat", c.patterns);
    int firstLine = 0, secondLine = 0, lower = 0;
    std::string shown;
    kit_testing::SetPresentHook([&] {
      firstLine = InkIn(0, 18);
      secondLine = InkIn(18, 36);
      lower = InkIn(54, KIT_SCREEN_HEIGHT);  // three lines at most
      shown = kit_testing::OnScreenTextUtf8();
      kit_testing::RequestClose();
    });
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, Run());
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, stderrText.find(c.line)) << stderrText;
    EXPECT_NE(std::string::npos, AppLog().find(c.line)) << AppLog();
    EXPECT_GT(firstLine, 50) << shown;
    EXPECT_EQ(c.gameText, secondLine > 50) << shown;
    EXPECT_EQ(0, lower) << shown;
    EXPECT_EQ(c.gameText, shown.find("\xE8\xAA\xAD\xE3\x81\xBF\xE8\xBE\xBC\xE3\x81\xBF") != std::string::npos)
        << shown;  // 読み込み
    EXPECT_NE(std::string::npos, shown.find(c.line)) << shown;
  }
}

TEST_F(StartupTest, RefusedPicturesAndSoundsAreReportedWithTheKitsReasonAndThePlayGoesOn) {
  WriteDataFiles();
  Write("TITLE.bmp", "BM not really a bitmap");
  Write("map01.bmp", "");
  Write("d02.mp3", std::string(4096, '\0'));
  kit_testing::SetPresentHook([] { kit_testing::RequestClose(); });
  testing::internal::CaptureStderr();
  EXPECT_EQ(0, Run());
  const std::string stderrText = testing::internal::GetCapturedStderr();
  const std::string log = AppLog();
  // Each line names the file, then gives the kit's own reason, which names the module, the call and
  // the file again (not the file layer beneath them).
  for (const char* file :
       {"TITLE.bmp", "C_JIKI_R.bmp", "PEN.bmp", "map01.bmp", "ZAKO_ABCD.bmp", "d02.mp3", "gun11_r.wav"}) {
    const std::string name = std::string("C_MEDIA\\") + file;
    const std::string start = name + " not loaded, the game goes on without it: ";
    const bool sound = std::string(file).ends_with(".mp3") || std::string(file).ends_with(".wav");
    for (const std::string* text : {&stderrText, &log}) {
      const std::size_t at = text->find(start);
      ASSERT_NE(std::string::npos, at) << start << "\n" << *text;
      const std::string reason = text->substr(at + start.size(), text->find('\n', at) - at - start.size());
      EXPECT_TRUE(reason.starts_with(sound ? "Sound: LoadSoundHandle " : "Image: Load")) << reason;
      EXPECT_NE(std::string::npos, reason.find(name + ": ")) << reason;
    }
  }
}

TEST_F(StartupTest, TheErrorScreenWaitsForAFreshInputOrTenSeconds) {
  // Space already held when the error is shown does not end it: only a press after a release does.
  kit_testing::Options options;
  options.startMs = 1000;
  kit_testing::SetKeyDown(KIT_KEY_SPACE, true);
  std::uint32_t lastMs = 0;
  int presents = 0;
  kit_testing::SetPresentHook([&] {
    ++presents;
    lastMs = kit_testing::PeekMillisecondCount();
    if (presents == 10) kit_testing::SetKeyDown(KIT_KEY_SPACE, false);
    if (presents == 20) kit_testing::SetKeyDown(KIT_KEY_SPACE, true);
  });
  EXPECT_EQ(1, Run(options));
  EXPECT_EQ(20, presents);

  // No input at all: ten seconds of presents.
  kit_testing::SetPresentHook([&] {
    ++presents;
    lastMs = kit_testing::PeekMillisecondCount();
  });
  presents = 0;
  EXPECT_EQ(1, Run(options));
  EXPECT_EQ(1000u + 10000u, lastMs);
  EXPECT_EQ(600, presents);
}

}  // namespace
