// replay_test.cpp - shooter-replay refuses what it cannot run, naming the faulty line.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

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

  // Runs shooter-replay in the repository root (where C_MEDIA is) with the given arguments.
  ReplayRun Replay(const std::string& arguments) {
    const std::string command = std::string("cd '") + SHOOTER_SOURCE_DIR + "' && '" + SHOOTER_BINARY_DIR +
                                "/tools/replay/shooter-replay' " + arguments + " 2>'" + dir_ + "/stderr.txt'";
    const int raw = std::system(command.c_str());
    ReplayRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ""};
    std::ifstream err(dir_ + "/stderr.txt");
    run.errors.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    return run;
  }

  std::string dir_;
};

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
