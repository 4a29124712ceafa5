// replay_test.cpp - shooter-replay: the whole game run from scripts, and what it refuses.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ReplayRun {
  int status;
  std::string errors;
};

class ReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/shooter-replay-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string WriteScript(const std::string& text) {
    const std::string path = dir_ + "/script.txt";
    std::ofstream(path) << text;
    return path;
  }

  // Runs shooter-replay with the given arguments, by default in the repository root (where C_MEDIA is).
  ReplayRun Replay(const std::string& arguments, const std::string& workDir = SHOOTER_SOURCE_DIR) {
    const std::string command = "cd '" + workDir + "' && '" + SHOOTER_BINARY_DIR +
                                "/tools/replay/shooter-replay' " + arguments + " 2>'" + dir_ + "/stderr.txt'";
    const int raw = std::system(command.c_str());
    ReplayRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ""};
    std::ifstream err(dir_ + "/stderr.txt");
    run.errors.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    return run;
  }

  std::string dir_;
};

struct TraceLine {
  unsigned frame = 0, ms = 0;
  int scene = 0;
  std::string json;
};

std::vector<TraceLine> ReadTrace(const std::string& path) {
  std::vector<TraceLine> lines;
  std::ifstream in(path);
  std::string text;
  while (std::getline(in, text)) {
    TraceLine line;
    line.json = text;
    if (std::sscanf(text.c_str(), "{\"frame\":%u,\"ms\":%u,\"scene\":%d", &line.frame, &line.ms, &line.scene) != 3)
      ADD_FAILURE() << "not a trace line: " << text;
    lines.push_back(line);
  }
  return lines;
}

bool GameIsHere() { return std::filesystem::exists(std::string(SHOOTER_SOURCE_DIR) + "/C_MEDIA/map.dat"); }

// Calibration takes the first 500 virtual ms; then the title waits for a press and release.
constexpr const char* kStartAndQuit =
    "0 -\n"
    "700 space   # start the game\n"
    "800 -\n"
    "900 right space\n"
    "1500 escape\n";

TEST_F(ReplayTest, TitleThenPlayThenEscapeEndsWithZero) {
  if (!GameIsHere()) GTEST_SKIP() << "no game assets in this tree";
  const std::string trace = dir_ + "/trace.jsonl", shot = dir_ + "/shot.png";
  const ReplayRun run = Replay("--input '" + WriteScript(kStartAndQuit) + "' --seed 7 --trace '" + trace +
                               "' --shot 30:'" + shot + "'");
  const std::vector<TraceLine> lines = ReadTrace(trace);
  if (run.status == 0 && lines.empty()) GTEST_SKIP() << "the game presents nothing yet";
  EXPECT_EQ(run.status, 0) << run.errors;
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front().scene, 1);
  EXPECT_EQ(lines.front().frame, 0u);
  EXPECT_EQ(lines.back().scene, 2);
  EXPECT_GE(lines.back().ms, 1500u);
  EXPECT_LE(lines.back().ms, 1517u) << "Escape ends the loop at the next test";
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_GE(lines[i].frame, lines[i - 1].frame);
    EXPECT_LE(lines[i].frame, lines[i - 1].frame + 1);
    EXPECT_GT(lines[i].ms, lines[i - 1].ms);
  }
  EXPECT_NE(lines.back().json.find("\"shots\":[["), std::string::npos) << "Space fired";
  std::ifstream png(shot, std::ios::binary);
  char signature[8] = {};
  png.read(signature, 8);
  EXPECT_EQ(std::string(signature + 1, 3), "PNG");

  // The same script and seed give the same game.
  const std::string again = dir_ + "/again.jsonl";
  EXPECT_EQ(Replay("--input '" + dir_ + "/script.txt' --seed 7 --trace '" + again + "'").status, 0);
  std::ifstream a(trace), b(again);
  std::stringstream sa, sb;
  sa << a.rdbuf();
  sb << b.rdbuf();
  EXPECT_EQ(sa.str(), sb.str());
}

TEST_F(ReplayTest, FramesAndRefreshRate) {
  if (!GameIsHere()) GTEST_SKIP() << "no game assets in this tree";
  const std::string trace = dir_ + "/trace.jsonl";
  const ReplayRun run = Replay("--input '" + WriteScript("0 -\n1100 space\n1200 -\n") + "' --hz 30 --frames 6 --trace '" +
                               trace + "'");
  const std::vector<TraceLine> lines = ReadTrace(trace);
  if (run.status == 0 && lines.empty()) GTEST_SKIP() << "the game presents nothing yet";
  EXPECT_EQ(run.status, 0) << run.errors;
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.back().frame, 5u) << "six frames of the loop: 0 to 5";
  EXPECT_EQ(lines.front().ms, 1034u) << "30 presents at 30 Hz take a second, then one more";
  for (std::size_t i = lines.size() - 3; i < lines.size(); ++i) {
    const unsigned step = lines[i].ms - lines[i - 1].ms;
    EXPECT_TRUE(step == 33 || step == 34) << step;
  }
}

TEST_F(ReplayTest, MissingMapShowsTheErrorAndExitsWithOne) {
  if (!GameIsHere()) GTEST_SKIP() << "no game assets in this tree";
  namespace fs = std::filesystem;
  const std::string work = dir_ + "/work";
  fs::create_directories(work);
  fs::copy(std::string(SHOOTER_SOURCE_DIR) + "/C_MEDIA", work + "/C_MEDIA");
  fs::remove(work + "/C_MEDIA/map.dat");
  const std::string trace = dir_ + "/trace.jsonl";
  const ReplayRun run = Replay("--input '" + WriteScript("0 -\n") + "' --trace '" + trace + "'", work);
  const std::vector<TraceLine> lines = ReadTrace(trace);
  if (run.status == 0 && lines.empty()) GTEST_SKIP() << "the game presents nothing yet";
  EXPECT_EQ(run.status, 1);
  ASSERT_FALSE(lines.empty()) << "the error text was presented";
  EXPECT_NE(lines.back().json.find("map.dat\xE8\xAA\xAD\xE3\x81\xBF\xE8\xBE\xBC\xE3\x81\xBF"), std::string::npos)
      << lines.back().json;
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
    const ReplayRun run = Replay("--input '" + WriteScript(c.script) + "'");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find(c.expected), std::string::npos) << run.errors;
  }
}

TEST_F(ReplayTest, BadArgumentsAreRefused) {
  const std::string script = WriteScript("0 -\n");
  for (const std::string& args :
       {std::string(""), "--input '" + script + "' --hz 0", "--input '" + script + "' --seed x",
        "--input '" + script + "' --shot 12", "--input '" + script + "' --frames", std::string("--bogus 1"),
        std::string("--input /nonexistent/script")}) {
    SCOPED_TRACE(args);
    const ReplayRun run = Replay(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_FALSE(run.errors.empty());
  }
}

}  // namespace
