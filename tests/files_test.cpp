// files_test.cpp - the line reader's rules, path resolution and the file table.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kit/internal.h"
#include "kit/kit.h"
#include "kit/testing.h"
#include "tests/support/headless_kit.h"
#include "tests/support/scratch.h"

namespace {

using test_support::ScratchDir;

// One ReadFileLine call as the tests compare it: the returned length and exactly that many bytes
// of the buffer. The defaulted == lets EXPECT_EQ compare whole vectors of them.
struct Line {
  int result;
  std::string text;  // the buffer up to the result's length
  bool operator==(const Line&) const = default;
};

// GoogleTest finds this overload to print a Line on failure. Bytes outside printable ASCII are
// shown as backslash-x hex, so CR, LF, NUL and lead bytes stay visible.
void PrintTo(const Line& line, std::ostream* os) {
  *os << "{" << line.result << ", \"";
  for (unsigned char c : line.text) {
    if (c >= 0x20 && c < 0x7F)
      *os << c;
    else
      *os << "\\x" << std::hex << int(c) << std::dec;
  }
  *os << "\"}";
}

struct LineCase {
  const char* name;
  std::string bytes;
  // This is the buffer size handed to ReadFileLine: at most size - 1 bytes plus the terminating
  // NUL fit.
  int size;
  std::vector<Line> lines;  // every call's result until -1 (not listed)
};

using namespace std::string_literals;

// With size 10 a call takes up to 9 bytes, so "abcdefghijkl" gives "abcdefghi" then "jkl". In the
// NUL case the 9 bytes "ab", NUL, "cd", CR, LF, "ef" are taken whole; the NUL ends the line at 2
// and the rest is dropped, so the next line starts at "gh".
TEST(LineReader, RulesTable) {
  // A CR ends a line only when an LF follows it inside the same take, so a cut between them
  // returns the CR and starts the next line with the LF. A lead byte that would be the ninth byte
  // is held back with its partner for the next call, and a byte after a lead byte never counts as
  // a line end.
  const LineCase cases[] = {
      {"crlf ends lines", "ab\r\ncd\r\n", 10, {{2, "ab"}, {2, "cd"}}},
      {"lone cr is a byte", "a\rb\r\n", 10, {{3, "a\rb"}}},
      {"lone lf is a byte", "a\nb\r\n", 10, {{3, "a\nb"}}},
      {"nul skips the rest taken", "ab\0cd\r\nefgh\r\n"s, 10, {{2, "ab"}, {2, "gh"}}},
      {"lead byte last taken waits", "12345678\x82\xa0\r\n", 10, {{8, "12345678"}, {2, "\x82\xa0"}}},
      {"lead byte hides a cr", "\x82\r\nx\r\n", 10, {{4, "\x82\r\nx"}}},
      {"long line is cut", "abcdefghijkl\r\n", 10, {{9, "abcdefghi"}, {3, "jkl"}}},
      {"pair split by the cut", "abcdefgh\r\nxy", 10, {{9, "abcdefgh\r"}, {3, "\nxy"}}},
      {"last line without crlf", "ab\r\ncd", 10, {{2, "ab"}, {2, "cd"}}},
      {"empty lines", "\r\n\r\nx", 10, {{0, ""}, {0, ""}, {1, "x"}}},
      {"empty file", "", 10, {}},
      {"lone lead byte at the end", "ab\x82", 10, {{2, "ab"}, {1, "\x82"}}},
      {"two-byte buffer", "ab\r\n", 2, {{1, "a"}, {1, "b"}, {1, "\r"}, {1, "\n"}}},
      {"one-byte buffer reads nothing", "ab", 1, {}},
  };
  // Size 2 gives one byte per call, so CR and LF never fit together and come back as separate
  // lines. Size 1 leaves room only for the NUL, and the first call already returns -1.
  ScratchDir dir{"files"};
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write("lines.dat", c.bytes);
    const int file = OpenReadFile(path.c_str());
    ASSERT_NE(file, 0);
    std::vector<Line> got;
    char buffer[64];
    // Twenty calls bound the loop, so a reader that never reports the end fails the comparison
    // instead of hanging.
    for (int call = 0; call < 20; ++call) {
      // Filling with '#' before each call exposes a write past buffer[size - 1] and any change
      // made by the call that returns -1.
      std::memset(buffer, '#', sizeof buffer);
      const int n = ReadFileLine(buffer, c.size, file);
      if (n < 0) {
        EXPECT_EQ(n, -1);
        EXPECT_EQ(buffer[0], '#') << "the buffer changed at the end";
        break;
      }
      // A length below size leaves buffer[n] free for the NUL. ASSERT stops the case before
      // buffer[n] could be read outside the 64 bytes.
      ASSERT_LT(n, c.size);
      EXPECT_EQ(buffer[n], '\0');
      EXPECT_EQ(buffer[c.size], '#') << "wrote past the buffer";
      got.push_back({n, std::string(buffer, static_cast<std::size_t>(n))});
    }
    EXPECT_EQ(got, c.lines);
    // After the -1, another call must still return -1 rather than read from the start again.
    EXPECT_EQ(ReadFileLine(buffer, c.size, file), -1) << "end stays the end";
    CloseReadFile(file);
  }
}

TEST(LineReader, BackslashPathsAndBadHandles) {
  ScratchDir dir{"files"};
  ASSERT_EQ(mkdir((dir.Path().string() + "/C_MEDIA").c_str(), 0755), 0);
  dir.Write("C_MEDIA/map.dat", "row\r\n");
  // ResolvePath turns the backslash into a slash here, and the open below takes a full path
  // written with backslashes.
  EXPECT_EQ(kit::ResolvePath("C_MEDIA\\map.dat"), "C_MEDIA/map.dat");

  const int file = OpenReadFile((dir.Path().string() + "\\C_MEDIA\\map.dat").c_str());
  ASSERT_NE(file, 0);
  char buffer[16];
  EXPECT_EQ(ReadFileLine(buffer, sizeof buffer, file), 3);
  EXPECT_STREQ(buffer, "row");
  CloseReadFile(file);
  EXPECT_EQ(ReadFileLine(buffer, sizeof buffer, file), -1) << "a closed handle";

  // The name differs only in case and must not open, so the lookup does not fold case.
  EXPECT_EQ(OpenReadFile((dir.Path().string() + "\\C_MEDIA\\MAP.dat").c_str()), 0) << "case is kept";
  EXPECT_EQ(OpenReadFile(dir.Path().string().c_str()), 0) << "a directory";
  EXPECT_EQ(OpenReadFile(nullptr), 0);
  // None of these values names an open file: each read returns -1 and each close returns 0.
  for (int bad : {0, -1, 17, 1000}) {
    EXPECT_EQ(ReadFileLine(buffer, sizeof buffer, bad), -1);
    EXPECT_EQ(CloseReadFile(bad), 0);
  }
}

// A FIFO would block an open until a writer came, and a device never ends: both are refused before
// a byte is read. A symlink to a regular file is still a file.
TEST(LineReader, OnlyRegularFilesOpenAndNothingWaits) {
  ScratchDir dir{"files"};
  const std::string fifo = dir.File("fifo.dat");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string real = dir.Write("real.dat", "row\r\n");
  const std::string link = dir.File("link.dat");
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  // alarm(120) ends the process with SIGALRM if an open blocks, and alarm(0) cancels it once the
  // refusals are done.
  alarm(120);  // a hang ends the test run instead of waiting for ever
  std::vector<std::uint8_t> bytes;
  // The FIFO, the directory and /dev/zero must each be refused by both the line reader and
  // ReadWholeFile.
  for (const std::string& refused : {fifo, dir.Path().string(), std::string("/dev/zero")}) {
    EXPECT_EQ(OpenReadFile(refused.c_str()), 0) << refused;
    EXPECT_FALSE(kit::ReadWholeFile(refused.c_str(), bytes, 1 << 20)) << refused;
  }
  alarm(0);
  const int file = OpenReadFile(link.c_str());
  ASSERT_NE(file, 0);
  char buffer[16];
  EXPECT_EQ(ReadFileLine(buffer, sizeof buffer, file), 3) << "reads block again after the open";
  CloseReadFile(file);
  EXPECT_TRUE(kit::ReadWholeFile(link.c_str(), bytes, 1 << 20));
  EXPECT_EQ(bytes.size(), 5u);
}

TEST(LineReader, TableOfOpenFilesIsBounded) {
  ScratchDir dir{"files"};
  const std::string path = dir.Write("a.dat", "x");
  std::vector<int> handles;
  // Sixteen opens of one file all succeed and the seventeenth returns 0. Closing handles[3] frees
  // one slot, which the next open takes.
  for (int i = 0; i < 16; ++i) {
    handles.push_back(OpenReadFile(path.c_str()));
    ASSERT_NE(handles.back(), 0);
  }
  EXPECT_EQ(OpenReadFile(path.c_str()), 0);
  CloseReadFile(handles[3]);
  const int again = OpenReadFile(path.c_str());
  EXPECT_NE(again, 0);
  CloseReadFile(again);
  for (int h : handles) CloseReadFile(h);
}

TEST(LineReader, EndKitClosesFilesLeftOpen) {
  ScratchDir dir{"files"};
  const std::string path = dir.Write("a.dat", "x\r\n");
  std::vector<int> handles;
  {
    // HeadlessKit ends the kit when it leaves scope, and EndKit must close all 16 handles. Reads
    // on them then return -1, and 16 fresh opens succeed, which they could not if the table were
    // still full.
    const test_support::HeadlessKit kit;
    ASSERT_TRUE(kit.Started());
    for (int i = 0; i < 16; ++i) handles.push_back(OpenReadFile(path.c_str()));
    ASSERT_EQ(std::count(handles.begin(), handles.end(), 0), 0);
  }  // EndKit
  char buffer[16];
  for (int h : handles) EXPECT_EQ(ReadFileLine(buffer, sizeof buffer, h), -1) << "handle " << h;
  for (int i = 0; i < 16; ++i) {
    handles[i] = OpenReadFile(path.c_str());
    EXPECT_NE(handles[i], 0) << "the table still full after EndKit";
  }
  for (int h : handles) CloseReadFile(h);
}

TEST(WholeFile, ReadsAndRefusesOversize) {
  ScratchDir dir{"files"};
  const std::string path = dir.Write("b.bin", "\x01\x02\x03"s);
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(kit::ReadWholeFile(path.c_str(), bytes));
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3}));
  // The limit is inclusive: 3 bytes against a limit of 2 is refused and leaves bytes empty, while
  // against a limit of 3 it is read.
  EXPECT_FALSE(kit::ReadWholeFile(path.c_str(), bytes, 2));
  EXPECT_TRUE(bytes.empty());
  EXPECT_TRUE(kit::ReadWholeFile(path.c_str(), bytes, 3)) << "exactly at the limit";
  EXPECT_EQ(bytes.size(), 3u);
  EXPECT_FALSE(kit::ReadWholeFile((dir.Path().string() + "/missing").c_str(), bytes));
}

// A file whose size the system does not know (it says 0) is still read to its end, past the first
// guess at its size, and still refused beyond the limit.
TEST(WholeFile, ReadsAFileOfUnknownSizeToItsEnd) {
  // stat reports size 0 for this file, yet the read must go past 64 KB and end on a newline, so it
  // is read to its end. A limit of 1000 still refuses it and empties bytes.
  const char* path = "/proc/self/smaps";  // well over 64 KB in this binary, with its many libraries
  struct stat st;
  ASSERT_EQ(stat(path, &st), 0);
  ASSERT_EQ(st.st_size, 0);
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(kit::ReadWholeFile(path, bytes));
  EXPECT_GT(bytes.size(), 65536u);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.back(), '\n') << "cut short at " << bytes.size() << " bytes";
  EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("VmFlags"), std::string::npos);
  EXPECT_FALSE(kit::ReadWholeFile(path, bytes, 1000));
  EXPECT_TRUE(bytes.empty());
}

}  // namespace
