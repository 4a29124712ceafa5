// map_loader_test.cpp - map.dat as bytes in, the map table and the result out.
#include <cstring>
#include <string>
#include <vector>

#include "game/stagemap.h"
#include "kit/internal.h"
#include "tests/support/stage_fixture.h"

namespace {

// The loader ends lines only at CR LF, as LinesEndingInLFAloneAreNotSplit shows, so every built
// file uses this pair.
const std::string CRLF = "\r\n";

// A count line and 15 rows, the last one without its CR LF.
std::string MapFile(const std::string& count, const std::vector<std::string>& rows) {
  // For example, count "3" with rows {"AB", "CD"} gives "3\r\nAB\r\nCD", leaving the final row
  // unterminated.
  std::string bytes = count + CRLF;
  for (std::size_t r = 0; r < rows.size(); r++) bytes += rows[r] + (r + 1 < rows.size() ? CRLF : "");
  return bytes;
}

std::vector<std::string> Rows(const std::string& row, int count = MAP_ROWS) {
  return std::vector<std::string>(static_cast<std::size_t>(count), row);
}

// Takes exactly `columns` bytes of one stageMap row, NULs included, so cells zero-filled by the
// loader show up as '\0' and do not cut the string short.
std::string Cells(int row, int columns) { return std::string(stageMap[row], static_cast<std::size_t>(columns)); }

class MapLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 'x' marks every cell the loader did not write, and -1 shows whether a load touched
    // mapColumns at all.
    std::memset(stageMap, 'x', sizeof stageMap);
    mapColumns = -1;
  }
  // Each call rewrites map.dat in the scratch folder and passes a path that does not exist as the
  // second argument.
  int Load(const std::string& bytes) { return LoadStageMap(dir.Write("map.dat", bytes).c_str(), dir.Missing().c_str()); }
  test_support::ScratchDir dir{"stage"};
};

TEST_F(MapLoaderTest, ReadsTheCountAndFifteenRows) {
  std::vector<std::string> rows = Rows("A.1");
  // The last row differs from the others, so a mix-up between it and the earlier rows cannot pass.
  rows[14] = "Z9.";
  // On success the result is the column count.
  EXPECT_EQ(Load(MapFile("3", rows)), 3);
  EXPECT_EQ(mapColumns, 3);
  EXPECT_EQ(Cells(0, 3), "A.1");
  EXPECT_EQ(Cells(13, 3), "A.1");
  EXPECT_EQ(Cells(14, 3), "Z9.");  // the last row needs no CR LF
}

TEST_F(MapLoaderTest, CountLines) {
  struct Case {
    std::string count;
    int columns;  // also the width of each row written
    int result;
  } cases[] = {
      {"  +4", 4, 4},    // leading blanks and a sign
      {"4 wide", 4, 4},  // text after the digits ignored
      {"1", 1, 1},
      {"312", 312, 312},
      {"313", 313, 0},    // would scroll into the boss marker: refused
      {"1500", 1020, 0},
      {"0", 1, 0},
      {"cols", 1, 0},
      {"-5", 1, 0},       // a negative count: refused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(Load(MapFile(c.count, Rows(std::string(static_cast<std::size_t>(c.columns), 'B')))), c.result);
    // Cells are checked only after a successful load; refused loads may leave any row partly
    // written.
    if (c.result > 0) {
      EXPECT_EQ(Cells(7, c.columns), std::string(static_cast<std::size_t>(c.columns), 'B'));
    }
    // Even a refused count leaves mapColumns between 0 and MAP_PLAYABLE_COLUMNS.
    EXPECT_GE(mapColumns, 0);
    EXPECT_LE(mapColumns, MAP_PLAYABLE_COLUMNS);
  }
}

TEST_F(MapLoaderTest, FilesThatEndTooSoonFailWithoutAMessage) {
  const std::string before = kit::OnScreenText();
  EXPECT_EQ(Load(""), 0);
  EXPECT_EQ(Load(MapFile("3", Rows("AAA", 14))), 0);
  // A failed load does not roll back the rows it already copied into stageMap.
  EXPECT_EQ(Cells(13, 3), "AAA");  // rows read so far stay
  EXPECT_EQ(Load(MapFile("3", Rows("AAA", 14)) + CRLF), 0);  // a CR LF alone begins no 15th row
  // A file that ends too soon sets no on-screen text; only a missing file does.
  EXPECT_EQ(kit::OnScreenText(), before);
}

TEST_F(MapLoaderTest, AMissingFileIsReported) {
  const std::string before = kit::OnScreenText();
  EXPECT_EQ(LoadStageMap(dir.Missing().c_str(), dir.Missing().c_str()), 0);
  EXPECT_EQ(kit::OnScreenText(), before + "map.dat\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x83\x47\x83\x89\x81\x5b");
  // rfind at position 0 is a starts-with test: the refusal begins with the path and the open
  // failure.
  EXPECT_EQ(std::string(dataFileRefusal).rfind(dir.Missing() + " cannot be opened (", 0), 0u) << dataFileRefusal;
  // The parenthesis carries the system's error text.
  EXPECT_NE(std::string(dataFileRefusal).find("No such file"), std::string::npos) << dataFileRefusal;
}

TEST_F(MapLoaderTest, EveryRefusalSaysWhichLineAndWhy) {
  struct Case {
    std::string file;
    const char* why;
  } cases[] = {
      {"", "line 1: the file is empty, a column count was expected"},
      {MapFile("0", Rows("B")), "line 1: 0 columns, at least 1 needed"},
      {MapFile("-5", Rows("B")), "line 1: -5 columns, at least 1 needed"},
      {MapFile("cols", Rows("B")), "line 1: no column count"},
      {MapFile("313", Rows(std::string(313, 'B'))), "line 1: 313 columns, more than 312"},
      {MapFile("1500", Rows(std::string(1020, 'B'))), "line 1: 1500 columns, more than 312"},
      {MapFile("3", {}), "line 2: the file ends after 0 of the 15 rows"},
      {MapFile("3", Rows("AAA", 14)), "line 16: the file ends after 14 of the 15 rows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Cleared so that a message left by the previous case cannot pass.
    dataFileRefusal[0] = '\0';
    const std::string path = dir.Write("map.dat", c.file);
    EXPECT_EQ(LoadStageMap(path.c_str(), dir.Missing().c_str()), 0);
    EXPECT_EQ(std::string(dataFileRefusal), path + " " + c.why);
  }
}

TEST_F(MapLoaderTest, AShortRowsMissingCellsAreEmpty) {
  std::vector<std::string> rows = Rows("ABCDE");
  rows[0] = "AB";
  EXPECT_EQ(Load(MapFile("5", rows)), 5);
  // The cells past a short row's end are filled with zeros, not left as 'x'.
  EXPECT_EQ(Cells(0, 5), std::string("AB\0\0\0", 5));
  EXPECT_EQ(Cells(1, 5), "ABCDE");
}

TEST_F(MapLoaderTest, ALongRowPutsTheLaterRowsOutOfStep) {
  std::vector<std::string> rows = Rows("ABC");
  rows[0] = "ABCDEF";
  EXPECT_EQ(Load(MapFile("3", rows)), 3);
  // Each read takes at most columns + 2 bytes. Here the next read takes only "F" and its CR LF, so
  // each later row lands one row down and the file's last row is never read.
  EXPECT_EQ(Cells(0, 3), "ABC");   // the read took "ABCDE"
  EXPECT_EQ(Cells(1, 3), std::string("F\0\0", 3));
  EXPECT_EQ(Cells(2, 3), "ABC");
}

TEST_F(MapLoaderTest, LinesEndingInLFAloneAreNotSplit) {
  std::string bytes = "3\n";
  for (int r = 0; r < MAP_ROWS; r++) bytes += "ABC\n";
  EXPECT_EQ(Load(bytes), 0);  // every read takes 5 bytes, and the file runs out first
  // The first read begins at the LF after "3". At 5 bytes per read, 15 reads need 75 bytes, but
  // the whole file holds 62.
  EXPECT_EQ(Cells(0, 3), "\nAB");
}

}  // namespace
