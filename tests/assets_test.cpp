// assets_test.cpp - the committed C_MEDIA is what the generator makes, in the formats and layouts
// the game reads; the stage can be flown from its first column to its last, its enemies keep to
// open space, its pictures show no dark rims and its sounds mix without clipping.
#include <gtest/gtest.h>
#include <mpg123.h>

#include <map>

#include "game/enemies.h"
#include "game/stagemap.h"
#include "tests/support/game_fixture.h"
#include "tests/support/files.h"
#include "tests/support/headless_kit.h"
#include "tests/support/process.h"
#include "kit/sound_internal.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

const fs::path kMedia = test_support::SourceMedia();

std::string ReadAll(const fs::path& p) { return test_support::ReadFile(p); }

uint32_t U16(const std::string& s, size_t at) { return uint8_t(s[at]) | uint32_t(uint8_t(s[at + 1])) << 8; }
uint32_t U32(const std::string& s, size_t at) { return U16(s, at) | U16(s, at + 2) << 16; }

// ---- pictures -------------------------------------------------------------------------------------

struct Bmp {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;  // top row first
  bool Black(int x, int y) const {
    const uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
    return !p[0] && !p[1] && !p[2];
  }
  int Painted(int x0, int y0, int w0, int h0) const {
    int n = 0;
    for (int y = y0; y < y0 + h0; ++y)
      for (int x = x0; x < x0 + w0; ++x) n += !Black(x, y);
    return n;
  }
};

// Reads an uncompressed 24-bit bottom-up BMP; fails the test on anything else.
Bmp ReadBmp(const std::string& name) {
  std::string s = ReadAll(kMedia / name);
  Bmp b;
  EXPECT_GE(s.size(), 54u) << name;
  if (s.size() < 54) return b;
  EXPECT_EQ(s.substr(0, 2), "BM") << name;
  EXPECT_EQ(U32(s, 14), 40u) << name;
  EXPECT_EQ(U16(s, 28), 24u) << name << ": 24 bits per pixel";
  EXPECT_EQ(U32(s, 30), 0u) << name << ": uncompressed";
  b.w = int(U32(s, 18)), b.h = int(U32(s, 22));
  size_t stride = (size_t(b.w) * 3 + 3) & ~size_t(3), off = U32(s, 10);
  EXPECT_EQ(s.size(), off + stride * size_t(b.h)) << name;
  if (s.size() != off + stride * size_t(b.h)) return Bmp{};
  b.rgb.resize(size_t(b.w) * b.h * 3);
  for (int y = 0; y < b.h; ++y)
    for (int x = 0; x < b.w; ++x)
      for (int k = 0; k < 3; ++k)
        b.rgb[(size_t(y) * b.w + x) * 3 + k] = uint8_t(s[off + size_t(b.h - 1 - y) * stride + size_t(x) * 3 + 2 - k]);
  return b;
}

TEST(Assets, PicturesHaveTheSizesAndFramesTheGameCuts) {
  struct Sheet {
    const char* name;
    int w, h, frameW, frameH;
  };
  const Sheet sheets[] = {
      {"C_JIKI_R.bmp", 192, 64, 64, 64}, {"DARK_MIS.bmp", 64, 32, 64, 32},   {"bakuen.bmp", 128, 32, 32, 32},
      {"bakuenj.bmp", 192, 48, 48, 48},  {"ZAKO_ABCD.bmp", 512, 64, 64, 64}, {"tekitama.bmp", 24, 12, 12, 12},
      {"map01.bmp", 256, 128, 32, 32},
  };
  for (const Sheet& s : sheets) {
    Bmp b = ReadBmp(s.name);
    ASSERT_EQ(b.w, s.w) << s.name;
    ASSERT_EQ(b.h, s.h) << s.name;
    // every frame shows something, on a transparent (black) surround
    for (int y = 0; y < s.h; y += s.frameH)
      for (int x = 0; x < s.w; x += s.frameW)
        EXPECT_GT(b.Painted(x, y, s.frameW, s.frameH), s.frameW * s.frameH / 20) << s.name << " frame at " << x;
  }
  // the ship's hit pixel is its cockpit, in every frame
  Bmp ship = ReadBmp("C_JIKI_R.bmp");
  for (int f = 0; f < 3; ++f) EXPECT_FALSE(ship.Black(64 * f + 31, 31)) << "frame " << f;

  // the boss body and part, and nothing else in the sheet
  Bmp pen = ReadBmp("PEN.bmp");
  ASSERT_EQ(pen.w, 120);
  ASSERT_EQ(pen.h, 96);
  EXPECT_GT(pen.Painted(0, 0, 96, 96), 96 * 96 / 2);
  EXPECT_GT(pen.Painted(96, 0, 24, 24), 24 * 24 / 3);
  EXPECT_EQ(pen.Painted(96, 24, 24, 72), 0);

  // the title is drawn opaque at y = 60 and must leave the prompt's line (y = 300 to 332) dark
  Bmp title = ReadBmp("TITLE.bmp");
  EXPECT_EQ(title.w, 640);
  EXPECT_LE(title.h, 240);
  EXPECT_GT(title.Painted(0, 0, title.w, title.h), title.w * title.h / 10);

  // the background is a 640 x 480 baseline JPEG
  std::string jpg = ReadAll(kMedia / "back01.jpg");
  ASSERT_GT(jpg.size(), 1000u);
  EXPECT_EQ(uint8_t(jpg[0]), 0xFF);
  EXPECT_EQ(uint8_t(jpg[1]), 0xD8);
  size_t sof = jpg.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  EXPECT_EQ((uint8_t(jpg[sof + 5]) << 8) | uint8_t(jpg[sof + 6]), 480);
  EXPECT_EQ((uint8_t(jpg[sof + 7]) << 8) | uint8_t(jpg[sof + 8]), 640);
}

// ---- sounds -------------------------------------------------------------------------------------

struct Pcm {
  int channels = 0;
  long rate = 0;
  std::vector<int16_t> samples;
  double Seconds() const { return channels ? double(samples.size()) / channels / double(rate) : 0; }
  int Peak() const {
    int p = 0;
    for (int16_t v : samples) p = std::max(p, std::abs(int(v)));
    return p;
  }
  // The loudest tenth of a second, as RMS: how loud an effect sounds at its height.
  double LoudestRms() const {
    size_t win = size_t(rate / 10) * size_t(channels);
    double sum = 0, top = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
      sum += double(samples[i]) * samples[i];
      if (i >= win) sum -= double(samples[i - win]) * samples[i - win];
      top = std::max(top, sum);
    }
    return std::sqrt(top / double(std::min(win, samples.size()))) / 32768.0;
  }
  double Rms() const {
    double sum = 0;
    for (int16_t v : samples) sum += double(v) * v;
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size())) / 32768.0;
  }
};

Pcm ReadWav(const std::string& name) {
  std::string s = ReadAll(kMedia / name);
  Pcm p;
  EXPECT_GE(s.size(), 44u) << name;
  if (s.size() < 44) return p;
  EXPECT_EQ(s.substr(0, 4), "RIFF") << name;
  EXPECT_EQ(s.substr(8, 8), "WAVEfmt ") << name;
  EXPECT_EQ(U16(s, 20), 1u) << name << ": PCM";
  EXPECT_EQ(U16(s, 34), 16u) << name << ": 16-bit";
  EXPECT_EQ(s.substr(36, 4), "data") << name;
  p.channels = int(U16(s, 22)), p.rate = long(U32(s, 24));
  size_t bytes = U32(s, 40);
  EXPECT_EQ(bytes + 44, s.size()) << name;
  for (size_t i = 44; i + 1 < s.size() && i < 44 + bytes; i += 2) p.samples.push_back(int16_t(U16(s, i)));
  return p;
}

// Decodes an MP3 the way the kit does (mpg123, gapless), to 16-bit samples.
Pcm DecodeMp3(const std::string& name) {
  Pcm p;
  mpg123_init();
  int err = 0;
  mpg123_handle* h = mpg123_new(nullptr, &err);
  EXPECT_NE(h, nullptr);
  if (!h) return p;
  mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);  // the library's own defaults, gapless among them
  std::string path = (kMedia / name).string();
  EXPECT_EQ(mpg123_open(h, path.c_str()), MPG123_OK) << name;
  int enc = 0;
  mpg123_getformat(h, &p.rate, &p.channels, &enc);
  mpg123_format_none(h);
  mpg123_format(h, p.rate, p.channels, MPG123_ENC_SIGNED_16);
  std::vector<unsigned char> buf(1 << 16);
  size_t got = 0;
  for (;;) {
    int r = mpg123_read(h, buf.data(), buf.size(), &got);
    const int16_t* v = reinterpret_cast<const int16_t*>(buf.data());
    p.samples.insert(p.samples.end(), v, v + got / 2);
    if (r != MPG123_OK) break;
  }
  mpg123_close(h);
  mpg123_delete(h);
  return p;
}

TEST(Assets, EffectsAreShortCleanAndBalancedAgainstTheMusic) {
  const char* effects[] = {"power33.wav", "don18_c.wav", "hit_p07.wav", "bom35.wav", "shoot22.wav", "gun11_r.wav"};
  Pcm music = DecodeMp3("d06.mp3");
  for (const char* name : effects) {
    Pcm p = ReadWav(name);
    const bool gameOver = std::strcmp(name, "bom35.wav") == 0;
    EXPECT_EQ(p.rate, 44100) << name;
    EXPECT_TRUE(p.channels == 1 || p.channels == 2) << name;
    EXPECT_GT(p.Seconds(), gameOver ? 5.0 : 0.1) << name;
    EXPECT_LT(p.Seconds(), gameOver ? 6.0 : 3.0) << name;
    EXPECT_LT(p.Peak(), 32000) << name << ": clipped";
    // at its height louder than the music, but by no more than 12 dB
    EXPECT_GT(p.LoudestRms(), music.Rms()) << name;
    EXPECT_LT(p.LoudestRms(), music.Rms() * 4) << name;
  }
  // The game-over sound carries the five seconds before the title returns, dying away: still heard
  // in its fifth second, and fading to silence by its end.
  Pcm over = ReadWav("bom35.wav");
  auto rmsFrom = [&](double from, double seconds) {
    Pcm part = over;
    size_t a = size_t(from * 44100) * size_t(over.channels), n = size_t(seconds * 44100) * size_t(over.channels);
    part.samples.assign(over.samples.begin() + long(a), over.samples.begin() + long(std::min(a + n, over.samples.size())));
    return part.Rms();
  };
  EXPECT_GT(rmsFrom(4.0, 0.5), over.LoudestRms() / 30) << "silent before the title returns";
  EXPECT_LT(rmsFrom(4.0, 0.5), rmsFrom(2.0, 0.5));
  EXPECT_LT(rmsFrom(over.Seconds() - 0.1, 0.1), over.LoudestRms() / 100) << "cut off, not dying away";
}

TEST(Assets, MusicLoopsDecodeToWholeBarsOfTheirLength) {
  struct Tune {
    const char* name;
    size_t frames;  // one loop: whole bars at the tune's tempo
  };
  const Tune tunes[] = {{"d02.mp3", 16u * 16 * 6125}, {"d06.mp3", 32u * 16 * 4410}};
  for (const Tune& t : tunes) {
    Pcm p = DecodeMp3(t.name);
    ASSERT_EQ(p.channels, 2) << t.name;
    EXPECT_EQ(p.rate, 44100) << t.name;
    // gapless decoding gives back exactly the loop, so it repeats without a gap
    EXPECT_EQ(p.samples.size() / 2, t.frames) << t.name;
    EXPECT_GE(p.Seconds(), 30.0) << t.name;
    EXPECT_LE(p.Seconds(), 90.0) << t.name;
    EXPECT_LT(p.Peak(), 32000) << t.name << ": clipped";
    EXPECT_GT(p.Rms(), 0.03) << t.name << ": too quiet";
    // no click where the loop starts again: the step from the last sample to the first is no
    // bigger than the steps between neighbouring samples within the tune
    std::vector<int> steps;
    for (size_t i = 2; i < p.samples.size(); ++i) steps.push_back(std::abs(p.samples[i] - p.samples[i - 2]));
    std::nth_element(steps.begin(), steps.begin() + long(steps.size() * 999 / 1000), steps.end());
    int usual = steps[steps.size() * 999 / 1000];
    size_t n = p.samples.size();
    for (size_t ch = 0; ch < 2; ++ch)
      EXPECT_LE(std::abs(p.samples[ch] - p.samples[n - 2 + ch]), usual) << t.name << " channel " << ch;
  }
}

// ---- the stage map ----------------------------------------------------------------------------

struct StageMap {
  int columns = 0;
  std::vector<std::string> rows;
  bool Solid(int row, int col) const {
    if (row < 0 || row >= 15 || col < 0 || col >= columns) return false;
    char c = rows[size_t(row)][size_t(col)];
    return c >= 'A' && c <= 'Z';
  }
};

// Splits at CR LF; a lone CR or LF is part of its line, as the game's reader has it.
std::vector<std::string> CrLfLines(const std::string& s, bool* allEndInCrLf) {
  std::vector<std::string> lines;
  size_t at = 0;
  *allEndInCrLf = true;
  while (at < s.size()) {
    size_t end = s.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(s.substr(at));
      *allEndInCrLf = false;
      break;
    }
    lines.push_back(s.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

StageMap ReadMap() {
  bool crlf = false;
  std::vector<std::string> lines = CrLfLines(ReadAll(kMedia / "map.dat"), &crlf);
  EXPECT_TRUE(crlf);
  EXPECT_EQ(lines.size(), 16u);
  StageMap m;
  if (lines.size() != 16) return m;
  EXPECT_LE(lines[0].size(), 7u);
  m.columns = std::atoi(lines[0].c_str());
  m.rows.assign(lines.begin() + 1, lines.end());
  return m;
}

TEST(Stage, MapRowsHoldExactlyTheColumnsTheFirstLineGives) {
  StageMap m = ReadMap();
  ASSERT_GE(m.columns, 250);
  ASSERT_LE(m.columns, 312);  // beyond 312 the boss marker could meet a scroll position of the map
  int enemies[5] = {};
  for (const std::string& row : m.rows) {
    ASSERT_EQ(int(row.size()), m.columns);
    for (char c : row) {
      EXPECT_TRUE(c == '.' || (c >= 'A' && c <= 'Z') || (c >= '1' && c <= '4')) << "cell " << int(c);
      if (c >= '1' && c <= '4') ++enemies[c - '0'];
    }
  }
  for (int k = 1; k <= 4; ++k) EXPECT_GE(enemies[k], 3) << "enemies of kind " << k;
  // 70 to 90 seconds of scrolling at 2 pixels a frame, 60 frames a second
  double seconds = (m.columns * 32 + 640) / 120.0;
  EXPECT_GE(seconds, 70.0);
  EXPECT_LE(seconds, 90.0);
}

// Every way the ship can fly, frame by frame, as the play scene moves it: the map scrolls 2 pixels,
// the ship moves up to 4 pixels on each axis and is clamped to the screen, then its hit pixel and
// the pixel diagonally below-right of it are tested against the map.
TEST(Stage, ShipCanFlyFromTheFirstColumnToTheLast) {
  StageMap m = ReadMap();
  ASSERT_GT(m.columns, 0);
  constexpr int kXs = 608 / 4 + 1, kYs = 448 / 4 + 1;
  using Column = std::bitset<kYs>;  // bit i: the ship's y = 4i is reachable
  // safe[p][c]: the y values at which test point p (0: y + 31, 1: y + 32) is clear in column c
  auto safeIn = [&](int point, int col) {
    Column s;
    for (int i = 0; i < kYs; ++i) s[size_t(i)] = !m.Solid((4 * i + 31 + point) / 32, col);
    return s;
  };
  std::vector<Column> safe[2];
  for (int p = 0; p < 2; ++p)
    for (int c = 0; c < m.columns; ++c) safe[p].push_back(safeIn(p, c));
  auto columnOf = [](int mapX) { return mapX / 32; };  // truncation toward zero, as the game does it
  auto clear = [&](int p, int mapX) {
    int c = columnOf(mapX);
    return c < 0 || c >= m.columns ? Column().set() : safe[p][size_t(c)];
  };

  std::vector<Column> now(kXs), next(kXs);
  now[0][200 / 4] = true;  // the ship's start: (0, 200)
  int frames = 0, leftmost = m.columns;
  for (int scroll = -640 + 2; scroll < m.columns * 32; scroll += 2, ++frames) {
    for (Column& c : next) c.reset();
    for (int xi = 0; xi < kXs; ++xi) {
      if (now[size_t(xi)].none()) continue;
      Column ys = now[size_t(xi)] | (now[size_t(xi)] << 1) | (now[size_t(xi)] >> 1);
      for (int d = -1; d <= 1; ++d) next[size_t(std::clamp(xi + d, 0, kXs - 1))] |= ys;
    }
    bool alive = false;
    for (int xi = 0; xi < kXs; ++xi) {
      next[size_t(xi)] &= clear(0, scroll + 4 * xi + 31) & clear(1, scroll + 4 * xi + 32);
      alive = alive || next[size_t(xi)].any();
    }
    now.swap(next);
    if (!alive) {
      leftmost = columnOf(scroll + 31);
      break;
    }
  }
  EXPECT_EQ(leftmost, m.columns) << "no way through: the ship is caught by column " << leftmost << " after " << frames
                                 << " frames";
}

// ---- the enemy patterns ---------------------------------------------------------------------------

struct Step {
  int frames, x, y;
};

std::vector<std::vector<Step>> ReadPatterns() {
  bool crlf = false;
  std::vector<std::string> lines = CrLfLines(ReadAll(kMedia / "zako01.pat"), &crlf);
  EXPECT_TRUE(crlf);
  for (const std::string& l : lines) EXPECT_LE(l.size(), 97u) << l;
  std::vector<std::vector<Step>> patterns;
  size_t at = 0;
  auto next = [&]() { return at < lines.size() ? lines[at++] : std::string(); };
  long count = std::atol(next().c_str());
  for (long n = 0; n < count; ++n) {
    long steps = std::atol(next().c_str());
    std::vector<Step> p;
    for (long j = 0; j < steps; ++j) {
      Step s{};
      std::string l = next();
      EXPECT_EQ(std::sscanf(l.c_str(), "%d,%d,%d", &s.frames, &s.x, &s.y), 3) << l;
      p.push_back(s);
    }
    patterns.push_back(p);
  }
  EXPECT_EQ(at, lines.size()) << "lines after the last pattern";
  return patterns;
}

TEST(Patterns, EightPatternsOfKnownStepsThatCrossTheScreen) {
  std::vector<std::vector<Step>> patterns = ReadPatterns();
  ASSERT_EQ(patterns.size(), 8u);
  bool straight = false, diagonal = false, stop = false, homing = false;
  for (const auto& p : patterns) {
    ASSERT_GE(p.size(), 1u);
    ASSERT_LE(p.size(), 30u);
    for (const Step& s : p) {
      bool home = s.x >= 20;
      EXPECT_TRUE(home ? s.x < 2000 : std::abs(s.x) <= 19) << s.x;
      EXPECT_LE(std::abs(s.y), 19);
      homing = homing || home;
      straight = straight || (!home && s.x != 0 && s.y == 0);
      diagonal = diagonal || (!home && s.x != 0 && s.y != 0);
      stop = stop || (s.x == 0 && s.y == 0);
    }
  }
  EXPECT_TRUE(straight && diagonal && stop && homing);

  // The four kinds on the map enter at the right edge and leave the screen in reasonable time,
  // whatever the ship does: here it sits at the left, mid-height. Speed code n is n pixels a frame.
  for (size_t k = 0; k < 4; ++k) {
    const auto& p = patterns[k];
    float x = 640, y = 224;
    size_t step = 0;
    int timer = p[0].frames, frame = 0;
    for (; frame < 60 * 30 && x >= -32 && x <= 650 && y >= -32 && y <= 480; ++frame) {
      const Step& s = p[step];
      if (s.x >= 20) {
        float dx = 0 - x, dy = 200 - y, d = std::sqrt(dx * dx + dy * dy);
        if (d > 0) x += dx / d * float(s.x / 100), y += dy / d * float(s.x / 100);
      } else {
        x += float(s.x), y += float(s.y);
      }
      if (timer > 0) {
        --timer;
      } else {
        step = step + 1 < p.size() ? step + 1 : 0;
        timer = p[step].frames;
      }
    }
    EXPECT_LT(frame, 60 * 30) << "pattern " << k << " never leaves the screen";
    EXPECT_GT(frame, 60) << "pattern " << k << " is gone before it can be seen";
  }
}

// ---- the whole stage, played by the game's own code ----------------------------------------------

// The stage as the play scene runs it, with the real files: the map drawn and scrolled 2 pixels a
// frame, enemies sent in and moved, the speeds of a 60 Hz display, the ship held at its start.
class StageReplay : public KitGameTest {
 protected:
  void SetUp() override {
    KitGameTest::SetUp();
    ASSERT_GT(LoadStageMap((kMedia / "map.dat").c_str(), (kMedia / "map01.bmp").c_str()), 0);
    ASSERT_EQ(LoadEnemyPatterns((kMedia / "zako01.pat").c_str(), (kMedia / "ZAKO_ABCD.bmp").c_str()), 8);
    FillSpeedTable(500.0f);  // 30 presents at 60 Hz
    InitPlayer();
    InitScroll();
    InitEnemyTables();
  }
  static bool SolidCell(int row, int col) {
    return row >= 0 && row < MAP_ROWS && col >= 0 && col < mapColumns && stageMap[row][col] >= 'A' &&
           stageMap[row][col] <= 'Z';
  }
  // Whether the enemy's whole 64 x 64 box, drawn with the map at `scroll`, covers a solid cell.
  static bool InRock(const Entity& e, int scroll) {
    auto cell = [](int px) { return px < 0 ? -1 - (-1 - px) / 32 : px / 32; };
    const int left = scroll + int(e.x), top = int(e.y);
    for (int r = cell(top); r <= cell(top + e.hitHeight - 1); ++r)
      for (int c = cell(left); c <= cell(left + e.hitWidth - 1); ++c)
        if (SolidCell(r, c)) return true;
    return false;
  }
};

// No enemy overlaps a solid cell with any part of its box in any frame it is in play: not the
// darts, weavers and gunships, whose paths are fixed, and not the hunters, while the ship they
// chase holds its start. And scenery or enemies fill the screen up to the boss: at most 2 s of
// empty black anywhere, the run-in to the boss included.
TEST_F(StageReplay, EnemiesKeepToOpenSpaceAndTheScreenIsNeverLongEmpty) {
  int frames = 0, blank = 0, longestBlank = 0, enemiesSeen = 0;
  std::string faults;
  int faultCount = 0;
  auto check = [&](int scroll, const char* when) {
    for (int i = 0; i < ENEMY_SLOTS; ++i) {
      const Entity& e = enemies[i];
      if (e.life <= 0 || !InRock(e, scroll)) continue;
      if (++faultCount <= 10)
        faults += "frame " + std::to_string(frames) + " " + when + ": enemy of kind " + std::to_string(e.aux1 + 1) +
                  " at (" + std::to_string(int(e.x)) + ", " + std::to_string(int(e.y)) + "), map x " +
                  std::to_string(scroll + int(e.x)) + "\n";
    }
  };
  for (; scrollX < mapColumns * 32; ++frames) {
    const int drawn = scrollX;
    bool live[ENEMY_SLOTS];
    for (int i = 0; i < ENEMY_SLOTS; ++i) live[i] = enemies[i].life > 0;
    DrawStageMap();
    for (int i = 0; i < ENEMY_SLOTS; ++i) enemiesSeen += enemies[i].life > 0 && !live[i];
    check(drawn, "drawn");  // where UpdateEnemies draws it, over the map as drawn
    // the frame's picture: any tile or enemy on the screen
    bool empty = true;
    for (int c = drawn < 0 ? -1 - (-1 - drawn) / 32 : drawn / 32; c * 32 < drawn + 640; ++c)
      for (int r = 0; r < MAP_ROWS; ++r) empty = empty && !SolidCell(r, c);
    for (const Entity& e : enemies)
      empty = empty && !(e.life > 0 && e.x > -64 && e.x < 640 && e.y > -64 && e.y < 480);
    blank = empty ? blank + 1 : 0;
    longestBlank = std::max(longestBlank, blank);
    UpdateEnemies();
    check(scrollX, "moved");  // where the collision test finds it
  }
  EXPECT_EQ(faultCount, 0) << faults;
  EXPECT_GT(enemiesSeen, 60) << "every marker sent in";
  EXPECT_LE(blank, 120) << "frames of empty black before the boss";
  EXPECT_LE(longestBlank, 120);
  EXPECT_EQ(frames, (mapColumns * 32 + 640) / 2);
}

// ---- the tiles ------------------------------------------------------------------------------------

// Rock in several tiles, never a 3 x 3 block of one tile, edge tiles where rock meets the open and
// the metal, and no transparent (black) pixel where two solid cells meet.
TEST(Stage, ScenerySpreadsItsTilesAndJoinsWithoutSeams) {
  StageMap m = ReadMap();
  Bmp tiles = ReadBmp("map01.bmp");
  ASSERT_GT(m.columns, 0);
  ASSERT_EQ(tiles.w, 256);
  auto at = [&](int r, int c) { return m.rows[size_t(r)][size_t(c)]; };
  for (int r = 0; r + 2 < 15; ++r)
    for (int c = 0; c + 2 < m.columns; ++c) {
      if (!m.Solid(r, c)) continue;
      bool same = true;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) same = same && at(r + i, c + j) == at(r, c);
      EXPECT_FALSE(same) << "a 3 x 3 block of '" << at(r, c) << "' from row " << r << ", column " << c;
    }
  // The rock that fills the cave between its edges comes in several tiles, none of them most of it.
  std::map<char, int> fills;
  int inner = 0;
  for (int r = 1; r < 14; ++r)
    for (int c = 1; c + 1 < m.columns; ++c)
      if (m.Solid(r, c) && m.Solid(r - 1, c) && m.Solid(r + 1, c) && m.Solid(r, c - 1) && m.Solid(r, c + 1))
        ++fills[at(r, c)], ++inner;
  int biggest = 0, used = 0;
  for (auto [tile, n] : fills) biggest = std::max(biggest, n), used += n * 20 >= inner;
  EXPECT_GE(used, 5) << "fill tiles that each cover at least 5% of the enclosed cells";
  EXPECT_LT(biggest * 3, inner) << "one tile covers a third of the enclosed cells";

  auto pixelKey = [&](char tile, int x, int y) {
    int n = tile - 'A';
    return tiles.Black(32 * (n % 8) + x, 32 * (n / 8) + y);
  };
  // Along every side that two solid cells share, two pixels deep on both sides; where a cell is open
  // above or below (or left or right), its ragged rim is left out.
  auto open = [&](int r, int c) { return r >= 0 && r < 15 && c >= 0 && c < m.columns && !m.Solid(r, c); };
  int joins = 0;
  for (int r = 0; r < 15; ++r)
    for (int c = 0; c < m.columns; ++c) {
      if (!m.Solid(r, c)) continue;
      if (c + 1 < m.columns && m.Solid(r, c + 1)) {
        ++joins;
        const int y0 = open(r - 1, c) || open(r - 1, c + 1) ? 10 : 0, y1 = open(r + 1, c) || open(r + 1, c + 1) ? 22 : 32;
        for (int y = y0; y < y1; ++y)
          for (int d = 0; d < 2; ++d) {
            EXPECT_FALSE(pixelKey(at(r, c), 31 - d, y)) << "seam right of row " << r << ", column " << c;
            EXPECT_FALSE(pixelKey(at(r, c + 1), d, y)) << "seam left of row " << r << ", column " << c + 1;
          }
      }
      if (r + 1 < 15 && m.Solid(r + 1, c)) {
        ++joins;
        const int x0 = open(r, c - 1) || open(r + 1, c - 1) ? 10 : 0, x1 = open(r, c + 1) || open(r + 1, c + 1) ? 22 : 32;
        for (int x = x0; x < x1; ++x)
          for (int d = 0; d < 2; ++d) {
            EXPECT_FALSE(pixelKey(at(r, c), x, 31 - d)) << "seam below row " << r << ", column " << c;
            EXPECT_FALSE(pixelKey(at(r + 1, c), x, d)) << "seam above row " << r + 1 << ", column " << c;
          }
      }
    }
  EXPECT_GT(joins, 1000);
}

// ---- colour-keyed pictures -------------------------------------------------------------------

// Drawn over the scenery, a sprite shows every pixel that is not the transparent black, so none may
// be so dark that it reads as a dark rim: each keeps its brightest channel at a quarter or more.
TEST(Assets, SpritesHaveNoDarkFringe) {
  for (const char* name : {"C_JIKI_R.bmp", "DARK_MIS.bmp", "bakuen.bmp", "bakuenj.bmp", "ZAKO_ABCD.bmp", "PEN.bmp",
                           "tekitama.bmp"}) {
    Bmp b = ReadBmp(name);
    ASSERT_GT(b.w, 0) << name;
    int dark = 0, shown = 0;
    for (int y = 0; y < b.h; ++y)
      for (int x = 0; x < b.w; ++x) {
        const uint8_t* p = &b.rgb[(size_t(y) * b.w + x) * 3];
        if (b.Black(x, y)) continue;
        ++shown;
        if (std::max({p[0], p[1], p[2]}) < 64) {
          if (++dark <= 3) ADD_FAILURE() << name << ": pixel (" << x << ", " << y << ") is " << int(p[0]) << ","
                                         << int(p[1]) << "," << int(p[2]);
        }
      }
    EXPECT_EQ(dark, 0) << name << ": dark pixels of " << shown;
  }
}

// ---- the whole game's sound through the kit's mixer ------------------------------------------------

// The peak of what the kit's mixer makes: every buffer playing is added, and a sum beyond full scale
// is clipped.
struct Meter {
  int peak = 0;
  long clipped = 0;
  std::int64_t pulled = 0;
  void Pull(std::int64_t upTo) {
    std::vector<std::int16_t> out;
    while (pulled < upTo) {
      const int n = int(std::min<std::int64_t>(upTo - pulled, 4096));
      out.assign(size_t(n) * 2, 0);
      kit_testing::MixAudio(out.data(), n);
      for (std::int16_t v : out) {
        peak = std::max(peak, std::abs(int(v)));
        clipped += v == 32767 || v == -32768;
      }
      pulled += n;
    }
  }
};

// Three explosions started in the same frame, over the stage music at every half second of its loop.
TEST_F(StageReplay, ThreeExplosionsAtOnceOverTheMusicStayBelowFullScale) {
  const int music = LoadSoundHandle((kMedia / "d06.mp3").c_str(), 3);
  const int boom = LoadSoundHandle((kMedia / "don18_c.wav").c_str(), 3);
  ASSERT_GT(music, 0);
  ASSERT_GT(boom, 0);
  kit::WaitForDecoding();  // every sample is there to be summed, none waits for the decoder
  Meter meter;
  PlaySoundHandle(music, KIT_PLAY_LOOP, 1);
  for (int k = 0; k < 103; ++k) {
    for (int i = 0; i < 3; ++i) PlaySoundHandle(boom, KIT_PLAY_ONCE, 1);
    meter.Pull(meter.pulled + 22050);
  }
  EXPECT_EQ(meter.clipped, 0);
  EXPECT_LT(meter.peak, 32767);
  EXPECT_GT(meter.peak, 32767 / 3) << "nothing was heard";
}

// Two whole games through the real start-up and scenes, with the real sounds: one that shoots
// enemies down in pairs, wears the boss down with runs of hits and clears the stage, then one lost
// on a rock, with the game-over sound, and the title music between them. The kit's mixer is pulled
// as the virtual clock runs, and the sum never reaches full scale.
TEST(Sound, AWholeGameMixedThroughTheKitNeverReachesFullScale) {
  test_support::ResetGameState();
  const fs::path home = fs::current_path();
  const test_support::ScratchDir scratch{"mix"};
  const fs::path& dir = scratch.Path();
  fs::create_directory(dir / "C_MEDIA");
  for (const auto& e : fs::directory_iterator(kMedia)) fs::create_symlink(e.path(), dir / "C_MEDIA" / e.path().filename());
  // A short stage: darts in pairs on the rows the ship fires along, one rock on its start row.
  fs::remove(dir / "C_MEDIA" / "map.dat");
  std::vector<std::string> rows(15, std::string(40, '.'));
  for (int c : {22, 27, 32}) rows[11][size_t(c)] = rows[12][size_t(c)] = '1';
  rows[7][25] = 'A';
  std::string map = "40\r\n";
  for (const std::string& r : rows) map += r + "\r\n";
  test_support::WriteFile(dir / "C_MEDIA" / "map.dat", map);
  fs::current_path(dir);

  Meter meter;
  int games = 0, explosions = 0, hits = 0;
  bool cleared = false, lost = false;
  std::uint32_t titleAt = 0;
  int lastScene = SCENE_TITLE;
  kit_testing::SetClockHook([&](std::uint32_t ms) {
    if (currentScene == SCENE_TITLE && lastScene != SCENE_TITLE) titleAt = ms, lastScene = SCENE_TITLE;
    if (currentScene == SCENE_TITLE) {
      if (lost) return kit_testing::RequestClose();
      // start a game 600 ms after the title appears
      kit_testing::SetKeyDown(KIT_KEY_SPACE, ms >= titleAt + 600 && ms < titleAt + 620);
      return;
    }
    lastScene = currentScene;
    const std::uint32_t since = ms - titleAt;
    // the first game: down to the darts' rows, then fire; the second: hold still
    kit_testing::SetKeyDown(KIT_KEY_DOWN, games == 1 && since >= 700 && since < 1400);
    kit_testing::SetKeyDown(KIT_KEY_SPACE, games == 1 && since >= 1400 && currentScene == SCENE_PLAY);
  });
  int previous = SCENE_TITLE, lastExplosion = 0;
  bool decoded = false;
  kit_testing::SetPresentHook([&] {
    // The virtual clock runs far faster than the music decodes: the meter waits for it, once every
    // sound is loaded, so that it sums the music rather than the silence at the decoded edge.
    if (!decoded) kit::WaitForDecoding(), decoded = true;
    if (currentScene == SCENE_PLAY && previous == SCENE_TITLE) ++games;
    cleared = cleared || currentScene == SCENE_CLEAR;
    lost = lost || currentScene == SCENE_GAME_OVER;
    explosions += explosion.life > lastExplosion;  // a new one started
    hits += hitFlash.life == 4;  // set again in every frame of a hit
    previous = currentScene, lastExplosion = explosion.life;
    meter.Pull(std::int64_t(kit_testing::PeekMillisecondCount()) * 441 / 10);
  });
  kit_testing::Options options;
  options.frameLimit = 60 * 60;
  int result = -1;
  {
    const test_support::HeadlessKit game(options, test_support::HeadlessKit::kByTheGame);
    result = WinMain(nullptr, nullptr, nullptr, 0);
  }  // the hooks go with it
  fs::current_path(home);
  test_support::ResetGameState();

  EXPECT_EQ(result, 0);
  EXPECT_EQ(games, 2);
  EXPECT_TRUE(cleared);
  EXPECT_TRUE(lost);
  EXPECT_GE(explosions, 24 + 3) << "the darts and the boss's parts";
  EXPECT_GE(hits, 5) << "hit runs on the boss";
  RecordProperty("peak", meter.peak);
  EXPECT_EQ(meter.clipped, 0);
  EXPECT_LT(meter.peak, 32767);
  EXPECT_GT(meter.peak, 32767 / 4) << "nothing was heard";
}

// ---- the committed files are the generator's ------------------------------------------------

TEST(Assets, GeneratorRemakesTheCommittedFilesExactly) {
  const test_support::ScratchDir scratch{"assets"};
  const fs::path out = scratch.Path() / "made";
  fs::create_directory(out);
  const fs::path said = scratch.Path() / "said.txt";
  const test_support::Ended tool = test_support::Run({{SHOOTER_ASSETS_TOOL, out.string()}, {}, {}, said, said});
  ASSERT_EQ(tool.status, 0) << SHOOTER_ASSETS_TOOL << ": " << test_support::ReadFile(said);
  size_t made = 0;
  for (const auto& e : fs::directory_iterator(out)) {
    ++made;
    std::string name = e.path().filename().string();
#ifndef SHOOTER_ASSETS_HAVE_MP3
    if (e.path().extension() == ".mp3") continue;
#endif
    ASSERT_TRUE(fs::exists(kMedia / name)) << name << " is made but not committed";
    EXPECT_TRUE(ReadAll(e.path()) == ReadAll(kMedia / name)) << name << " differs from the committed file";
  }
  size_t committed = 0;
  for (const auto& e : fs::directory_iterator(kMedia)) committed += e.path().extension() != ".mp3";
#ifdef SHOOTER_ASSETS_HAVE_MP3
  committed += 2;
#endif
  EXPECT_EQ(made, committed);
}

}  // namespace
