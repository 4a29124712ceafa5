// text_test.cpp - the default font and the rule that picks it, Shift-JIS conversion, widths, edges
// and the on-screen text.
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <optional>

#include "kit/internal.h"
#include "kit/kit.h"
#include "kit/testing.h"
#include "kit/text_internal.h"
#include "tests/support/files.h"
#include "tests/support/headless_kit.h"

namespace {

// The game's texts, as Shift-JIS bytes.
const char kStartPrompt[] = "\x83\x58\x83\x79\x81\x5b\x83\x58\x83\x4c\x81\x5b\x82\xc5\x8e\x6e\x82\xdf\x82\xc4\x82\xcb";
const char kGameOver[] = "\x82\xa0\x82\xe8\x82\xe1\x82\xf1";
const char kClear[] = "\x82\xe2\x82\xc1\x82\xbd\x82\xcb";
const char kMapError[] = "map.dat\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x83\x47\x83\x89\x81\x5b";

// An opaque grey backdrop for tests that look for ink; Drawn compares whole 32-bit values, so the
// white, red and black pixels the tests draw all count as differing from it.
constexpr std::uint32_t kGrey = 0xFF808080u;

// Each test starts with a freshly started headless kit that draws to the back screen. TearDown
// destroys the kit before clearing the font override, so an override one test sets does not carry
// into the next test's Start.
class Text : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }
  void TearDown() override {
    kit_.reset();
    kit::OverrideFontFile(nullptr);
  }
  // Start is kept apart from SetUp so that a test can destroy the kit, change the font override
  // and start a new kit. A failed start in SetUp stops the test before its body runs.
  void Start() {
    kit_.emplace();
    ASSERT_TRUE(kit_->Started());
    SetTargetScreen(KIT_SCREEN_BACK);
  }
  // Held in an optional so the kit can be destroyed and made again within one test.
  std::optional<test_support::HeadlessKit> kit_;
  static void Fill(std::uint32_t colour) { DrawRectangle(0, 0, KIT_SCREEN_WIDTH, KIT_SCREEN_HEIGHT, colour, 1); }
  static void SetFont(int size, int thickness, int type) {
    SetDefaultFontSize(size);
    SetDefaultFontThickness(thickness);
    SetDefaultFontType(type);
  }

  // The box around every pixel that differs from the background; empty (right < left) when none.
  struct Box {
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    long pixels = 0;
  };
  // Scans the back buffer row by row and widens the box for each pixel that is not exactly the
  // background. For example, a single changed pixel at (3, 5) gives left = right = 3, top = bottom
  // = 5 and pixels = 1.
  static Box Drawn(std::uint32_t background) {
    Box box;
    const std::uint32_t* p = kit_testing::BackBufferPixels();
    for (int y = 0; y < KIT_SCREEN_HEIGHT; ++y) {
      for (int x = 0; x < KIT_SCREEN_WIDTH; ++x) {
        if (p[y * KIT_SCREEN_WIDTH + x] == background) continue;
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
        ++box.pixels;
      }
    }
    return box;
  }
};

TEST_F(Text, FontIsIpaGothicFoundByFontconfig) {
  ASSERT_FALSE(kit::TextFontFile().empty());
  // The reported path may be a link, so it is resolved to the real file, and only its last path
  // component is compared.
  char* real = realpath(kit::TextFontFile().c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  EXPECT_STREQ(std::strrchr(real, '/'), "/ipag.ttf");
  std::free(real);
  // AppLog.txt is read from the test's own working folder, so it holds only this kit's log.
  const std::string log = test_support::ReadFile("AppLog.txt");
  EXPECT_NE(log.find("Text: font chosen: " + kit::TextFontFile()), std::string::npos) << log;
}

// Some installed scalable font without a single kana or common kanji, "" when there is none.
std::string LatinOnlyFont() {
  // Lists every scalable font of the current fontconfig setup with its file and character set. The
  // loop stops at the first match because the condition checks that found is still empty.
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(":scalable=true"));
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_CHARSET, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  std::string found;
  for (int i = 0; set != nullptr && i < set->nfont && found.empty(); ++i) {
    FcChar8* file = nullptr;
    FcCharSet* charset = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
    if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch) continue;
    // A font counts only when it has neither code point; having either one rules it out.
    if (!FcCharSetHasChar(charset, 0x3042) && !FcCharSetHasChar(charset, 0x4E9C)) found = reinterpret_cast<char*>(file);
  }
  if (set != nullptr) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return found;
}

// Each case builds its own fontconfig setup that holds only the listed files. The Latin-only font
// alone gives no choice, and the Japanese font wins in either order, so the choice goes by
// coverage and not by the order fonts were added.
TEST_F(Text, TheRuleTakesOnlyAFontThatCoversJapanese) {
  const std::string japanese = kit::TextFontFile();  // the system's choice: no file is given here
  ASSERT_FALSE(japanese.empty());
  const std::string latin = LatinOnlyFont();
  if (latin.empty()) GTEST_SKIP() << "no font without Japanese is installed";
  const struct {
    std::vector<std::string> files;  // the fonts this configuration knows, in the order added
    std::string chosen;
  } cases[] = {
      {{latin}, ""},
      {{latin, japanese}, japanese},
      {{japanese, latin}, japanese},
  };
  for (const auto& c : cases) {
    FcConfig* config = FcConfigCreate();
    for (const std::string& file : c.files)
      ASSERT_TRUE(FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file.c_str()))) << file;
    const kit::FontChoice choice = kit::ChooseFont(config);
    EXPECT_EQ(choice.file, c.chosen) << c.files.size() << " fonts, first " << c.files[0];
    // A font is opened exactly when a file is chosen, and the test closes it afterwards.
    EXPECT_EQ(choice.opened != nullptr, !c.chosen.empty());
    if (choice.opened != nullptr) TTF_CloseFont(choice.opened);
    FcConfigDestroy(config);
  }
}

TEST_F(Text, ShiftJisIsCodePage932) {
  const struct {
    const char* sjis;
    const char* utf8;
  } cases[] = {
      {"Half Mode", "Half Mode"},
      {"\x5c\x7e", "\\~"},                                  // not yen and overline
      {"\x87\x40", "\xe2\x91\xa0"},                         // circled one, an NEC character
      {"\xb1", "\xef\xbd\xb1"},                             // half-width katakana
      {kGameOver, "\xe3\x81\x82\xe3\x82\x8a\xe3\x82\x83\xe3\x82\x93"},
      {"a\x80z", "a\xef\xbf\xbdz"},                         // no such byte
      {"\x81\x20x", "\xef\xbf\xbd x"},                      // lead byte without a trail byte
      {"ab\x82", "ab\xef\xbf\xbd"},                         // text ends after a lead byte
      {"", ""},
  };
  // The Shift-JIS bytes are streamed on failure so the failing case can be identified.
  for (const auto& c : cases) EXPECT_EQ(kit::SjisToUtf8(c.sjis), c.utf8) << c.sjis;
}

// Each text is measured and then drawn centred near x = 320, and its ink must fall inside [x, x +
// width). For example, a width of 200 gives x = 220, so ink must lie in columns 220 to 419. At
// size 100 the total gap allowed on both sides is 100 / 5 + 2 = 22 pixels.
TEST_F(Text, WidthMeasuredIsTheWidthDrawn) {
  const struct {
    const char* text;
    int size, thickness, type;
  } cases[] = {
      {"Half Mode", 16, 6, 0},     {"Wide, wider: WWW", 32, 6, 0}, {kStartPrompt, 32, 9, 0},
      {kStartPrompt, 32, 9, 1},    {kGameOver, 100, 9, 1},         {kClear, 100, 9, 1},
      {kClear, 100, 6, 0},         {kMapError, 16, 6, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << kit::SjisToUtf8(c.text) << " size " << c.size << " thickness " << c.thickness
                                      << " type " << c.type);
    SetFont(c.size, c.thickness, c.type);
    const int length = int(std::strlen(c.text));
    const int width = MeasureTextWidth(c.text, length, 0);
    // A tiny or zero width would let the box checks below pass with nothing drawn.
    ASSERT_GT(width, c.size / 2);
    EXPECT_EQ(MeasureTextWidth(c.text, length + 100, 0), width) << "a count beyond the text measures the whole text";
    Fill(kGrey);
    const int x = 320 - width / 2;
    DrawTextAt(x, 40, c.text, MakeColorCode(255, 255, 255), 0);
    const Box box = Drawn(kGrey);
    ASSERT_GT(box.pixels, 0);
    EXPECT_GE(box.left, x);
    EXPECT_LT(box.right, x + width);
    EXPECT_GE(box.top, 40);
    // The glyphs' side bearings are all that may lie between the drawn ink and the width.
    EXPECT_LE((box.left - x) + (x + width - 1 - box.right), c.size / 5 + 2);
  }
}

// Counts are byte counts. A count of zero, a negative count or a null text measures 0. An embedded
// NUL ends the text. Four bytes of the prompt measure the same as its first two double-byte
// characters measured alone.
TEST_F(Text, ByteCountsCutTheText) {
  SetFont(32, 9, 0);
  EXPECT_EQ(MeasureTextWidth(kStartPrompt, 0, 0), 0);
  EXPECT_EQ(MeasureTextWidth(kStartPrompt, -5, 0), 0);
  EXPECT_EQ(MeasureTextWidth(nullptr, 5, 0), 0);
  EXPECT_EQ(MeasureTextWidth("AB\0CD", 5, 0), MeasureTextWidth("AB", 2, 0)) << "the text ends at its NUL";
  const int two = MeasureTextWidth(kStartPrompt, 4, 0);
  EXPECT_EQ(two, MeasureTextWidth("\x83\x58\x83\x79", 4, 0));
  EXPECT_GT(two, 40);
  EXPECT_LT(two, MeasureTextWidth(kStartPrompt, 6, 0));
  // The third argument does not change the width.
  EXPECT_EQ(MeasureTextWidth(kStartPrompt, 22, 1), MeasureTextWidth(kStartPrompt, 22, 0)) << "third argument";
}

// Counts pure black pixels, whatever their alpha, and those touching opaque red on one side. The
// grey backdrop has no black in it, so all black comes from the drawing. The outer rows and
// columns are skipped so that the four neighbours stay inside the buffer.
TEST_F(Text, EdgedTypeDrawsABlackEdgeAndThePlainTypeNone) {
  for (const int type : {KIT_FONT_PLAIN, KIT_FONT_EDGE}) {
    SCOPED_TRACE(type);
    SetFont(100, 9, type);
    Fill(kGrey);
    DrawTextAt(100, 100, kGameOver, MakeColorCode(255, 0, 0), 0);
    const std::uint32_t* p = kit_testing::BackBufferPixels();
    long black = 0;
    long blackNextToRed = 0;
    for (int y = 1; y < KIT_SCREEN_HEIGHT - 1; ++y) {
      for (int x = 1; x < KIT_SCREEN_WIDTH - 1; ++x) {
        const std::uint32_t c = p[y * KIT_SCREEN_WIDTH + x];
        if ((c & 0xFFFFFF) != 0) continue;
        ++black;
        for (int d : {-1, 1, -KIT_SCREEN_WIDTH, KIT_SCREEN_WIDTH}) {
          if (p[y * KIT_SCREEN_WIDTH + x + d] == 0xFFFF0000u) {
            ++blackNextToRed;
            break;
          }
        }
      }
    }
    if (type == KIT_FONT_EDGE) {
      EXPECT_GT(black, 500);
      EXPECT_GT(blackNextToRed, 200) << "the edge runs along the glyphs";
    } else {
      EXPECT_EQ(black, 0);
    }
  }
}

// Sums the low byte of every pixel after drawing white text on a cleared screen. Thickness 9 must
// give over 20% more ink than thickness 6; for example, 10000 units at 6 means more than 12000 are
// needed at 9.
TEST_F(Text, ThicknessNineIsBolderThanTheDefault) {
  long ink[2] = {};
  const int thicknesses[2] = {6, 9};
  for (int i = 0; i < 2; ++i) {
    SetFont(32, thicknesses[i], 0);
    ClearTargetScreen();
    DrawTextAt(10, 10, kStartPrompt, MakeColorCode(255, 255, 255), 0);
    const std::uint32_t* p = kit_testing::BackBufferPixels();
    for (int n = 0; n < KIT_SCREEN_WIDTH * KIT_SCREEN_HEIGHT; ++n) ink[i] += p[n] & 255;
  }
  EXPECT_GT(ink[1], ink[0] * 6 / 5);
}

// The length of each sequence comes from its lead byte, and 0x7F >> n keeps the lead byte's
// payload bits (0x1F for two bytes, 0x0F for three). For example, C3 A9 gives 3 << 6 | 0x29 =
// 0xE9. Continuation bytes are read without checking them.
std::vector<std::uint32_t> CodePoints(const std::string& utf8) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    std::uint32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (int k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + std::size_t(k)]) & 0x3F);
    out.push_back(cp);
    i += std::size_t(n);
  }
  return out;
}

// First checks that the font has a glyph for each code point. Then each character is drawn alone
// into the top-left 40 by 40 block and compared with the drawing of a character no font has.
TEST_F(Text, JapaneseTextsRenderAsTheirOwnGlyphsNotBoxes) {
  // The font has every character of the game's texts...
  TTF_Font* font = TTF_OpenFont(kit::TextFontFile().c_str(), 32);
  ASSERT_NE(font, nullptr);
  for (const char* text : {kStartPrompt, kGameOver, kClear, kMapError}) {
    for (std::uint32_t cp : CodePoints(kit::SjisToUtf8(text))) EXPECT_TRUE(TTF_GlyphIsProvided32(font, cp)) << std::hex << cp;
  }
  TTF_CloseFont(font);

  // ...and the kit draws them: every character its own picture, none the box of a missing glyph
  // (0xF040 is a user-defined character, which no font has).
  SetFont(32, 6, 0);
  // The screen is cleared first, so no earlier character is left in the block.
  auto picture = [](const std::string& sjis) {
    ClearTargetScreen();
    DrawTextAt(0, 0, sjis.c_str(), MakeColorCode(255, 255, 255), 0);
    std::vector<std::uint32_t> block;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) block.push_back(kit_testing::BackBufferPixel(x, y));
    return block;
  };
  const std::vector<std::uint32_t> missing = picture("\xf0\x40");
  std::set<std::vector<std::uint32_t>> seen;
  int characters = 0;
  for (const char* text : {kStartPrompt, kGameOver, kClear}) {
    // Steps two bytes at a time, which fits only texts made wholly of double-byte characters; the
    // map error text starts with single-byte ASCII and is left out here.
    for (std::size_t i = 0; text[i] != '\0'; i += 2) {
      const std::string one(text + i, 2);
      const std::vector<std::uint32_t> drawn = picture(one);
      EXPECT_NE(drawn, missing) << kit::SjisToUtf8(one);
      seen.insert(drawn);
      ++characters;
    }
  }
  // 19 characters, of which ス, ー and ね come twice.
  EXPECT_EQ(characters, 19);
  // Repeated characters give equal pictures that merge in the set, so 19 − 3 = 16 shows that every
  // distinct character draws differently.
  EXPECT_EQ(seen.size(), 16u);
}

// Draws into a separate ARGB surface instead of the back buffer. rowsWithInk counts the rows in
// [fromRow, toRow) that have any non-black pixel and records the rightmost inked column. It
// requires the blue and green bytes to match, which rejects tinted pixels.
TEST_F(Text, OnScreenTextIsSmallWhiteTopLeftAndWraps) {
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, KIT_SCREEN_WIDTH, KIT_SCREEN_HEIGHT, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(target, nullptr);
  auto rowsWithInk = [&](int fromRow, int toRow, int* rightmost) {
    int rows = 0;
    *rightmost = -1;
    for (int y = fromRow; y < toRow; ++y) {
      bool any = false;
      for (int x = 0; x < target->w; ++x) {
        const std::uint32_t c = static_cast<std::uint32_t*>(target->pixels)[y * target->w + x];
        if ((c & 0xFFFFFF) == 0) continue;
        EXPECT_EQ(c & 0xFF, (c >> 8) & 0xFF) << "grey to white only";
        any = true;
        *rightmost = std::max(*rightmost, x);
      }
      rows += any ? 1 : 0;
    }
    return rows;
  };
  int rightmost = 0;
  SDL_FillRect(target, nullptr, 0xFF000000u);
  kit::DrawOnScreenText(target, kMapError);
  // The short message must ink more than 8 of the top 20 rows, end before column 300 and leave
  // every lower row black.
  EXPECT_GT(rowsWithInk(0, 20, &rightmost), 8);
  EXPECT_LT(rightmost, 300);
  EXPECT_EQ(rowsWithInk(20, KIT_SCREEN_HEIGHT, &rightmost), 0) << "one short line";

  std::string longText;
  // Twelve copies are far wider than the screen, so the text must wrap onto rows below 20 and
  // reach close to the right edge.
  for (int i = 0; i < 12; ++i) longText += std::string(kMapError) + "Half Mode";
  SDL_FillRect(target, nullptr, 0xFF000000u);
  kit::DrawOnScreenText(target, longText);
  EXPECT_GT(rowsWithInk(0, 40, &rightmost), 20) << "more than one line";
  EXPECT_GT(rightmost, 560) << "lines run to the right edge";
  SDL_FreeSurface(target);
}

TEST_F(Text, OnScreenUnderscoresAndDescendersAreNotCutOff) {
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, KIT_SCREEN_WIDTH, 60, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(target, nullptr);
  auto picture = [&](const std::string& text) {
    SDL_FillRect(target, nullptr, 0xFF000000u);
    kit::DrawOnScreenText(target, text);
    const auto* p = static_cast<const std::uint32_t*>(target->pixels);
    return std::vector<std::uint32_t>(p, p + target->w * target->h);
  };
  TTF_Font* font = TTF_OpenFont(kit::TextFontFile().c_str(), kit::kOnScreenSize);
  ASSERT_NE(font, nullptr);
  const int skip = TTF_FontLineSkip(font);
  const int baseline = TTF_FontAscent(font);  // the first row below it

  // "_" in the second cell of the line: ink below the baseline there, and nothing else changed.
  const struct {
    const char *with, *without;
    int line;
  } underscores[] = {
      {"C_MEDIA", "C MEDIA", 0},
      {"C_MEDIA\nHalf Mode", "C MEDIA\nHalf Mode", 0},  // the next line starts in the row it reaches
      {"Half Mode\nC_MEDIA", "Half Mode\nC MEDIA", 1},
  };
  for (const auto& c : underscores) {
    SCOPED_TRACE(c.with);
    const std::vector<std::uint32_t> with = picture(c.with);
    const std::vector<std::uint32_t> without = picture(c.without);
    int lowest = -1;
    for (int y = 0; y < target->h; ++y) {
      for (int x = 0; x < target->w; ++x) {
        const std::size_t at = std::size_t(y * target->w + x);
        if (with[at] == without[at]) continue;
        EXPECT_TRUE(x >= 8 && x < 16) << "only the underscore's own cell changes: " << x << ", " << y;
        lowest = std::max(lowest, y);
      }
    }
    EXPECT_GE(lowest, c.line * skip + baseline);
  }

  // A descender on the last line is drawn whole, as SDL_ttf renders it.
  SDL_Surface* line = TTF_RenderUTF8_Blended(font, "jy", SDL_Color{255, 255, 255, 255});
  ASSERT_NE(line, nullptr);
  SDL_FillRect(target, nullptr, 0xFF000000u);
  SDL_BlitSurface(line, nullptr, target, nullptr);
  const auto* p = static_cast<const std::uint32_t*>(target->pixels);
  const std::vector<std::uint32_t> expected(p, p + target->w * target->h);
  EXPECT_EQ(picture("jy"), expected);
  SDL_FreeSurface(line);
  TTF_CloseFont(font);
  SDL_FreeSurface(target);
}

TEST_F(Text, WithoutAFontTheKitStartsAndDrawsNoText) {
  // The kit is destroyed before the override is set, so the missing file takes effect at the next
  // Start.
  kit_.reset();
  kit::OverrideFontFile("/nonexistent/font.ttf");
  Start();
  EXPECT_TRUE(kit::TextFontFile().empty());
  SetFont(32, 9, 1);
  EXPECT_EQ(MeasureTextWidth(kStartPrompt, 22, 0), 0);
  ClearTargetScreen();
  DrawTextAt(10, 10, kStartPrompt, MakeColorCode(255, 255, 255), 0);
  PrintToScreen("Half Mode");
  PresentScreen();
  // Every pixel must still be the opaque black the screen was cleared to.
  EXPECT_EQ(Drawn(0xFF000000u).pixels, 0);
}

}  // namespace
