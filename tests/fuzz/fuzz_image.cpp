// fuzz_image.cpp - the image loader on arbitrary bytes: format detection, the size checks, the
// decoders' error paths, and for what decodes, splitting, deriving and clipped drawing.
#include <cstddef>
#include <cstdint>

#include "kit/image_internal.h"
#include "kit/internal.h"
#include "kit/kit.h"

namespace {

SDL_Surface* Target() {
  static SDL_Surface* target = [] {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 64, 48, 32, SDL_PIXELFORMAT_ARGB8888);
    const SDL_Rect clip{3, 2, 56, 40};
    SDL_SetClipRect(s, &clip);
    return s;
  }();
  return target;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kit::DecodedImage image;
  kit::DecodeError error;
  // Failures go no further: the handle functions would write a log line for each.
  if (!kit::DecodeImage(data, size, image, error)) {
    if (kit::LoadBudgetInUse() != 0) __builtin_trap();  // a refused picture keeps nothing of the budget
    return 0;
  }
  const int width = image.width;
  const int height = image.height;
  std::uint32_t sum = 0;
  for (int i = 0; i < width * height; i += 97) sum += image.pixels[i];
  kit::FreeDecodedImage(image);
  if (kit::LoadBudgetInUse() != 0) __builtin_trap();
  if (width * std::int64_t(height) > (1 << 22)) return int(sum & 0);

  int frames[4] = {-1, -1, -1, -1};
  const int frameWidth = width > 1 ? width / 2 : 1;
  const int frameHeight = height > 1 ? height / 2 : 1;
  const int total = (width > 1 ? 2 : 1) * (height > 1 ? 2 : 1);
  kit::LoadSplitImageFromMemory(data, size, "fuzz", total, width > 1 ? 2 : 1, height > 1 ? 2 : 1, frameWidth,
                                frameHeight, frames);
  const int whole = kit::LoadImageFromMemory(data, size, "fuzz");
  const int part = DeriveImageHandle(width / 3, height / 3, width - width / 3, height - height / 3, whole);
  // Positions from the data's first bytes, around and across every edge of the target.
  const int x = int(data[size / 2]) - 128;
  const int y = int(data[size - 1]) - 128;
  for (int handle : {frames[0], frames[total - 1], whole, part}) {
    kit::DrawImageOn(Target(), x, y, handle, true, KIT_BLEND_NONE);
    kit::DrawImageOn(Target(), -x, y / 2, handle, false, KIT_BLEND_MULTIPLY);
    kit::DrawImageOn(Target(), x / 3, -y, handle, true, KIT_BLEND_MULTIPLY);
  }
  kit::ImagesShutdown();
  if (kit::LoadBudgetInUse() != 0) __builtin_trap();  // pictures and runs gave their share back
  return 0;
}
