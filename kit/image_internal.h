// image_internal.h - the image module's own insides (image.cpp and the decoders), open to its tests,
// benchmarks and fuzz target; no other kit module includes it.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>

namespace kit {

// Anything larger is refused from its header, before pixels are allocated.
constexpr int kMaxImageSide = 16384;
constexpr std::int64_t kMaxImagePixels = std::int64_t{1} << 25;

// A decoded picture: width x height pixels 0xFFRRGGBB, row-major without padding, from malloc.
struct DecodedImage {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  std::int64_t budget = 0;  // taken from the load budget for the pixels; FreeDecodedImage gives it back
};

// Room for a one-line reason why a decode failed.
struct DecodeError {
  char text[256] = {};
  std::int64_t taken = 0;  // load budget taken by TakePictureBudget during this decode
};

void FreeDecodedImage(DecodedImage& image);
// True when width x height may be allocated; otherwise false with the reason.
bool ImageSizeAcceptable(std::int64_t width, std::int64_t height, DecodeError& error);
// Takes width x height pixels from the load budget before they are allocated; false with the reason.
// DecodeImage hands what was taken to the picture, or gives it back when the decode fails.
bool TakePictureBudget(std::int64_t width, std::int64_t height, DecodeError& error);

// Finds the format from the first bytes and decodes. Alpha, where the file has it, is laid over black.
bool DecodeImage(const std::uint8_t* data, std::size_t size, DecodedImage& out, DecodeError& error);
bool DecodeBmp(const std::uint8_t* data, std::size_t size, DecodedImage& out, DecodeError& error);
bool DecodePng(const std::uint8_t* data, std::size_t size, DecodedImage& out, DecodeError& error);
bool DecodeJpeg(const std::uint8_t* data, std::size_t size, DecodedImage& out, DecodeError& error);

// Handles without the file layer: name is only used in the log line of a failure.
int LoadImageFromMemory(const std::uint8_t* data, std::size_t size, const char* name);
int LoadSplitImageFromMemory(const std::uint8_t* data, std::size_t size, const char* name, int total, int perRow,
                             int rows, int frameWidth, int frameHeight, int* handles);

// DrawImageAt onto any 32-bit ARGB surface, in the given blend mode.
void DrawImageOn(SDL_Surface* target, int x, int y, int handle, bool transparent, int blendMode);

}  // namespace kit
