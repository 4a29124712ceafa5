// bmp_test.cpp - the bitmap variants a standard reader takes, written byte by byte here and
// compared with the picture they were made from, or with SDL's own decode where SDL reads them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "kit/image_internal.h"
#include "tests/support/scratch.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Le16(Bytes& b, std::uint32_t v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
void Le32(Bytes& b, std::uint32_t v) {
  Le16(b, v & 0xFFFF);
  Le16(b, v >> 16);
}

constexpr int kWidth = 13;  // odd, so that every depth pads its rows
constexpr int kHeight = 5;

// What a bitmap file says about itself; the pixel bytes come ready packed.
struct Header {
  std::uint32_t infoSize = 40;
  int bits = 24;
  std::uint32_t compression = 0;
  std::vector<std::uint32_t> masks;  // inside a v3+ header, or after a 40-byte one
  std::vector<std::uint32_t> palette;  // 0xRRGGBB
  bool topDown = false;
};

Bytes Bmp(const Header& h, const Bytes& pixels, int width = kWidth, int height = kHeight) {
  Bytes info;
  if (h.infoSize == 12) {
    Le32(info, 12);
    Le16(info, std::uint32_t(width));
    Le16(info, std::uint32_t(height));
    Le16(info, 1);
    Le16(info, std::uint32_t(h.bits));
  } else {
    Le32(info, h.infoSize);
    Le32(info, std::uint32_t(width));
    Le32(info, std::uint32_t(h.topDown ? -height : height));
    Le16(info, 1);
    Le16(info, std::uint32_t(h.bits));
    Le32(info, h.compression);
    Le32(info, std::uint32_t(pixels.size()));
    Le32(info, 2835);
    Le32(info, 2835);
    Le32(info, std::uint32_t(h.palette.size()));
    Le32(info, 0);
    for (std::uint32_t m : h.masks) Le32(info, m);
    if (h.infoSize > 40) info.resize(h.infoSize, 0);
    else info.resize(40 + h.masks.size() * 4, 0);
  }
  Bytes pal;
  for (std::uint32_t c : h.palette) {
    pal.push_back(std::uint8_t(c));
    pal.push_back(std::uint8_t(c >> 8));
    pal.push_back(std::uint8_t(c >> 16));
    if (h.infoSize != 12) pal.push_back(0);
  }
  Bytes out{'B', 'M'};
  const std::uint32_t offset = std::uint32_t(14 + info.size() + pal.size());
  Le32(out, offset + std::uint32_t(pixels.size()));
  Le32(out, 0);
  Le32(out, offset);
  out.insert(out.end(), info.begin(), info.end());
  out.insert(out.end(), pal.begin(), pal.end());
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

std::uint32_t Argb(std::uint32_t rgb) { return 0xFF000000u | rgb; }

// A palette of up to 16 colours and the index of each pixel, with a black one among them.
const std::uint32_t kColours[16] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFEDCBA, 0x808080, 0xFFFFFF,
                                    0x0F1E2D, 0xA0B0C0, 0x55AA55, 0x010203, 0xC0FFEE, 0xBADA55, 0x7F7F00, 0x00007F};
int IndexAt(int x, int y, int colours) { return (x * 3 + y * 5 + x * y) % colours; }

// Rows of palette indices packed at the given depth, bottom row first unless top-down.
Bytes PackIndices(int bits, int colours, bool topDown) {
  Bytes out;
  const std::size_t stride = std::size_t((kWidth * bits + 31) / 32 * 4);
  for (int r = 0; r < kHeight; ++r) {
    const int y = topDown ? r : kHeight - 1 - r;
    Bytes row(stride, 0);
    for (int x = 0; x < kWidth; ++x) {
      const int bit = x * bits;
      row[std::size_t(bit / 8)] |= std::uint8_t(IndexAt(x, y, colours) << (8 - bits - bit % 8));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

std::vector<std::uint32_t> IndexedPicture(int colours) {
  std::vector<std::uint32_t> p;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) p.push_back(Argb(kColours[IndexAt(x, y, colours)]));
  return p;
}

// Colours whose channels any mask of 4 bits or more holds exactly (multiples of 17).
std::uint32_t TrueColourAt(int x, int y) {
  return Argb(std::uint32_t((x * 5) % 16 * 17) << 16 | std::uint32_t((y * 7 + x) % 16 * 17) << 8 |
              std::uint32_t((x + y * 3) % 16 * 17));
}

// Channels in the masks' bits (a mask of 8 bits or more gets the value widened by repeating its bits).
std::uint32_t PackMasked(std::uint32_t argb, const std::uint32_t masks[4]) {
  std::uint32_t out = 0;
  const std::uint32_t channels[4] = {(argb >> 16) & 255, (argb >> 8) & 255, argb & 255, 0x80};
  for (int c = 0; c < 4; ++c) {
    const std::uint32_t mask = masks[c];
    if (mask == 0) continue;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    int width = 0;
    while (width + shift < 32 && ((mask >> (shift + width)) & 1)) ++width;
    std::uint64_t v = 0;
    for (int have = 0; have < width; have += 8) v = v << 8 | channels[c];  // 8, 16, 24 bits of repeats
    const int total = ((width + 7) / 8) * 8;
    v >>= total - width;
    out |= std::uint32_t(v << shift) & mask;
  }
  return out;
}

Bytes PackTrueColour(int bits, const std::uint32_t masks[4], bool topDown) {
  Bytes out;
  const std::size_t stride = std::size_t((kWidth * bits + 31) / 32 * 4);
  for (int r = 0; r < kHeight; ++r) {
    const int y = topDown ? r : kHeight - 1 - r;
    Bytes row;
    for (int x = 0; x < kWidth; ++x) {
      const std::uint32_t v = bits == 24 ? TrueColourAt(x, y) & 0xFFFFFF : PackMasked(TrueColourAt(x, y), masks);
      for (int b = 0; b < bits / 8; ++b) row.push_back(std::uint8_t(v >> (8 * b)));
    }
    row.resize(stride, 0);
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

std::vector<std::uint32_t> TrueColourPicture() {
  std::vector<std::uint32_t> p;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) p.push_back(TrueColourAt(x, y));
  return p;
}

std::vector<std::uint32_t> Decode(const Bytes& bytes, std::string& error) {
  kit::DecodedImage image;
  kit::DecodeError why;
  if (!kit::DecodeImage(bytes.data(), bytes.size(), image, why)) {
    error = why.text;
    return {};
  }
  std::vector<std::uint32_t> out(image.pixels, image.pixels + std::size_t(image.width) * std::size_t(image.height));
  if (image.width != kWidth || image.height != kHeight) error = "wrong size";
  kit::FreeDecodedImage(image);
  return out;
}

// SDL's own reading of the file, made opaque as the kit makes bitmaps; empty when SDL refuses it.
std::vector<std::uint32_t> SdlDecode(const Bytes& bytes) {
  SDL_Surface* loaded = SDL_LoadBMP_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1);
  if (loaded == nullptr) return {};
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  std::vector<std::uint32_t> out;
  for (int y = 0; y < argb->h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(argb->pixels) + y * argb->pitch);
    for (int x = 0; x < argb->w; ++x) out.push_back(row[x] | 0xFF000000u);
  }
  SDL_FreeSurface(argb);
  return out;
}

int Difference(std::uint32_t a, std::uint32_t b) {
  int worst = 0;
  for (int shift = 0; shift < 32; shift += 8) worst = std::max(worst, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
  return worst;
}

void ExpectSame(const std::vector<std::uint32_t>& got, const std::vector<std::uint32_t>& want, int tolerance = 0) {
  ASSERT_EQ(got.size(), want.size());
  int wrong = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (Difference(got[i], want[i]) > tolerance && ++wrong <= 3) {
      ADD_FAILURE() << "pixel (" << i % kWidth << ", " << i / kWidth << "): " << std::hex << got[i] << " != " << want[i];
    }
  }
}

TEST(Bitmaps, PaletteDepthsAndHeadersGiveThePaletteColours) {
  struct Case {
    const char* what;
    std::uint32_t infoSize;
    int bits;
    int colours;
    bool topDown;
  };
  const Case cases[] = {
      {"1-bit", 40, 1, 2, false},          {"2-bit", 40, 2, 4, false},
      {"4-bit", 40, 4, 16, false},         {"8-bit, 16 colours used", 40, 8, 16, false},
      {"8-bit top-down", 40, 8, 16, true}, {"4-bit, v5 header", 124, 4, 16, false},
      {"OS/2 core, 1-bit", 12, 1, 2, false}, {"OS/2 core, 8-bit", 12, 8, 16, false},
      {"OS/2 2.x, 64-byte header", 64, 4, 16, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Header h;
    h.infoSize = c.infoSize;
    h.bits = c.bits;
    h.topDown = c.topDown;
    h.palette.assign(kColours, kColours + c.colours);
    const Bytes file = Bmp(h, PackIndices(c.bits, c.colours, c.topDown));
    std::string error;
    ExpectSame(Decode(file, error), IndexedPicture(c.colours));
    EXPECT_EQ(error, "");
    // SDL reads most of these too, and must agree where it does.
    const std::vector<std::uint32_t> sdl = SdlDecode(file);
    if (!sdl.empty()) ExpectSame(sdl, IndexedPicture(c.colours));
  }
}

TEST(Bitmaps, MasksInAnyOrderAndWidthGiveTheirChannels) {
  struct Case {
    const char* what;
    std::uint32_t infoSize;
    int bits;
    std::uint32_t compression;
    std::uint32_t masks[4];  // red, green, blue, alpha
    bool topDown;
  };
  const Case cases[] = {
      {"32-bit BI_RGB", 40, 32, 0, {0xFF0000, 0xFF00, 0xFF, 0}, false},
      {"32-bit, channels in the high bytes", 40, 32, 3, {0xFF000000, 0xFF0000, 0xFF00, 0}, false},
      {"32-bit, blue green red alpha", 40, 32, 3, {0xFF00, 0xFF0000, 0xFF000000, 0}, false},
      {"32-bit alpha bitfields, alpha low", 40, 32, 6, {0xFF000000, 0xFF00, 0xFF0000, 0xFF}, true},
      {"32-bit 10-10-10-2 in a v4 header", 108, 32, 3, {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000}, false},
      {"32-bit 11-11-10", 56, 32, 3, {0x3FF, 0x1FFC00, 0xFFE00000, 0}, false},
      {"16-bit 4-4-4-4 alpha bitfields in a v5 header", 124, 16, 6, {0x0F00, 0x00F0, 0x000F, 0xF000}, false},
      {"16-bit 4-4-4, blue highest", 40, 16, 3, {0x000F, 0x00F0, 0x0F00, 0}, true},
      {"24-bit", 40, 24, 0, {0, 0, 0, 0}, false},
      {"24-bit top-down", 40, 24, 0, {0, 0, 0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Header h;
    h.infoSize = c.infoSize;
    h.bits = c.bits;
    h.compression = c.compression;
    h.topDown = c.topDown;
    if (c.compression == 3) h.masks.assign(c.masks, c.masks + 3);
    if (c.compression == 6 || (c.compression == 3 && c.infoSize >= 56)) h.masks.assign(c.masks, c.masks + 4);
    const std::uint32_t standard[4] = {0xFF0000, 0xFF00, 0xFF, 0};
    const Bytes file = Bmp(h, PackTrueColour(c.bits, c.compression == 0 ? standard : c.masks, c.topDown));
    std::string error;
    ExpectSame(Decode(file, error), TrueColourPicture());
    EXPECT_EQ(error, "");
  }
}

// 5-bit and 6-bit channels hold no exact 8-bit values: SDL's reading is the reference, give or
// take the rounding of the last bit (SDL's 6-bit table is one low in places).
TEST(Bitmaps, SixteenBitFiveFiveFiveAndFiveSixFiveAgreeWithSdl) {
  Bytes pixels;
  const std::size_t stride = std::size_t((kWidth * 16 + 31) / 32 * 4);
  for (int r = 0; r < kHeight; ++r) {
    Bytes row;
    for (int x = 0; x < kWidth; ++x) Le16(row, std::uint32_t(x * 2477 + r * 9173 + 11) & 0xFFFF);
    row.resize(stride, 0);
    pixels.insert(pixels.end(), row.begin(), row.end());
  }
  Header plain;
  plain.bits = 16;
  Header wide = plain;
  wide.compression = 3;
  wide.masks = {0xF800, 0x07E0, 0x001F};
  for (const Header& h : {plain, wide}) {
    const Bytes file = Bmp(h, pixels);
    const std::vector<std::uint32_t> sdl = SdlDecode(file);
    ASSERT_FALSE(sdl.empty()) << SDL_GetError();
    std::string error;
    ExpectSame(Decode(file, error), sdl, 1);
  }
}

// Runs, absolute stretches, a delta that skips pixels (they stay black), end of line and of bitmap.
TEST(Bitmaps, RunLengthEncodedBitmapsDrawTheirRunsAndSkips) {
  std::vector<std::uint32_t> want(kWidth * kHeight, 0xFF000000u);
  auto set = [&](int x, int rowFromBottom, int index) { want[std::size_t((kHeight - 1 - rowFromBottom) * kWidth + x)] = Argb(kColours[index]); };
  Bytes rle8;
  // Bottom row: a run of 5 of colour 1, then an absolute stretch of 3 (padded), then 5 of colour 4.
  rle8.insert(rle8.end(), {5, 1, 0, 3, 2, 3, 5, 0, 5, 4, 0, 0});
  for (int x = 0; x < 5; ++x) set(x, 0, 1);
  set(5, 0, 2), set(6, 0, 3), set(7, 0, 5);
  for (int x = 8; x < 13; ++x) set(x, 0, 4);
  // Next row: 2 of colour 6, then a delta of 4 right and 2 up, then 3 of colour 7; then the end.
  rle8.insert(rle8.end(), {2, 6, 0, 2, 4, 2, 3, 7, 0, 1});
  set(0, 1, 6), set(1, 1, 6);
  for (int x = 6; x < 9; ++x) set(x, 3, 7);
  Header h8;
  h8.bits = 8;
  h8.compression = 1;
  h8.palette.assign(kColours, kColours + 16);
  std::string error;
  ExpectSame(Decode(Bmp(h8, rle8), error), want);
  EXPECT_EQ(error, "");
  const std::vector<std::uint32_t> sdl = SdlDecode(Bmp(h8, rle8));
  ASSERT_FALSE(sdl.empty());
  ExpectSame(sdl, want);

  // RLE4: a run alternates its two nibbles; an absolute stretch of 5 nibbles takes 3 bytes, padded to 4.
  std::fill(want.begin(), want.end(), 0xFF000000u);
  Bytes rle4{7, 0x12, 0, 5, 0x34, 0x56, 0x70, 0, 0, 0, 13, 0xAB, 0, 1};
  for (int x = 0; x < 7; ++x) set(x, 0, x % 2 ? 2 : 1);
  for (int x = 0; x < 5; ++x) set(7 + x, 0, 3 + x);
  for (int x = 0; x < 13; ++x) set(x, 1, x % 2 ? 11 : 10);
  Header h4 = h8;
  h4.bits = 4;
  h4.compression = 2;
  ExpectSame(Decode(Bmp(h4, rle4), error), want);
  EXPECT_EQ(error, "");
}

TEST(Bitmaps, UnreadableVariantsAreRefusedWithTheirReason) {
  Header masked;
  masked.bits = 32;
  masked.compression = 3;
  masked.masks = {0xF0F00000, 0xFF00, 0xFF};
  Header rleDepth;
  rleDepth.bits = 24;
  rleDepth.compression = 1;
  Header os2Huffman;
  os2Huffman.infoSize = 64;
  os2Huffman.bits = 1;
  os2Huffman.compression = 3;
  os2Huffman.palette = {0, 0xFFFFFF};
  const std::uint32_t standard[4] = {0xFF0000, 0xFF00, 0xFF, 0};
  struct Case {
    const char* what;
    Bytes file;
    const char* reason;
  };
  const Case cases[] = {
      {"a mask with a gap", Bmp(masked, PackTrueColour(32, standard, false)), "not one run of bits"},
      {"RLE8 on 24 bits", Bmp(rleDepth, PackTrueColour(24, standard, false)), "does not fit the bit depth"},
      {"OS/2 Huffman", Bmp(os2Huffman, PackIndices(1, 2, false)), "Huffman"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_TRUE(Decode(c.file, error).empty());
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// The game's own pictures decode exactly as SDL reads them.
TEST(Bitmaps, TheGamesOwnPicturesMatchSdl) {
  for (const char* name : {"C_JIKI_R", "DARK_MIS", "PEN", "TITLE", "ZAKO_ABCD", "bakuen", "bakuenj", "map01", "tekitama"}) {
    SCOPED_TRACE(name);
    const std::string path = (test_support::SourceMedia() / (std::string(name) + ".bmp")).string();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    Bytes bytes;
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(std::uint8_t(c));
    std::fclose(f);
    kit::DecodedImage image;
    kit::DecodeError why;
    ASSERT_TRUE(kit::DecodeImage(bytes.data(), bytes.size(), image, why)) << why.text;
    const std::vector<std::uint32_t> got(image.pixels, image.pixels + std::size_t(image.width) * std::size_t(image.height));
    kit::FreeDecodedImage(image);
    EXPECT_EQ(got, SdlDecode(bytes));
  }
}

}  // namespace
