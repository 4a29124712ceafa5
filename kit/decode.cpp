// decode.cpp - picks the decoder from a file's first bytes; BMP through SDL.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "image_internal.h"

namespace kit {

namespace {

// Reads four bytes as one unsigned value with the first byte lowest, which is how BMP headers
// store their fields; the caller must make sure all four bytes lie inside the buffer.
std::uint32_t ReadLe32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
// The bytes are promoted to int before the shift, so p[1] keeps its bits before the result is
// narrowed to 16 bits.
std::uint16_t ReadLe16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

}  // namespace

// Every field is reset as well as freed, so a second call frees only a null pointer, which
// std::free ignores.
void FreeDecodedImage(DecodedImage& image) {
  std::free(image.pixels);
  image = DecodedImage{};
}

// The sides are 64-bit, and their product is reached only after both have passed the side limit,
// so the pixel test cannot overflow.
bool ImageSizeAcceptable(std::int64_t width, std::int64_t height, DecodeError& error) {
  if (width <= 0 || height <= 0) {
    std::snprintf(error.text, sizeof error.text, "empty image (%lld x %lld)", static_cast<long long>(width),
                  static_cast<long long>(height));
    return false;
  }
  if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels) {
    std::snprintf(error.text, sizeof error.text, "image too large (%lld x %lld)", static_cast<long long>(width),
                  static_cast<long long>(height));
    return false;
  }
  return true;
}

// Each length test comes before its byte comparison, so a short buffer is never read past its end.
// Only the PNG signature, the JPEG start bytes and 'B' 'M' are recognised.
bool DecodeImage(const std::uint8_t* data, std::size_t size, DecodedImage& out, DecodeError& error) {
  static const std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  out = DecodedImage{};
  if (size >= 8 && std::memcmp(data, kPngSignature, 8) == 0) return DecodePng(data, size, out, error);
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return DecodeJpeg(data, size, out, error);
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return DecodeBmp(data, size, out, error);
  std::snprintf(error.text, sizeof error.text, "not a BMP, PNG or JPEG image");
  return false;
}

bool DecodeBmp(const std::uint8_t* data, std::size_t size, DecodedImage& out, DecodeError& error) {
  // SDL allocates the whole surface from the header, so the size is checked here first.
  if (size < 26) {
    std::snprintf(error.text, sizeof error.text, "truncated BMP header");
    return false;
  }
  const std::uint32_t infoSize = ReadLe32(data + 14);
  std::int64_t width = 0;
  std::int64_t height = 0;
  // A 12-byte info header stores 16-bit sides; any other size is read as signed 32-bit sides at
  // the same offsets. A height of -100 marks top-down rows and is checked as 100.
  if (infoSize == 12) {
    width = ReadLe16(data + 18);
    height = ReadLe16(data + 20);
  } else {
    width = static_cast<std::int32_t>(ReadLe32(data + 18));
    height = static_cast<std::int32_t>(ReadLe32(data + 22));
    if (height < 0) height = -height;  // top-down rows
  }
  if (!ImageSizeAcceptable(width, height, error)) return false;

  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (rw == nullptr) {
    std::snprintf(error.text, sizeof error.text, "BMP: %.200s", SDL_GetError());
    return false;
  }
  // The second argument makes SDL close rw itself, so no path here closes it.
  SDL_Surface* loaded = SDL_LoadBMP_RW(rw, 1);
  if (loaded == nullptr) {
    std::snprintf(error.text, sizeof error.text, "BMP: %.200s", SDL_GetError());
    return false;
  }
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (argb == nullptr) {
    std::snprintf(error.text, sizeof error.text, "BMP: %.200s", SDL_GetError());
    return false;
  }
  bool ok = false;
  const int w = argb->w;
  const int h = argb->h;
  // Rows are copied through the surface's pitch, which may include padding, into a packed buffer
  // of exactly w pixels per row.
  auto* pixels = static_cast<std::uint32_t*>(std::malloc(std::size_t(w) * std::size_t(h) * 4));
  if (pixels == nullptr) {
    std::snprintf(error.text, sizeof error.text, "out of memory for %d x %d", w, h);
  } else if (SDL_LockSurface(argb) == 0) {
    for (int y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(argb->pixels) +
                                                                std::size_t(y) * std::size_t(argb->pitch));
      std::uint32_t* dst = pixels + std::size_t(y) * std::size_t(w);
      // Bitmaps are opaque here, whatever their fourth byte holds.
      for (int x = 0; x < w; ++x) dst[x] = row[x] | 0xFF000000u;
    }
    SDL_UnlockSurface(argb);
    out.pixels = pixels;
    out.width = w;
    out.height = h;
    ok = true;
  } else {
    std::snprintf(error.text, sizeof error.text, "BMP: %.200s", SDL_GetError());
    std::free(pixels);
  }
  // The converted surface is freed on every path, and out is filled only when the copy succeeded.
  SDL_FreeSurface(argb);
  return ok;
}

}  // namespace kit
