// pattern_loader_test.cpp - zako01.pat as bytes in, the pattern tables and the result out.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "game/enemies.h"
#include "kit/internal.h"
#include "tests/support/stage_fixture.h"

namespace {

using Step = std::array<int, 3>;

// Copies a pattern's first `count` steps into triples so that whole patterns compare with
// EXPECT_EQ.
std::vector<Step> Steps(int pattern, int count) {
  std::vector<Step> steps;
  for (int j = 0; j < count; j++) {
    const int* s = enemyPatterns[pattern][j];
    steps.push_back({s[0], s[1], s[2]});
  }
  return steps;
}

class PatternLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A non-zero fill means that a step the loader did not write cannot pass for {0, 0, 0}, while
    // the step counts start at 0.
    std::memset(enemyPatterns, 0x55, sizeof enemyPatterns);
    std::memset(patternStepCounts, 0, sizeof patternStepCounts);
  }
  int Load(const std::string& bytes) {
    // Rewrites zako01.pat each call and passes a path that does not exist as the second argument.
    return LoadEnemyPatterns(dir.Write("zako01.pat", bytes).c_str(), dir.Missing().c_str());
  }
  test_support::ScratchDir dir{"stage"};
};

TEST_F(PatternLoaderTest, ReadsCountsAndStepLines) {
  // "+1" reads as 1 and "-0" as 0, and the last step line needs no CR LF. The result is the
  // pattern count.
  EXPECT_EQ(Load("2\r\n2\r\n30,-2,1\r\n0,+1,-0\r\n1\r\n5,250,0"), 2);
  EXPECT_EQ(patternStepCounts[0], 2);
  EXPECT_EQ(patternStepCounts[1], 1);
  // A pattern beyond the announced count keeps its count of 0.
  EXPECT_EQ(patternStepCounts[2], 0);
  EXPECT_EQ(Steps(0, 2), (std::vector<Step>{{30, -2, 1}, {0, 1, 0}}));
  EXPECT_EQ(Steps(1, 1), (std::vector<Step>{{5, 250, 0}}));
}

TEST_F(PatternLoaderTest, NumbersAsAtolAndSscanfReadThem) {
  struct Case {
    std::string file;
    int result;
    std::vector<Step> steps;  // pattern 0
  } cases[] = {
      {"3 patterns\r\n1\r\n1,2,3\r\n0\r\n0\r\n", 3, {{1, 2, 3}}},
      {"  +3\r\n1\r\n1,2,3\r\n0\r\n0", 3, {{1, 2, 3}}},
      {"1\r\n1\r\n 4, -5, 6 and more\r\n", 1, {{4, -5, 6}}},   // blanks before numbers are fine
      {"1\r\n2\r\n7,8,9\r\n4 ,5,6\r\n", 1, {{7, 8, 9}, {4, 8, 9}}},  // a blank before a comma stops the scan
      {"1\r\n3\r\n7,8,9\r\n5,3\r\nxyz\r\n", 1, {{7, 8, 9}, {5, 3, 9}, {5, 3, 9}}},  // the rest carried
      {"1\r\n1\r\n,,\r\n", 1, {{0, 0, 0}}},     // a malformed first step line starts from zeros
      {"1\r\n1\r\n-4\r\n", 1, {{-4, 0, 0}}},
      {"8\r\n1\r\n1,1,1\r\n", 0, {}},            // announces eight, ends after one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(Load(c.file), c.result);
    // Only as many steps are compared as the case lists, so the refused case compares none. Values
    // a step line does not supply are kept from the step before: "4 ,5,6" stops after 4 and gives
    // {4, 8, 9}, and "xyz" repeats {5, 3, 9}.
    EXPECT_EQ(Steps(0, static_cast<int>(c.steps.size())), c.steps);
  }
}

TEST_F(PatternLoaderTest, CarriedValuesCrossPatternsButNotFiles) {
  // The second pattern's "9" keeps 2 and 3 from the first pattern's last step.
  EXPECT_EQ(Load("2\r\n1\r\n1,2,3\r\n1\r\n9\r\n"), 2);
  EXPECT_EQ(Steps(1, 1), (std::vector<Step>{{9, 2, 3}}));
  // A new load starts again from zeros, so "nothing" gives {0, 0, 0}, not {9, 2, 3}.
  EXPECT_EQ(Load("1\r\n1\r\nnothing\r\n"), 1);
  EXPECT_EQ(Steps(0, 1), (std::vector<Step>{{0, 0, 0}}));
}

TEST_F(PatternLoaderTest, ACountLineWithoutANumberGivesNoSteps) {
  // "none" reads as zero steps, so the next line, "1", is the second pattern's count.
  EXPECT_EQ(Load("2\r\nnone\r\n1\r\n3,0,0\r\n"), 2);
  EXPECT_EQ(patternStepCounts[0], 0);
  EXPECT_EQ(patternStepCounts[1], 1);
  EXPECT_EQ(Steps(1, 1), (std::vector<Step>{{3, 0, 0}}));
}

TEST_F(PatternLoaderTest, FirstLines) {
  struct Case {
    std::string file;
    int result;
  } cases[] = {
      {"", 0}, {"0\r\n", 0}, {"none\r\n", 0}, {"-3\r\n", -3},  // negative: no patterns, yet success
      {"9\r\n", 0},  // more patterns than the table holds: refused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(Load(c.file), c.result);
    // Whatever the first line says, no step count is written, even for -3, which the loader
    // returns as its result.
    for (int n = 0; n < MAX_PATTERNS; n++) EXPECT_EQ(patternStepCounts[n], 0);
  }
}

TEST_F(PatternLoaderTest, TheTablesFullAreTakenAndOneMoreIsRefused) {
  std::string steps30 = "30\r\n";
  // Step j carries j as its first value, so the last step of a full pattern holds 29.
  for (int j = 0; j < 30; j++) steps30 += std::to_string(j) + ",1,1\r\n";
  std::string full = "8\r\n";
  for (int n = 0; n < 8; n++) full += steps30;
  EXPECT_EQ(Load(full), 8);
  EXPECT_EQ(patternStepCounts[7], 30);
  EXPECT_EQ(enemyPatterns[7][29][0], 29);

  // substr(4) drops the "30\r\n" header, keeping 30 step lines, and one more step line makes 31.
  EXPECT_EQ(Load("1\r\n31\r\n" + steps30.substr(4) + "30,1,1\r\n"), 0);
  // The huge count is read as 2147483647, as the refusal below shows, and is refused as more than
  // 30.
  EXPECT_EQ(Load("1\r\n99999999999\r\n"), 0);  // not wrapped into range
}

TEST_F(PatternLoaderTest, AMissingFileIsReported) {
  const std::string before = kit::OnScreenText();
  // Both paths are missing, so the load fails and a message is appended to the on-screen text.
  EXPECT_EQ(LoadEnemyPatterns(dir.Missing().c_str(), dir.Missing().c_str()), 0);
  EXPECT_EQ(kit::OnScreenText(), before + "zako.pat\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x83\x47\x83\x89\x81\x5b");
}

TEST_F(PatternLoaderTest, EveryRefusalSaysWhichLineAndWhy) {
  struct Case {
    std::string file;
    const char* why;
  } cases[] = {
      {"", "line 1: the file is empty, a pattern count was expected"},
      {"0\r\n1\r\n0,0,0\r\n", "line 1: 0 patterns, at least 1 needed"},
      {"none\r\n", "line 1: no pattern count"},
      {"9\r\n", "line 1: 9 patterns, more than 8"},
      {"2\r\n1\r\n0,0,0\r\n31\r\n", "line 4: 31 steps in pattern 2, more than 30"},
      {"1\r\n99999999999\r\n", "line 2: 2147483647 steps in pattern 1, more than 30"},
      {"3\r\n1\r\n0,0,0\r\n", "line 4: the file ends before the step count of pattern 2 of 3"},
      {"1\r\n3\r\n0,0,0\r\n1,1,1", "line 5: the file ends after 2 of the 3 steps of pattern 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Cleared so that a message left by the previous case cannot pass.
    dataFileRefusal[0] = '\0';
    const std::string path = dir.Write("zako01.pat", c.file);
    EXPECT_EQ(LoadEnemyPatterns(path.c_str(), dir.Missing().c_str()), 0);
    EXPECT_EQ(std::string(dataFileRefusal), path + " " + c.why);
  }
}

TEST_F(PatternLoaderTest, LinesEndingInLFAloneComeBackAsOne) {
  // Without CR LF the whole file is one line. Its leading "2" is taken as the count, and no line
  // is left for the steps.
  EXPECT_EQ(Load("2\n1\n1,2,3\n"), 0);  // one line: "2" counts, then the file has ended
}

}  // namespace
