// replay_test.cpp - shooter-replay runs the real game from the title into play; its trace shows the
// ship flying and firing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Frame {
  unsigned frame;
  std::uint32_t ms;
  int scene;
  double shipX, shipY;
  std::vector<double> shotX;  // live shots in slot order
};

std::vector<Frame> ReadTrace(const fs::path& file) {
  static const std::regex head(R"re("frame":(\d+),"ms":(\d+),"scene":(\d+),"ship":\[([^,\]]+),([^\]]+)\])re");
  static const std::regex shotsField(R"re("shots":\[(.*?)\],"explosion")re");
  static const std::regex shot(R"re(\[(\d+),([^,\]]+),([^\]]+)\])re");
  std::vector<Frame> frames;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, head)) continue;
    Frame f{static_cast<unsigned>(std::stoul(m[1])), static_cast<std::uint32_t>(std::stoul(m[2])), std::stoi(m[3]),
            std::stod(m[4]), std::stod(m[5]), {}};
    if (std::regex_search(line, m, shotsField)) {
      const std::string list = m[1];
      for (std::sregex_iterator it(list.begin(), list.end(), shot), end; it != end; ++it) {
        f.shotX.push_back(std::stod((*it)[2]));
      }
    }
    frames.push_back(f);
  }
  return frames;
}

TEST(GameReplay, FromTheTitleIntoPlayFlyingAndFiring) {
  char pattern[] = "/tmp/shooter-replay-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(pattern));
  const fs::path dir = pattern;
  fs::create_directory(dir / "C_MEDIA");
  {
    // An empty map, wide enough that the boss does not come within the replay.
    std::string map = "100\r\n";
    for (int r = 0; r < 15; ++r) map += std::string(100, '0') + "\r\n";
    std::ofstream(dir / "C_MEDIA" / "map.dat", std::ios::binary) << map;
    std::ofstream(dir / "C_MEDIA" / "zako01.pat", std::ios::binary) << "1\r\n1\r\n0,0,0\r\n";
    std::ofstream(dir / "script.txt") << "# start on the title, then fly right and down while firing\n"
                                         "0 -\n600 space\n620 -\n700 right space\n1500 down space\n"
                                         "2200 -\n2500 escape\n";
  }
  const std::string command = "cd '" + dir.string() + "' && '" SHOOTER_BINARY_DIR "/tools/replay/shooter-replay'" +
                              " --input script.txt --trace trace.jsonl --shot 40:shot40.png > out.txt 2>&1";
  EXPECT_EQ(0, std::system(command.c_str()));
  const std::vector<Frame> trace = ReadTrace(dir / "trace.jsonl");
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
    for (double x : f.shotX) {
      // A fresh shot has moved once from the ship's nose.
      if (std::abs(x - (f.shipX + 48.0 + 2.5 * shipStep)) < 1e-3) firedAt.push_back(f.frame);
    }
  }
  ASSERT_GE(firedAt.size(), 3u);
  for (size_t k = 1; k < firedAt.size(); ++k) EXPECT_EQ(20u, firedAt[k] - firedAt[k - 1]);
  EXPECT_LE(trace.back().ms, 2500u + 17u);  // Escape ended the loop at its next test

  fs::remove_all(dir);
}

}  // namespace
