// image_test.cpp - image decoding, handles, splitting, deriving and drawing, checked by pixels.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <optional>

#include "kit/image_internal.h"
#include "kit/internal.h"
#include "kit/kit.h"
#include "kit/testing.h"
#include "tests/support/files.h"
#include "tests/support/headless_kit.h"
#include "tests/support/image_files.h"
#include "tests/support/scratch.h"

namespace {

using test_images::Picture;

// Packs an opaque ARGB8888 value: alpha forced to 0xFF, red in bits 16-23, green in 8-15, blue in
// 0-7. For example, Rgb(200, 100, 50) is 0xFFC86432. Callers keep each channel below 256 so it
// cannot spill into its neighbour.
std::uint32_t Rgb(int r, int g, int b) { return 0xFF000000u | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b); }

// Coloured pixels with black ones scattered through every row, so each row has several runs.
Picture Speckled(int width, int height) {
  Picture p{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Pixels where (x * 7 + y * 3) % 5 is 0 are black: in row 0 that is x = 0, 5, 10, and each
      // next row shifts the pattern. Every other pixel has blue 0x55, so it is never black and a
      // transparent draw skips only the speckles.
      p.pixels.push_back((x * 7 + y * 3) % 5 == 0 ? Rgb(0, 0, 0) : Rgb(x * 19 % 256 + 0, y * 23 % 250 + 5, 0x55));
    }
  }
  return p;
}

// Flat 8 x 8 blocks, which JPEG keeps almost exactly.
Picture Blocks(int width, int height) {
  Picture p{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Numbers each 8 x 8 block by block row times 7 plus block column. In a 40 x 24 picture that
      // gives blocks 0-4, 7-11 and 14-18, and the black ones are 0, 8 and 16.
      const int block = (y / 8) * 7 + x / 8;
      p.pixels.push_back(block % 4 == 0 ? Rgb(0, 0, 0) : Rgb(block * 37 % 256, block * 71 % 256, 255 - block * 13 % 256));
    }
  }
  return p;
}

struct Surface {
  SDL_Surface* s;
  // A 32-bit ARGB8888 surface filled with one colour and freed by the destructor. Copying is
  // deleted so no two objects free the same SDL surface.
  Surface(int w, int h, std::uint32_t fill) : s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)) {
    SDL_FillRect(s, nullptr, fill);
  }
  ~Surface() { SDL_FreeSurface(s); }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  // Steps down rows by pitch in bytes rather than by w * 4, because SDL may pad rows.
  std::uint32_t& At(int x, int y) {
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + std::size_t(y) * s->pitch)[x];
  }
};

class Images : public ::testing::Test {
 protected:
  // Releases every handle after each test, so LiveImageCount starts from zero in the next one.
  void TearDown() override { kit::ImagesShutdown(); }

  static int Load(const std::vector<std::uint8_t>& bytes) { return kit::LoadImageFromMemory(bytes.data(), bytes.size(), "test"); }
  // The pixels of a handle, read back by an opaque draw onto a black surface of the given size.
  static Picture ReadBack(int handle, int width, int height) {
    Surface target(width, height, 0);
    // The target is filled with 0, not Rgb(0, 0, 0), so a pixel left untouched reads 0u while a
    // drawn black pixel reads 0xFF000000.
    kit::DrawImageOn(target.s, 0, 0, handle, false, KIT_BLEND_NONE);
    Picture p{width, height, {}};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) p.pixels.push_back(target.At(x, y));
    return p;
  }
};

int MaxChannelDifference(std::uint32_t a, std::uint32_t b) {
  int worst = 0;
  // Compares all four bytes, alpha included, and returns the largest difference of any one
  // channel.
  for (int shift = 0; shift < 32; shift += 8) worst = std::max(worst, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
  return worst;
}

TEST_F(Images, OnePictureAsBmpPngAndJpegLoadsToTheSamePixels) {
  // 40 x 24 is a whole number of 8 x 8 blocks, so JPEG's blocks line up with the flat areas and a
  // small tolerance is enough. BMP and PNG must match exactly.
  const Picture picture = Blocks(40, 24);
  struct Case {
    const char* format;
    std::vector<std::uint8_t> bytes;
    int tolerance;
  };
  const Case cases[] = {
      {"BMP", test_images::EncodeBmp(picture), 0},
      {"PNG", test_images::EncodePng(picture), 0},
      {"JPEG", test_images::EncodeJpeg(picture), 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const int handle = Load(c.bytes);
    ASSERT_NE(handle, -1);
    const Picture back = ReadBack(handle, picture.width, picture.height);
    int worst = 0;
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) worst = std::max(worst, MaxChannelDifference(back.pixels[i], picture.pixels[i]));
    EXPECT_LE(worst, c.tolerance);
  }
  // The loop keeps each of its three handles, one per format.
  EXPECT_EQ(kit::LiveImageCount(), 3);
}

TEST_F(Images, PngTransparencyIsLaidOverBlack) {
  Picture picture{3, 1, {Rgb(200, 100, 50), Rgb(200, 100, 50), Rgb(10, 20, 30)}};
  const std::vector<std::uint8_t> alpha = {255, 0, 128};
  // The third pixel has alpha 128 over black: 10 * 128 / 255 is about 5.02, which gives 5; 20
  // gives 10 and 30 gives 15.
  const int handle = Load(test_images::EncodePng(picture, &alpha));
  ASSERT_NE(handle, -1);
  const Picture back = ReadBack(handle, 3, 1);
  EXPECT_EQ(back.pixels[0], Rgb(200, 100, 50));
  EXPECT_EQ(back.pixels[1], Rgb(0, 0, 0));  // fully transparent becomes the transparent colour
  EXPECT_EQ(back.pixels[2], Rgb(5, 10, 15));
}

// Puts the right CRC on the PNG chunk whose type starts at typeAt.
void FixPngCrc(std::vector<std::uint8_t>& png, std::size_t typeAt) {
  // Reads the chunk's big-endian length from the four bytes before its type. The CRC then runs
  // over type and data, which is length + 4 bytes, and is stored big-endian right after the data.
  const std::size_t length = std::size_t(png[typeAt - 4]) << 24 | std::size_t(png[typeAt - 3]) << 16 |
                             std::size_t(png[typeAt - 2]) << 8 | png[typeAt - 1];
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = typeAt; i < typeAt + length + 4; ++i) {
    crc ^= png[i];
    // This is the standard reflected CRC-32. 0u - (crc & 1) is all ones when the low bit is set
    // and zero otherwise, so the polynomial is XORed in without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  crc ^= 0xFFFFFFFFu;
  for (int i = 0; i < 4; ++i) png[typeAt + 4 + length + std::size_t(i)] = std::uint8_t(crc >> (24 - 8 * i));
}

std::size_t FindJpegMarker(const std::vector<std::uint8_t>& jpeg, std::uint8_t marker) {
  // The search starts at 2, past the start-of-image marker, so 0 can stand for "not found". The
  // callers assert against 0.
  for (std::size_t i = 2; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == marker) return i;
  return 0;
}

TEST_F(Images, DamagedOrUnusableFilesGiveNoHandle) {
  const Picture picture = Blocks(40, 24);
  const std::vector<std::uint8_t> bmp = test_images::EncodeBmp(picture);
  const std::vector<std::uint8_t> png = test_images::EncodePng(picture);
  const std::vector<std::uint8_t> jpeg = test_images::EncodeJpeg(picture);
  // 0xC0 is the baseline start-of-frame marker. After it come the 2-byte length and the 1-byte
  // precision, then height at +5, width at +7 (both big-endian) and the component count at +9.
  // jpegSize and the 7-component case below rely on these offsets.
  const std::size_t sof = FindJpegMarker(jpeg, 0xC0);
  ASSERT_NE(sof, 0u);
  const std::size_t sos = FindJpegMarker(jpeg, 0xDA);
  ASSERT_NE(sos, 0u);

  // Both helpers take the vector by value, so each case damages its own copy and bmp, png and jpeg
  // stay intact for the next case.
  auto cut = [](std::vector<std::uint8_t> b, std::size_t size) { b.resize(size); return b; };
  auto edit = [](std::vector<std::uint8_t> b, const std::function<void(std::vector<std::uint8_t>&)>& f) { f(b); return b; };
  // In a BMP, width is at byte 18 and height at byte 22, both little-endian. Byte 10 holds the
  // pixel-data offset and byte 28 the bit depth. A negative height means the rows are stored
  // top-down.
  auto bmpSize = [&](std::uint32_t w, std::uint32_t h) {
    return edit(bmp, [&](std::vector<std::uint8_t>& b) { test_images::PutLe32(b, 18, w); test_images::PutLe32(b, 22, h); });
  };
  auto pngSize = [&](std::uint32_t w, std::uint32_t h) {
    return edit(png, [&](std::vector<std::uint8_t>& b) {
      for (int i = 0; i < 4; ++i) {
        b[16 + std::size_t(i)] = std::uint8_t(w >> (24 - 8 * i));
        b[20 + std::size_t(i)] = std::uint8_t(h >> (24 - 8 * i));
      }
      // IHDR's type starts at byte 12, after the 8-byte signature and the 4-byte length. That puts
      // width at 16 and height at 20. The CRC is recomputed so that only the size is wrong.
      FixPngCrc(b, 12);
    });
  };
  auto jpegSize = [&](int w, int h) {
    return edit(jpeg, [&](std::vector<std::uint8_t>& b) {
      b[sof + 5] = std::uint8_t(h >> 8);
      b[sof + 6] = std::uint8_t(h);
      b[sof + 7] = std::uint8_t(w >> 8);
      b[sof + 8] = std::uint8_t(w);
    });
  };

  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"no bytes", {}},
      {"not an image", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
      {"BMP magic only", cut(bmp, 2)},
      {"BMP header cut", cut(bmp, 30)},
      {"BMP pixels cut", cut(bmp, bmp.size() / 2)},
      {"BMP pixel offset beyond the file", edit(bmp, [](std::vector<std::uint8_t>& b) { test_images::PutLe32(b, 10, 1u << 30); })},
      {"BMP bit depth 7", edit(bmp, [](std::vector<std::uint8_t>& b) { test_images::PutLe16(b, 28, 7); })},
      {"BMP wider than 16384", bmpSize(16385, 1)},
      {"BMP taller than 16384 (top-down)", bmpSize(4, std::uint32_t(-16385))},
      {"BMP absurd pixel count", bmpSize(16384, 16384)},
      {"BMP zero width", bmpSize(0, 24)},
      {"PNG signature only", cut(png, 8)},
      {"PNG cut in its pixels", cut(png, png.size() / 2)},
      {"PNG without its end", cut(png, png.size() - 6)},
      {"PNG pixel data damaged", edit(png, [](std::vector<std::uint8_t>& b) { b[b.size() - 20] ^= 0x5A; })},
      {"PNG wider than 16384", pngSize(16385, 24)},
      {"PNG absurd pixel count", pngSize(16384, 16384)},
      {"JPEG marker only", cut(jpeg, 3)},
      {"JPEG cut in its header", cut(jpeg, sof + 4)},
      {"JPEG cut in its scan", cut(jpeg, sos + (jpeg.size() - sos) / 2)},
      {"JPEG with 7 components", edit(jpeg, [&](std::vector<std::uint8_t>& b) { b[sof + 9] = 7; })},
      {"JPEG wider than 16384", jpegSize(16385, 24)},
      {"JPEG absurd pixel count", jpegSize(16384, 16384)},
      {"JPEG zero width", jpegSize(0, 24)},
  };
  // Each bad file is tried both as one image and as a split.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(kit::LoadImageFromMemory(c.bytes.data(), c.bytes.size(), c.what), -1);
    // The slots start at 7, so the checks below prove that a failed split writes -1 into every
    // requested slot.
    int frames[2] = {7, 7};
    EXPECT_EQ(kit::LoadSplitImageFromMemory(c.bytes.data(), c.bytes.size(), c.what, 2, 2, 1, 8, 8, frames), -1);
    EXPECT_EQ(frames[0], -1);
    EXPECT_EQ(frames[1], -1);
  }
  // No failed load leaves a live handle.
  EXPECT_EQ(kit::LiveImageCount(), 0);
}

TEST_F(Images, LargestSideIsAccepted) {
  const Picture strip = Blocks(16384, 1);
  // A 16384-wide side passes while 16385 fails in the case above. Only the first 16 columns are
  // read back.
  for (const auto& bytes : {test_images::EncodeBmp(strip), test_images::EncodePng(strip)}) {
    const int handle = Load(bytes);
    ASSERT_NE(handle, -1);
    EXPECT_EQ(ReadBack(handle, 16, 1).pixels[9], strip.At(9, 0));
  }
}

// What a draw must leave on the target: the image's pixels inside the clip rectangle, black
// ones left out when transparent, multiplied in mode 4; everything else untouched.
void ExpectDrawn(SDL_Surface* target, const std::vector<std::uint32_t>& before, std::vector<std::uint32_t>& want,
                 const Picture& image, int x, int y, bool transparent, int mode) {
  // Builds the expected target from the pixels taken before the draw and compares it with the real
  // one.
  const SDL_Rect& clip = target->clip_rect;
  want = before;
  for (int iy = 0; iy < image.height; ++iy) {
    for (int ix = 0; ix < image.width; ++ix) {
      // Uses long long so that positions near INT_MIN or INT_MAX cannot overflow when added to the
      // image offset.
      const long long tx = (long long)x + ix;
      const long long ty = (long long)y + iy;
      if (tx < clip.x || tx >= clip.x + clip.w || ty < clip.y || ty >= clip.y + clip.h) continue;
      const std::uint32_t src = image.At(ix, iy);
      if (transparent && (src & 0xFFFFFF) == 0) continue;
      std::uint32_t& pixel = want[std::size_t(ty) * std::size_t(target->w) + std::size_t(tx)];
      if (mode == KIT_BLEND_MULTIPLY) {
        std::uint32_t out = pixel & 0xFF000000u;
        // Multiplies each colour channel by the source and divides by 255, truncating; the target
        // keeps its own alpha. For example, 255 * 0 / 255 is 0 and 255 * 255 / 255 is 255.
        for (int shift = 0; shift < 24; shift += 8) out |= (((pixel >> shift) & 255) * ((src >> shift) & 255) / 255) << shift;
        pixel = out;
      } else {
        pixel = src;
      }
    }
  }
  int wrong = 0;
  for (int ty = 0; ty < target->h; ++ty) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(target->pixels) +
                                                             std::size_t(ty) * target->pitch);
    const std::uint32_t* wantRow = want.data() + std::size_t(ty) * std::size_t(target->w);
    // Rows that match as a whole are skipped with one memcmp. After that, at most three wrong
    // pixels are reported per call, so one bad draw cannot flood the output.
    if (std::memcmp(row, wantRow, std::size_t(target->w) * 4) == 0) continue;
    for (int tx = 0; tx < target->w; ++tx) {
      if (row[tx] != wantRow[tx] && ++wrong <= 3)
        ADD_FAILURE() << "pixel (" << tx << ", " << ty << "): " << std::hex << row[tx] << " != " << wantRow[tx];
    }
  }
}

// What an image's runs take from the load budget grows by the same step for each run, counted from
// rows that start lit or black; a row of several lit pixels together is one run.
TEST_F(Images, EachRunOfLitPixelsTakesItsShareOfTheBudget) {
  // Uses an 8 x 4 picture whose four rows are all the given pattern. Unqualified EncodeBmp is
  // found by argument-dependent lookup, since Picture belongs to test_images.
  auto budgetOf = [](const char* row) {
    Picture p{8, 4, {}};
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) p.pixels.push_back(row[x] == '#' ? 0xFF102030u : 0xFF000000u);
    const std::int64_t before = kit::LoadBudgetInUse();
    EXPECT_GT(Load(EncodeBmp(p)), 0) << row;
    const std::int64_t taken = kit::LoadBudgetInUse() - before;
    // Releasing the handles returns the budget before the next measurement.
    kit::ImagesShutdown();
    return taken;
  };
  const std::int64_t none = budgetOf("........");
  // One run per row over four rows gives step; a pattern with two runs per row then costs none + 2
  // * step.
  const std::int64_t step = budgetOf("#.......") - none;  // four runs, one a row
  EXPECT_GT(step, 0);
  EXPECT_EQ(budgetOf("#.#....."), none + 2 * step);
  EXPECT_EQ(budgetOf(".#.#.#.."), none + 3 * step);
  // Four lit pixels together still make one run, whether in the middle, at the left edge or at the
  // right edge.
  EXPECT_EQ(budgetOf("..####.."), none + step);
  EXPECT_EQ(budgetOf("#######."), none + step);
  EXPECT_EQ(budgetOf("....####"), none + step);
  EXPECT_EQ(budgetOf("#.#.#.#."), none + 4 * step);
}

TEST_F(Images, DrawIsClippedAtEveryEdgeAndLeavesOutBlackWhenTransparent) {
  const Picture picture = Speckled(13, 11);
  const int handle = Load(test_images::EncodeBmp(picture));
  ASSERT_NE(handle, -1);
  const struct {
    int x, y;
  } positions[] = {{0, 0},        {-3, -2},         {-12, 5},       {-13, 5},          {635, 470},
                   {639, 479},    {640, 0},         {100, -10},     {100, -11},        {100, 478},
                   {100, 480},    {-5, 475},        {634, 100},     {INT_MIN, 0},      {INT_MAX, 0},
                   {0, INT_MIN},  {0, INT_MAX - 5}, {INT_MAX - 5, INT_MAX - 5}};
  // The back buffer's shape, and a larger surface whose clip rectangle is the screen: the second
  // shows any pixel written outside the clip.
  const struct {
    int w, h;
    SDL_Rect clip;
  } layouts[] = {{640, 480, {0, 0, 640, 480}}, {660, 500, {10, 10, 640, 480}}};
  for (const auto& layout : layouts) {
    Surface target(layout.w, layout.h, Rgb(0x80, 0xC0, 0xFF));
    SDL_SetClipRect(target.s, &layout.clip);
    // before, the memcpy of w * h * 4 bytes and ExpectDrawn's row indexing all assume rows without
    // padding.
    ASSERT_EQ(target.s->pitch, layout.w * 4);
    const std::size_t bytes = std::size_t(layout.w) * std::size_t(layout.h) * 4;
    std::vector<std::uint32_t> before(bytes / 4);
    std::memcpy(before.data(), target.s->pixels, bytes);
    std::vector<std::uint32_t> want;
    for (const auto& at : positions) {
      for (const bool transparent : {false, true}) {
        for (const int mode : {KIT_BLEND_NONE, KIT_BLEND_MULTIPLY}) {
          SCOPED_TRACE(::testing::Message() << layout.w << "x" << layout.h << " at (" << at.x << ", " << at.y
                                            << ") transparent " << transparent << " mode " << mode);
          // The target is restored before each draw, so results never build on one another.
          std::memcpy(target.s->pixels, before.data(), bytes);
          kit::DrawImageOn(target.s, at.x, at.y, handle, transparent, mode);
          ExpectDrawn(target.s, before, want, picture, at.x, at.y, transparent, mode);
        }
      }
    }
  }
}

TEST_F(Images, MultiplyTurnsWhiteIntoTheDrawnColourAndGreenUnderMagentaIntoBlack) {
  Picture magenta{2, 1, {Rgb(255, 0, 255), Rgb(255, 0, 255)}};
  const int handle = Load(test_images::EncodeBmp(magenta));
  Surface target(2, 1, 0);
  target.At(0, 0) = Rgb(255, 255, 255);
  target.At(1, 0) = Rgb(0, 255, 0);
  // Magenta is not black, so the transparent draw still paints it. White times magenta gives
  // magenta; green (0, 255, 0) times magenta (255, 0, 255) gives 0 in every channel.
  kit::DrawImageOn(target.s, 0, 0, handle, true, KIT_BLEND_MULTIPLY);
  EXPECT_EQ(target.At(0, 0), Rgb(255, 0, 255));
  EXPECT_EQ(target.At(1, 0), Rgb(0, 0, 0));
}

TEST_F(Images, SplitTakesFramesRowByRowAndDeriveTakesItsRectangle) {
  // The 40 columns are exactly four frames wide, and row 20 is left over. Seven of the eight grid
  // cells are asked for.
  const Picture sheet = Speckled(40, 21);  // 4 x 2 frames of 10 x 10, with a spare column and row
  const std::vector<std::uint8_t> bytes = test_images::EncodePng(sheet);
  int frames[8];
  // A split returns 0 on success. Frame n comes from column n % 4 and row n / 4, so frame 5 starts
  // at sheet position (10, 10).
  ASSERT_EQ(kit::LoadSplitImageFromMemory(bytes.data(), bytes.size(), "sheet", 7, 4, 2, 10, 10, frames), 0);
  for (int n = 0; n < 7; ++n) {
    SCOPED_TRACE(n);
    ASSERT_NE(frames[n], -1);
    const Picture frame = ReadBack(frames[n], 10, 10);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) ASSERT_EQ(frame.At(x, y), sheet.At(n % 4 * 10 + x, n / 4 * 10 + y)) << x << "," << y;
    // A frame draws no more than its own rectangle.
    const Picture wider = ReadBack(frames[n], 12, 12);
    // 0u means untouched, not drawn black: nothing past the frame's 10 x 10 rectangle was drawn.
    EXPECT_EQ(wider.At(10, 3), 0u);
    EXPECT_EQ(wider.At(3, 10), 0u);
  }
  EXPECT_EQ(kit::LiveImageCount(), 7);

  // A derived image of a frame: coordinates are the frame's own; it shares the sheet's pixels.
  const int derived = DeriveImageHandle(2, 3, 5, 4, frames[5]);
  ASSERT_NE(derived, -1);
  const Picture part = ReadBack(derived, 5, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(part.At(x, y), sheet.At(10 + 2 + x, 10 + 3 + y));
  // A rectangle equal to the whole frame is allowed.
  const int whole = DeriveImageHandle(0, 0, 10, 10, frames[0]);
  EXPECT_NE(whole, -1);

  const struct {
    int x, y, w, h, source;
  } refused[] = {{0, 0, 11, 10, frames[0]}, {1, 0, 10, 10, frames[0]}, {0, 0, 10, 11, frames[0]}, {-1, 0, 5, 5, frames[0]},
                 {0, 0, 0, 5, frames[0]},   {0, 0, 5, -1, frames[0]},  {0, 0, 1, 1, -1},          {0, 0, 1, 1, 0},
                 {0, 0, 1, 1, 12345},       {INT_MAX, 0, 1, 1, frames[0]}, {0, 0, INT_MAX, 1, frames[0]}};
  for (const auto& r : refused) EXPECT_EQ(DeriveImageHandle(r.x, r.y, r.w, r.h, r.source), -1) << r.x << " " << r.w;
  // Seven frames plus two derived images make nine; no refused call added a handle.
  EXPECT_EQ(kit::LiveImageCount(), 9);
}

TEST_F(Images, SplitOutsideTheImageLeavesNoHandle) {
  const std::vector<std::uint8_t> bytes = test_images::EncodeBmp(Speckled(40, 20));
  const struct {
    const char* what;
    int total, perRow, rows, w, h;
  } cases[] = {
      {"a frame too wide", 4, 4, 1, 11, 10},  {"a row too many", 12, 4, 3, 10, 10}, {"more frames than the grid", 9, 4, 2, 10, 10},
      {"no frames", 0, 4, 1, 10, 10},         {"zero per row", 2, 0, 1, 10, 10},   {"zero height", 2, 2, 1, 10, 0},
      {"huge frames", 1, 1, 1, INT_MAX, INT_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int frames[12];
    for (int& f : frames) f = 7;
    EXPECT_EQ(kit::LoadSplitImageFromMemory(bytes.data(), bytes.size(), c.what, c.total, c.perRow, c.rows, c.w, c.h, frames), -1);
    // Only the first total slots are checked; with total 0, none are.
    for (int n = 0; n < c.total; ++n) EXPECT_EQ(frames[n], -1);
  }
  EXPECT_EQ(kit::LiveImageCount(), 0);
  int two[2];
  // Two 20 x 10 frames per row over two rows exactly cover 40 x 20. Asking for 2 frames, fewer
  // than the 4 cells, succeeds.
  EXPECT_EQ(kit::LoadSplitImageFromMemory(bytes.data(), bytes.size(), "whole grid", 2, 2, 2, 20, 10, two), 0);
}

TEST_F(Images, InvalidHandlesDrawNothingAndShutdownReleasesEveryHandle) {
  const int handle = Load(test_images::EncodeBmp(Speckled(4, 4)));
  ASSERT_NE(handle, -1);
  Surface target(8, 8, Rgb(1, 2, 3));
  // The bad handles are 0, handle + 1 (never issued) and the extremes; none changes a pixel.
  for (int bad : {-1, 0, handle + 1, INT_MAX, INT_MIN}) kit::DrawImageOn(target.s, 0, 0, bad, false, KIT_BLEND_NONE);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(target.At(x, y), Rgb(1, 2, 3));
  EXPECT_EQ(DrawImageAt(0, 0, -1, 1), -1);

  // After shutdown the old handle number is invalid and draws nothing.
  kit::ImagesShutdown();
  EXPECT_EQ(kit::LiveImageCount(), 0);
  kit::DrawImageOn(target.s, 0, 0, handle, false, KIT_BLEND_NONE);
  EXPECT_EQ(target.At(0, 0), Rgb(1, 2, 3));
}

}  // namespace

// ---- through the kit: files, the back buffer, the blend mode and EndKit --------------------------

namespace {

class KitImages : public ::testing::Test {
 protected:
  // Each test runs in a folder of its own (test_main), so the AppLog.txt there is its alone.
  void SetUp() override {
    kit_.emplace();
    ASSERT_TRUE(kit_->Started());
    SetTargetScreen(KIT_SCREEN_BACK);
    ClearTargetScreen();
  }
  void TearDown() override { kit_.reset(); }
  // The kit is held in an optional, so a test can end it early and TearDown still resets it.
  std::optional<test_support::HeadlessKit> kit_;
  // Writes the bytes and returns the kit's name for the file, with a backslash as the game writes it.
  std::string Write(const char* name, const std::vector<std::uint8_t>& bytes) {
    EXPECT_TRUE(test_support::WriteFile(dir_ + "/" + name, bytes)) << name;
    // The kit is handed the backslash form, and the loads in these tests succeed with it.
    return dir_ + "\\" + name;
  }
  static void ExpectOnBackBuffer(const Picture& picture, int x, int y) {
    for (int iy = 0; iy < picture.height; ++iy)
      for (int ix = 0; ix < picture.width; ++ix)
        ASSERT_EQ(kit_testing::BackBufferPixel(x + ix, y + iy), picture.At(ix, iy)) << ix << ", " << iy;
  }
  // scratch_ is declared before dir_, so it is built first and dir_ can read its path.
  const test_support::ScratchDir scratch_{"image"};
  const std::string dir_ = scratch_.Path().string();
};

TEST_F(KitImages, FilesAreKnownByTheirBytesNotTheirNames) {
  const Picture picture = Speckled(16, 12);
  // The PNG bytes are stored under a .bmp name and the BMP bytes under .jpg. Both load, so the
  // format is taken from the contents.
  const int fromPng = LoadImageHandle(Write("png_inside.bmp", test_images::EncodePng(picture)).c_str());
  const int fromBmp = LoadImageHandle(Write("bmp_inside.jpg", test_images::EncodeBmp(picture)).c_str());
  ASSERT_NE(fromPng, -1);
  ASSERT_NE(fromBmp, -1);
  EXPECT_NE(fromPng, fromBmp);
  DrawImageAt(0, 0, fromPng, 0);
  DrawImageAt(100, 0, fromBmp, 0);
  ExpectOnBackBuffer(picture, 0, 0);
  ExpectOnBackBuffer(picture, 100, 0);

  EXPECT_EQ(LoadImageHandle((dir_ + "\\missing.bmp").c_str()), -1);
  EXPECT_EQ(LoadImageHandle(dir_.c_str()), -1) << "a directory";
  EXPECT_EQ(LoadImageHandle(nullptr), -1);
  std::vector<std::uint8_t> cut = test_images::EncodePng(picture);
  cut.resize(cut.size() / 2);
  const std::string broken = Write("broken.png", cut);
  EXPECT_EQ(LoadImageHandle(broken.c_str()), -1);
  int frames[4] = {1, 2, 3, 4};
  EXPECT_EQ(LoadSplitImageHandles(broken.c_str(), 4, 4, 1, 4, 4, frames), -1);
  for (int f : frames) EXPECT_EQ(f, -1);
  // Only the two good loads hold handles; the four failed ones left none.
  EXPECT_EQ(kit_testing::LiveImageHandles(), 2);

  kit_->End();
  EXPECT_EQ(kit_testing::LiveImageHandles(), 0) << "EndKit releases every handle";
  std::FILE* log = std::fopen("AppLog.txt", "r");
  ASSERT_NE(log, nullptr);
  std::string text;
  char line[512];
  while (std::fgets(line, sizeof line, log) != nullptr) text += line;
  std::fclose(log);
  // Byte 33 is 8 signature bytes plus the 25-byte IHDR chunk (4 length, 4 type, 13 data, 4 CRC),
  // so the message points at the chunk right after IHDR.
  EXPECT_NE(text.find("broken.png: PNG: chunk IDAT at byte 33 claims"), std::string::npos) << text;
}

TEST_F(KitImages, TransparentDrawLeavesTheBackBufferUnderBlackPixels) {
  const Picture picture = Speckled(16, 12);
  int frames[2];
  // Splits the 16 x 12 sheet into two 8 x 12 frames; frame 1 is columns 8 to 15 of the sheet.
  ASSERT_EQ(LoadSplitImageHandles(Write("sheet.bmp", test_images::EncodeBmp(picture)).c_str(), 2, 2, 1, 8, 12, frames), 0);
  DrawRectangle(0, 0, 40, 40, MakeColorCode(10, 20, 30), 1);
  DrawImageAt(3, 4, frames[1], 1);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 8; ++x) {
      const std::uint32_t src = picture.At(8 + x, y);
      EXPECT_EQ(kit_testing::BackBufferPixel(3 + x, 4 + y), (src & 0xFFFFFF) == 0 ? MakeColorCode(10, 20, 30) : src);
    }
  }
  // Column 11 is one past the frame's last drawn column, 3 + 7 = 10.
  EXPECT_EQ(kit_testing::BackBufferPixel(11, 4), MakeColorCode(10, 20, 30)) << "only the frame's own columns";
}

TEST_F(KitImages, MultiplyModeTurnsWhiteIntoMagentaAndGreenIntoBlack) {
  const unsigned int magenta = MakeColorCode(255, 0, 255);
  const int image = LoadImageHandle(Write("magenta.bmp", test_images::EncodeBmp(Picture{4, 4, std::vector<std::uint32_t>(16, magenta)})).c_str());
  ASSERT_NE(image, -1);
  DrawRectangle(0, 0, 8, 4, MakeColorCode(255, 255, 255), 1);
  DrawRectangle(0, 4, 8, 8, MakeColorCode(0, 255, 0), 1);
  // Multiply mode applies to the rectangle as well as to the images. Row 1 (white) must become
  // magenta, and row 6 (green) black, across x = 0 to 7.
  SetBlendMode(KIT_BLEND_MULTIPLY, 0);
  DrawRectangle(0, 0, 4, 8, magenta, 1);  // the flash box
  DrawImageAt(4, 0, image, 1);
  DrawImageAt(4, 4, image, 1);
  SetBlendMode(KIT_BLEND_NONE, 0);
  for (int x : {0, 3, 4, 7}) {
    EXPECT_EQ(kit_testing::BackBufferPixel(x, 1), magenta) << x;
    EXPECT_EQ(kit_testing::BackBufferPixel(x, 6), MakeColorCode(0, 0, 0)) << x;
  }
  // With mode 0 restored, the image overwrites the black it left before.
  DrawImageAt(4, 4, image, 1);
  EXPECT_EQ(kit_testing::BackBufferPixel(5, 5), magenta) << "mode 0 draws again as it is";
}

}  // namespace
