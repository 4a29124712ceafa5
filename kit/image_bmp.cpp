// image_bmp.cpp - Windows and OS/2 bitmaps, read from their own headers.
//
// SDL's loader knows only the common channel masks, so every variant is converted here: 1/2/4/8-bit
// palettes, RLE4 and RLE8, 16-bit 5-5-5 and masked, 24-bit, 32-bit with masks of any order and
// width, top-down rows, and the 12-byte OS/2 header. Bitmaps are opaque here, whatever their
// alpha holds; pixels an RLE stream skips stay black.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "image_internal.h"

namespace kit {

namespace {

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kJpeg = 4, kPng = 5, kAlphaBitfields = 6;

std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint32_t Le16(const std::uint8_t* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8; }

bool Fail(DecodeError& error, const char* why) {
  std::snprintf(error.text, sizeof error.text, "BMP: %s", why);
  return false;
}

// One channel of a masked pixel as 8 bits: a wider one keeps its top bits, a narrower one is
// scaled to 0-255 rounding down, as SDL reads 5-5-5 and 5-6-5.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  int width = 0;

  bool Set(std::uint32_t m) {
    mask = m;
    if (m == 0) return true;  // an absent channel reads as 0
    shift = 0;
    while (!((m >> shift) & 1)) ++shift;
    const std::uint64_t run = std::uint64_t(m) >> shift;
    if ((run & (run + 1)) != 0) return false;  // not one contiguous run of bits
    width = 0;
    while ((run >> width) & 1) ++width;
    return true;
  }
  std::uint32_t Get(std::uint32_t pixel) const {
    if (mask == 0) return 0;
    const std::uint32_t v = (pixel & mask) >> shift;
    if (width >= 8) return v >> (width - 8);
    return v * 255 / ((1u << width) - 1);
  }
};

struct Layout {
  std::int64_t width = 0;
  std::int64_t height = 0;  // always positive; topDown says the order of the rows
  bool topDown = false;
  int bits = 0;
  std::uint32_t compression = kRgb;
  Channel red, green, blue;
  std::uint32_t palette[256] = {};
  int paletteSize = 0;
  std::size_t pixelOffset = 0;
};

std::uint32_t* Row(std::uint32_t* pixels, const Layout& bmp, std::int64_t fileRow) {
  const std::int64_t y = bmp.topDown ? fileRow : bmp.height - 1 - fileRow;
  return pixels + y * bmp.width;
}

std::uint32_t PaletteColour(const Layout& bmp, std::uint32_t index) {
  return index < std::uint32_t(bmp.paletteSize) ? bmp.palette[index] : 0xFF000000u;
}

bool ReadUncompressed(const std::uint8_t* data, std::size_t size, const Layout& bmp, std::uint32_t* pixels,
                      DecodeError& error) {
  const std::size_t stride = std::size_t((bmp.width * bmp.bits + 31) / 32 * 4);
  if (bmp.pixelOffset > size || (size - bmp.pixelOffset) / stride < std::size_t(bmp.height)) {
    return Fail(error, "pixel data cut short");
  }
  for (std::int64_t r = 0; r < bmp.height; ++r) {
    const std::uint8_t* src = data + bmp.pixelOffset + std::size_t(r) * stride;
    std::uint32_t* dst = Row(pixels, bmp, r);
    if (bmp.bits == 24) {  // the usual depth, in a loop of its own without the choice per pixel
      for (std::int64_t x = 0; x < bmp.width; ++x) {
        const std::uint8_t* p = src + x * 3;
        dst[x] = 0xFF000000u | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
      }
      continue;
    }
    for (std::int64_t x = 0; x < bmp.width; ++x) {
      std::uint32_t colour = 0;
      switch (bmp.bits) {
        case 1: case 2: case 4: case 8: {
          const std::int64_t bit = x * bmp.bits;
          const std::uint32_t byte = src[bit / 8];
          const std::uint32_t index = (byte >> (8 - bmp.bits - bit % 8)) & ((1u << bmp.bits) - 1);
          colour = PaletteColour(bmp, index);
          break;
        }
        case 16: case 32: {
          const std::uint32_t p = bmp.bits == 16 ? Le16(src + x * 2) : Le32(src + x * 4);
          colour = 0xFF000000u | bmp.red.Get(p) << 16 | bmp.green.Get(p) << 8 | bmp.blue.Get(p);
          break;
        }
      }
      dst[x] = colour;
    }
  }
  return true;
}

// RLE8 and RLE4: runs and absolute stretches of palette indices, with end-of-line, end-of-bitmap
// and delta escapes. A stream that ends without its end-of-bitmap mark shows what it drew.
bool ReadRle(const std::uint8_t* data, std::size_t size, const Layout& bmp, std::uint32_t* pixels, DecodeError& error) {
  if (bmp.pixelOffset >= size) return Fail(error, "no pixel data");
  for (std::int64_t i = 0; i < bmp.width * bmp.height; ++i) pixels[i] = 0xFF000000u;
  const bool four = bmp.compression == kRle4;
  std::size_t at = bmp.pixelOffset;
  std::int64_t x = 0;
  std::int64_t row = 0;
  auto put = [&](std::uint32_t index) {
    if (x < bmp.width && row < bmp.height) Row(pixels, bmp, row)[x] = PaletteColour(bmp, index);
    ++x;
  };
  while (at + 2 <= size && row < bmp.height) {  // at may pass the end by a pad byte
    const std::uint32_t count = data[at];
    const std::uint32_t value = data[at + 1];
    at += 2;
    if (count > 0) {
      if (x >= bmp.width) {
        x += count;  // past the row's end: nothing to draw
        continue;
      }
      for (std::uint32_t i = 0; i < count; ++i) put(four ? (i & 1 ? value & 15 : value >> 4) : value);
    } else if (value == 0) {
      x = 0;
      ++row;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (size - at < 2) break;
      x += data[at];
      row += data[at + 1];
      at += 2;
    } else {
      const std::size_t bytes = four ? (value + 1) / 2 : value;
      if (size - at < bytes) break;
      for (std::uint32_t i = 0; i < value; ++i) {
        const std::uint32_t byte = data[at + (four ? i / 2 : i)];
        put(four ? (i & 1 ? byte & 15 : byte >> 4) : byte);
      }
      at += bytes + (bytes & 1);  // absolute stretches are padded to 16 bits
    }
  }
  return true;
}

}  // namespace

bool DecodeBmp(const std::uint8_t* data, std::size_t size, DecodedImage& out, DecodeError& error) {
  if (size < 26) return Fail(error, "truncated header");
  const std::uint32_t infoSize = Le32(data + 14);
  if (infoSize < 12 || infoSize > size - 14) return Fail(error, "truncated header");
  Layout bmp;
  std::size_t paletteEntry = 4;
  int planes = 0;
  if (infoSize == 12) {  // OS/2 1.x core header
    bmp.width = Le16(data + 18);
    bmp.height = Le16(data + 20);
    planes = int(Le16(data + 22));
    bmp.bits = int(Le16(data + 24));
    paletteEntry = 3;
  } else {
    if (infoSize < 16) return Fail(error, "truncated header");
    bmp.width = static_cast<std::int32_t>(Le32(data + 18));
    bmp.height = static_cast<std::int32_t>(Le32(data + 22));
    planes = int(Le16(data + 26));
    bmp.bits = int(Le16(data + 28));
    if (infoSize >= 20) bmp.compression = Le32(data + 30);
    if (bmp.height < 0) {
      bmp.height = -bmp.height;
      bmp.topDown = true;
    }
  }
  // OS/2 2.x headers (16 to 64 bytes, not Windows' 40, 52 or 56) use 3 and 4 for Huffman and RLE24.
  const bool os2v2 = infoSize > 12 && infoSize <= 64 && infoSize != 40 && infoSize != 52 && infoSize != 56;
  if (os2v2 && (bmp.compression == 3 || bmp.compression == 4)) {
    return Fail(error, "OS/2 Huffman and RLE24 compression are not supported");
  }
  if (bmp.compression == kJpeg || bmp.compression == kPng) return Fail(error, "embedded JPEG or PNG is not supported");
  if (planes != 1) return Fail(error, "plane count is not 1");
  if (!ImageSizeAcceptable(bmp.width, bmp.height, error)) return false;

  const bool masked = bmp.compression == kBitfields || bmp.compression == kAlphaBitfields;
  const bool rle = bmp.compression == kRle8 || bmp.compression == kRle4;
  if (bmp.compression > kAlphaBitfields) return Fail(error, "unknown compression");
  if ((bmp.compression == kRle8 && bmp.bits != 8) || (bmp.compression == kRle4 && bmp.bits != 4) ||
      (masked && bmp.bits != 16 && bmp.bits != 32)) {
    return Fail(error, "compression does not fit the bit depth");
  }
  if (bmp.bits != 1 && bmp.bits != 2 && bmp.bits != 4 && bmp.bits != 8 && bmp.bits != 16 && bmp.bits != 24 &&
      bmp.bits != 32) {
    return Fail(error, "unsupported bit depth");
  }

  // Channel masks: inside a v2+ header, or just after a 40-byte one; the alpha mask is not used.
  std::size_t paletteStart = 14 + infoSize;
  std::uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};  // 16-bit default: 5-5-5
  if (bmp.bits == 32) {
    masks[0] = 0xFF0000;
    masks[1] = 0xFF00;
    masks[2] = 0xFF;
  }
  if (masked) {
    std::size_t at = 14 + 40;
    if (infoSize < 52) {
      if (infoSize != 40) return Fail(error, "channel masks without room for them");
      paletteStart += bmp.compression == kAlphaBitfields ? 16 : 12;
      if (paletteStart > size) return Fail(error, "truncated channel masks");
    }
    for (int i = 0; i < 3; ++i) masks[i] = Le32(data + at + std::size_t(i) * 4);
  }
  if (!bmp.red.Set(masks[0]) || !bmp.green.Set(masks[1]) || !bmp.blue.Set(masks[2])) {
    return Fail(error, "a channel mask is not one run of bits");
  }

  std::size_t offset = Le32(data + 10);
  if (bmp.bits <= 8) {
    std::uint32_t count = 1u << bmp.bits;
    if (infoSize >= 36) {
      const std::uint32_t used = Le32(data + 46);
      if (used != 0 && used < count) count = used;
    }
    // Some writers give fewer entries than the depth allows: the offset of the pixels says so.
    const std::size_t end = offset > paletteStart && offset <= size ? offset : size;
    if (end > paletteStart) count = std::min<std::uint32_t>(count, std::uint32_t((end - paletteStart) / paletteEntry));
    else count = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t* p = data + paletteStart + i * paletteEntry;
      bmp.palette[i] = 0xFF000000u | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    }
    bmp.paletteSize = int(count);
    if (offset == 0) offset = paletteStart + count * paletteEntry;
  } else if (offset == 0) {
    offset = paletteStart;
  }
  bmp.pixelOffset = offset;

  if (!TakePictureBudget(bmp.width, bmp.height, error)) return false;
  auto* pixels = static_cast<std::uint32_t*>(std::malloc(std::size_t(bmp.width * bmp.height) * 4));
  if (pixels == nullptr) {
    std::snprintf(error.text, sizeof error.text, "BMP: out of memory for %lld x %lld",
                  static_cast<long long>(bmp.width), static_cast<long long>(bmp.height));
    return false;
  }
  const bool ok = rle ? ReadRle(data, size, bmp, pixels, error) : ReadUncompressed(data, size, bmp, pixels, error);
  if (!ok) {
    std::free(pixels);
    return false;
  }
  out.pixels = pixels;
  out.width = int(bmp.width);
  out.height = int(bmp.height);
  return true;
}

}  // namespace kit
