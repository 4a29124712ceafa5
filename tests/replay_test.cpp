// replay_test.cpp - shooter-replay runs the real game from the title into play; its trace shows the
// ship flying and firing. It keeps to the frame count and refresh rate asked for, shows the map
// error, and refuses malformed scripts and arguments, naming the faulty line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/replay_runner.h"
#include "tests/support/scratch.h"
#include "tests/support/stage_files.h"
#include "tests/support/trace.h"

namespace {

namespace fs = std::filesystem;

using test_support::Frame;
using test_support::ReplayRun;
using test_support::ReadTrace;
using test_support::ScratchDir;

TEST(GameReplay, FromTheTitleIntoPlayFlyingAndFiring) {
  const ScratchDir scratch{"replay"};
  const fs::path& dir = scratch.Path();
  // An empty map, wide enough that the boss does not come within the replay.
  test_support::WriteMinimalStage(dir, 100);
  {
    std::ofstream(dir / "script.txt") << "# start on the title, then fly right and down while firing\n"
                                         "0 -\n600 space\n620 -\n700 right space\n1500 down space\n"
                                         "2200 -\n2500 escape\n";
  }
  const test_support::ReplayRun run =
      test_support::RunReplay(dir, {"--input", "script.txt", "--shot", "40:shot40.png"}, "trace.jsonl");
  EXPECT_EQ(0, run.status) << run.errors;
  const std::vector<Frame>& trace = run.trace;
  ASSERT_GT(trace.size(), 60u);
  EXPECT_TRUE(fs::exists(dir / "shot40.png"));

  // The title is shown first (its own present and the loop's), then play from a fresh ship.
  EXPECT_EQ(1, trace[0].scene);
  size_t firstPlay = 0;
  while (firstPlay < trace.size() && trace[firstPlay].scene == 1) ++firstPlay;
  ASSERT_LT(firstPlay, trace.size());
  for (size_t i = firstPlay; i < trace.size(); ++i) EXPECT_EQ(2, trace[i].scene) << "frame " << trace[i].frame;
  EXPECT_EQ(0.0, trace[firstPlay].shipX);
  EXPECT_EQ(200.0, trace[firstPlay].shipY);

  // 60 Hz: the calibration measured 500 ms, so the ship moves 4.0008 and a shot 10.002 per frame.
  const double shipStep = static_cast<float>(1.0 / (500.0f / 30) * 16.67 * 4);
  std::vector<unsigned> firedAt;
  for (size_t i = firstPlay + 1; i < trace.size(); ++i) {
    const Frame& f = trace[i];
    const Frame& before = trace[i - 1];
    const double dx = f.shipX - before.shipX, dy = f.shipY - before.shipY;
    // Input is read between two presents: frames that straddle a change of keys may go either way.
    if (before.ms >= 700 && f.ms < 1500) {
      EXPECT_NEAR(shipStep, dx, 1e-3) << "right, frame " << f.frame;
    }
    if (f.ms < 700 || before.ms >= 1500) {
      EXPECT_EQ(0.0, dx) << "frame " << f.frame;
    }
    if (before.ms >= 1500 && f.ms < 2200) {
      EXPECT_NEAR(shipStep, dy, 1e-3) << "down, frame " << f.frame;
    }
    if (f.ms < 1500 || before.ms >= 2200) {
      EXPECT_EQ(0.0, dy) << "frame " << f.frame;
    }
    for (const test_support::Entry& shot : f.shots) {
      // A fresh shot has moved once from the ship's nose.
      if (std::abs(shot.x - (f.shipX + 48.0 + 2.5 * shipStep)) < 1e-3) firedAt.push_back(f.frame);
    }
  }
  ASSERT_GE(firedAt.size(), 3u);
  for (size_t k = 1; k < firedAt.size(); ++k) EXPECT_EQ(20u, firedAt[k] - firedAt[k - 1]);
  EXPECT_LE(trace.back().ms, 2500u + 17u);  // Escape ended the loop at its next test
}

class ReplayTest : public ::testing::Test {
 protected:

  std::string WriteScript(const std::string& text) {
    const std::string path = dir_ + "/script.txt";
    test_support::WriteFile(path, text);
    return path;
  }

  // Runs shooter-replay with the given arguments, by default in the test's own folder (C_MEDIA linked in).
  static ReplayRun Replay(const std::vector<std::string>& arguments, const std::string& workDir = ".") {
    return test_support::RunReplay(fs::absolute(workDir), arguments);
  }
  static std::vector<std::string> And(std::vector<std::string> first, const std::vector<std::string>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
  }

  const ScratchDir scratch_{"replay"};
  const std::string dir_ = scratch_.Path().string();
};

TEST_F(ReplayTest, FramesAndRefreshRate) {
  const std::string trace = dir_ + "/trace.jsonl";
  const ReplayRun run =
      Replay({"--input", WriteScript("0 -\n1100 space\n1200 -\n"), "--hz", "30", "--frames", "6", "--trace", trace});
  const std::vector<Frame> lines = ReadTrace(trace);
  EXPECT_EQ(run.status, 0) << run.errors;
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.back().frame, 5u) << "six frames of the loop: 0 to 5";
  EXPECT_EQ(lines.front().ms, 1034u) << "30 presents at 30 Hz take a second, then one more";
  for (std::size_t i = lines.size() - 3; i < lines.size(); ++i) {
    const unsigned step = lines[i].ms - lines[i - 1].ms;
    EXPECT_TRUE(step == 33 || step == 34) << step;
  }

  // The same script and seed give the same game, to the byte.
  const std::string again = dir_ + "/again.jsonl";
  EXPECT_EQ(Replay({"--input", dir_ + "/script.txt", "--hz", "30", "--frames", "6", "--trace", again}).status, 0);
  EXPECT_EQ(test_support::ReadFile(trace), test_support::ReadFile(again));
}

TEST_F(ReplayTest, MissingMapShowsTheErrorAndExitsWithOne) {
  namespace fs = std::filesystem;
  const std::string work = dir_ + "/work";
  fs::create_directories(work);
  fs::copy(test_support::SourceMedia(), work + "/C_MEDIA");
  fs::remove(work + "/C_MEDIA/map.dat");
  const std::string trace = dir_ + "/trace.jsonl";
  const ReplayRun run = Replay({"--input", WriteScript("0 -\n"), "--trace", trace}, work);
  const std::vector<Frame> lines = ReadTrace(trace);
  EXPECT_EQ(run.status, 1);
  ASSERT_FALSE(lines.empty()) << "the error text was presented";
  EXPECT_NE(lines.back().text.find("map.dat\xE8\xAA\xAD\xE3\x81\xBF\xE8\xBE\xBC\xE3\x81\xBF"), std::string::npos)
      << lines.back().line;
}

TEST_F(ReplayTest, MalformedScriptsAreRefusedNamingTheLine) {
  struct {
    const char* script;
    const char* expected;  // in the message
  } const cases[] = {
      {"0 -\n# fine\n\n100 spaec\n", "script.txt:4: unknown key \"spaec\""},
      {"abc space\n", "script.txt:1: expected a millisecond count"},
      {"-5 space\n", "script.txt:1:"},
      {"0 space\n200 -\n100 up\n", "script.txt:3: the milliseconds go backwards"},
      {"0\n", "script.txt:1: no keys"},
      {"0 - up\n", "script.txt:1:"},
      {"99999999999 up\n", "script.txt:1:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const ReplayRun run = Replay({"--input", WriteScript(c.script)});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find(c.expected), std::string::npos) << run.errors;
  }
}

TEST_F(ReplayTest, BadArgumentsAreRefused) {
  const std::string script = WriteScript("0 -\n");
  const std::vector<std::string> cases[] = {{},
                                            {"--input", script, "--hz", "0"},
                                            {"--input", script, "--seed", "x"},
                                            {"--input", script, "--shot", "12"},
                                            {"--input", script, "--frames"},
                                            {"--bogus", "1"},
                                            {"--input", "/nonexistent/script"}};
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args.empty() ? "(none)" : args.back());
    const ReplayRun run = Replay(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_FALSE(run.errors.empty());
  }
}

// A script that is not a regular file is refused at once: a FIFO would block, /dev/zero never ends.
TEST_F(ReplayTest, EndlessOrNonRegularScriptsAreRefused) {
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string big = dir_ + "/big.txt";
  {
    std::ofstream out(big);
    const std::string line = "0 -" + std::string(1000, ' ') + "\n";
    for (int i = 0; i < 17 * 1024; ++i) out << line;  // 17 MB of valid lines
  }
  struct {
    std::string script;
    const char* expected;
  } const cases[] = {
      {fifo, "is not a regular file"},
      {"/dev/zero", "is not a regular file"},
      {dir_, "is not a regular file"},
      {big, "is larger than"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const ReplayRun run = Replay({"--input", c.script});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find(c.expected), std::string::npos) << run.errors;
  }
}

// A trace or a screenshot that cannot be written fails the run, with the reason on stderr. The
// script starts a game, so that the frame count ends each run.
TEST_F(ReplayTest, LostTraceOrScreenshotExitsNonZero) {
  const std::vector<std::string> script = {"--input", WriteScript("0 -\n600 space\n620 -\n"), "--frames", "2"};
  const ReplayRun full = Replay(And(script, {"--trace", "/dev/full"}));
  EXPECT_EQ(full.status, 2);
  EXPECT_NE(full.errors.find("cannot write the trace /dev/full: No space left on device"), std::string::npos)
      << full.errors;
  for (const char* shot : {"/dev/full", "/nonexistent/shot.png"}) {
    SCOPED_TRACE(shot);
    const ReplayRun run = Replay(And(script, {"--shot", std::string("0:") + shot}));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find(std::string("cannot write ") + shot), std::string::npos) << run.errors;
  }
  const ReplayRun written = Replay(And(script, {"--trace", dir_ + "/t.jsonl", "--shot", "0:" + dir_ + "/s.png"}));
  EXPECT_EQ(written.status, 0) << written.errors;
  EXPECT_EQ(written.errors.find("the script ended"), std::string::npos) << "the frame count ends it";
}

// The title is presented twice under one frame number, and its shot is taken at the first; a shot
// of a frame the run never shows fails the run, naming every such shot.
TEST_F(ReplayTest, EachShotIsWrittenOnceAndAnyNotWrittenIsNamed) {
  const std::vector<std::string> script = {"--input", WriteScript("0 -\n600 space\n700 -\n"), "--frames", "3"};
  const ReplayRun title = Replay(And(script, {"--shot", "0:/dev/full"}));
  EXPECT_EQ(title.status, 2);
  const std::size_t first = title.errors.find("cannot write /dev/full");
  ASSERT_NE(first, std::string::npos) << title.errors;
  EXPECT_EQ(title.errors.find("cannot write /dev/full", first + 1), std::string::npos) << title.errors;

  const ReplayRun missed =
      Replay(And(script, {"--shot", "1:" + dir_ + "/one.png", "--shot", "999999:late.png", "--shot", "7:seven.png"}));
  EXPECT_EQ(missed.status, 2);
  EXPECT_TRUE(fs::exists(dir_ + "/one.png"));
  EXPECT_NE(missed.errors.find("frame 999999 was never shown; late.png not written"), std::string::npos)
      << missed.errors;
  EXPECT_NE(missed.errors.find("frame 7 was never shown; seven.png not written"), std::string::npos) << missed.errors;
  EXPECT_EQ(missed.errors.find("one.png"), std::string::npos) << missed.errors;
}

}  // namespace
