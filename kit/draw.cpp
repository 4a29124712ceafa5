// draw.cpp - clearing, boxes, the blend mode and colours.
#include <algorithm>
#include <cstdint>

#include "internal.h"
#include "kit.h"

namespace {

int blendMode = KIT_BLEND_NONE;

// Clips the half-open box [left, right) by [top, bottom) to the surface and draws nothing if it
// ends up empty. Multiply mode scales each channel and keeps the destination's alpha: a red of 200
// under a colour red of 128 becomes 200 * 128 / 255 = 100.
void FillBox(SDL_Surface* s, int left, int top, int right, int bottom, std::uint32_t color, int mode) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, s->w);
  bottom = std::min(bottom, s->h);
  if (left >= right || top >= bottom) return;
  if (mode != KIT_BLEND_MULTIPLY) {
    SDL_Rect r{left, top, right - left, bottom - top};
    // Every mode other than multiply is a plain fill, with the colour forced opaque.
    SDL_FillRect(s, &r, color | 0xFF000000u);
    return;
  }
  const std::uint32_t cr = (color >> 16) & 255, cg = (color >> 8) & 255, cb = color & 255;
  for (int y = top; y < bottom; ++y) {
    // Each pixel is taken as one 32-bit word, with channels read from bits 16, 8 and 0.
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = left; x < right; ++x) {
      const std::uint32_t p = row[x];
      const std::uint32_t r = ((p >> 16) & 255) * cr / 255, g = ((p >> 8) & 255) * cg / 255, b = (p & 255) * cb / 255;
      row[x] = (p & 0xFF000000u) | (r << 16) | (g << 8) | b;
    }
  }
}

}  // namespace

namespace kit {

int CurrentBlendMode() { return blendMode; }
void ResetBlendMode() { blendMode = KIT_BLEND_NONE; }

}  // namespace kit

// Returns -1 when there is no draw target; otherwise every row gets opaque black up to its width.
int ClearTargetScreen() {
  SDL_Surface* target = kit::DrawTarget();
  if (!target) return -1;
  // Plain stores: SDL_FillRect's streaming stores would push the buffer out of the cache just
  // before the frame is drawn into it.
  for (int y = 0; y < target->h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(target->pixels) + y * target->pitch);
    std::fill(row, row + target->w, 0xFF000000u);
  }
  return 0;
}

// Only the two modes are accepted; any other value returns -1 and keeps the current mode. The
// second argument is ignored.
int SetBlendMode(int mode, int) {
  if (mode != KIT_BLEND_NONE && mode != KIT_BLEND_MULTIPLY) return -1;
  blendMode = mode;
  return 0;
}

int DrawRectangle(int left, int top, int right, int bottom, unsigned int color, int fill) {
  SDL_Surface* target = kit::DrawTarget();
  if (!target) return -1;
  if (fill) {
    FillBox(target, left, top, right, bottom, color, blendMode);
  } else {  // a frame one pixel wide along the inside of the box
    if (left >= right || top >= bottom) return 0;
    FillBox(target, left, top, right, top + 1, color, blendMode);
    // In a box one pixel tall, the bottom strip would repeat the top one and is skipped; the right
    // strip is skipped the same way in a box one pixel wide.
    if (bottom - 1 > top) FillBox(target, left, bottom - 1, right, bottom, color, blendMode);
    FillBox(target, left, top + 1, left + 1, bottom - 1, color, blendMode);
    if (right - 1 > left) FillBox(target, right - 1, top + 1, right, bottom - 1, color, blendMode);
  }
  return 0;
}

unsigned int MakeColorCode(int r, int g, int b) {
  // Each component keeps only its low 8 bits (256 gives 0), and alpha is always 0xFF.
  return 0xFF000000u | (unsigned(r & 255) << 16) | (unsigned(g & 255) << 8) | unsigned(b & 255);
}
