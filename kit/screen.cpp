// screen.cpp - the back buffer, clearing, presenting with frame pacing, boxes, blend mode, colours.
#include <algorithm>
#include <cstring>
#include <string>

#include "core.h"
#include "internal.h"
#include "kit.h"

namespace {

struct ScreenState {
  SDL_Surface* back = nullptr;     // what the game draws into once it targets KIT_SCREEN_BACK
  SDL_Surface* front = nullptr;    // scratch target before that: drawn into, never shown
  SDL_Surface* present = nullptr;  // the back buffer with the on-screen text, as shown
  SDL_Texture* texture = nullptr;
  bool targetBack = false;
  int blendMode = KIT_BLEND_NONE;
  int presents = 0;                // of the back buffer, since InitKit
  std::uint32_t virtualPhase = 0;  // presents since InitKit, modulo the refresh rate

  // Pacing by timer, for displays whose presents do not wait.
  bool timerPacing = false;
  double deadline = 0;             // performance-counter units
};

ScreenState scr;
std::string onScreenText;

SDL_Surface* NewSurface() {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, KIT_SCREEN_WIDTH, KIT_SCREEN_HEIGHT, 32, SDL_PIXELFORMAT_ARGB8888);
  if (s) SDL_FillRect(s, nullptr, 0xFF000000u);
  return s;
}

// The virtual clock steps by whole milliseconds that add up to exactly one second per hz presents
// (60 Hz: 17, 17, 16, ...).
std::uint32_t VirtualStep() {
  const std::uint32_t hz = static_cast<std::uint32_t>(std::max(1, kit::core::RefreshRate()));
  const std::uint32_t k = scr.virtualPhase;
  const std::uint32_t step = ((k + 1) * 1000 + hz - 1) / hz - (k * 1000 + hz - 1) / hz;
  scr.virtualPhase = (k + 1) % hz;
  return step;
}

void WaitForDeadline() {
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  const double period = freq / std::max(1, kit::core::RefreshRate());
  double now = static_cast<double>(SDL_GetPerformanceCounter());
  scr.deadline = scr.deadline == 0 ? now + period : scr.deadline + period;
  if (now >= scr.deadline) {
    // Late (a long frame): start afresh rather than rush to catch up.
    if (now - scr.deadline > period) scr.deadline = now;
    return;
  }
  // Sleep to about 2 ms before the deadline, then spin: SDL_Delay overshoots by up to 2 ms.
  for (;;) {
    now = static_cast<double>(SDL_GetPerformanceCounter());
    const double leftMs = (scr.deadline - now) * 1000.0 / freq;
    if (leftMs <= 0) break;
    if (leftMs > 2.5) SDL_Delay(static_cast<Uint32>(leftMs - 2.0));
  }
}

// Shows the (black) texture a few times and times it: a driver whose presents do not wait for
// the display (dummy, software paths, Xvfb's own 62.5 Hz) is then paced by the timer instead, before
// the game's first present, so its calibration sees the display's period.
bool PresentsArePaced() {
  SDL_Renderer* renderer = kit::core::Renderer();
  auto show = [&] {
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, scr.texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
  };
  show();  // the first presents map the window and warm the driver up; they are slow
  show();
  constexpr int kTimed = 7;
  double intervals[kTimed];
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  Uint64 last = SDL_GetPerformanceCounter();
  for (double& interval : intervals) {
    show();
    const Uint64 now = SDL_GetPerformanceCounter();
    interval = static_cast<double>(now - last) * 1000.0 / freq;
    last = now;
  }
  std::sort(intervals, intervals + kTimed);
  const double period = 1000.0 / std::max(1, kit::core::RefreshRate());
  const double median = intervals[kTimed / 2];
  kit::Log("InitKit: presents take %.2f ms (display period %.2f ms)", median, period);
  return median >= 0.97 * period;
}

void FillBox(SDL_Surface* s, int left, int top, int right, int bottom, std::uint32_t color, int mode) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, s->w);
  bottom = std::min(bottom, s->h);
  if (left >= right || top >= bottom) return;
  if (mode != KIT_BLEND_MULTIPLY) {
    SDL_Rect r{left, top, right - left, bottom - top};
    SDL_FillRect(s, &r, color | 0xFF000000u);
    return;
  }
  const std::uint32_t cr = (color >> 16) & 255, cg = (color >> 8) & 255, cb = color & 255;
  for (int y = top; y < bottom; ++y) {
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

SDL_Surface* DrawTarget() { return scr.targetBack ? scr.back : scr.front; }
SDL_Surface* BackBuffer() { return scr.back; }
int CurrentBlendMode() { return scr.blendMode; }
const std::string& OnScreenText() { return onScreenText; }

}  // namespace kit

namespace kit::core {

bool ScreenInit(bool timerPacing) {  // true: the timer or the virtual clock paces already
  scr = ScreenState{};
  scr.timerPacing = timerPacing;
  onScreenText.clear();
  scr.back = NewSurface();
  scr.front = NewSurface();
  scr.present = NewSurface();
  scr.texture = SDL_CreateTexture(Renderer(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, KIT_SCREEN_WIDTH,
                                  KIT_SCREEN_HEIGHT);
  if (!scr.back || !scr.front || !scr.present || !scr.texture) {
    kit::Log("InitKit: no back buffer: %s", SDL_GetError());
    ScreenShutdown();
    return false;
  }
  SDL_UpdateTexture(scr.texture, nullptr, scr.present->pixels, scr.present->pitch);
  if (!scr.timerPacing && !PresentsArePaced()) {
    scr.timerPacing = true;
    kit::Log("InitKit: presents do not wait for the display; pacing by timer");
  }
  scr.deadline = static_cast<double>(SDL_GetPerformanceCounter());
  return true;
}

void ScreenShutdown() {
  if (scr.texture) SDL_DestroyTexture(scr.texture);
  SDL_FreeSurface(scr.back);
  SDL_FreeSurface(scr.front);
  SDL_FreeSurface(scr.present);
  scr = ScreenState{};
  onScreenText.clear();
}

int BackPresentCount() { return scr.presents; }
SDL_Surface* LastPresented() { return scr.present; }

}  // namespace kit::core

int SetTargetScreen(int screen) {
  if (screen == KIT_SCREEN_BACK)
    scr.targetBack = true;
  else if (screen == KIT_SCREEN_FRONT)
    scr.targetBack = false;
  else
    return -1;
  return 0;
}

int ClearTargetScreen() {
  SDL_Surface* target = kit::DrawTarget();
  if (!target) return -1;
  SDL_FillRect(target, nullptr, 0xFF000000u);
  return 0;
}

int PresentScreen() {
  if (!kit::core::Started()) return -1;
  ProcessMessage();  // keeps the window answering; waits here while it is inactive
  const bool closed = kit::core::WindowClosed();
  if (scr.targetBack) {
    // The text goes over a copy, so presenting the same buffer twice does not draw it twice.
    std::memcpy(scr.present->pixels, scr.back->pixels, static_cast<std::size_t>(scr.back->pitch) * scr.back->h);
    if (!onScreenText.empty()) kit::DrawOnScreenText(scr.present, onScreenText);
    if (!closed) SDL_UpdateTexture(scr.texture, nullptr, scr.present->pixels, scr.present->pitch);
  }
  if (!closed) {
    SDL_Renderer* renderer = kit::core::Renderer();
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, scr.texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    if (kit::core::UsesVirtualClock()) {
      kit::core::AdvanceVirtualClock(VirtualStep());
    } else if (scr.timerPacing) {
      WaitForDeadline();
    }
  }
  if (scr.targetBack) {
    ++scr.presents;
    kit::core::TestState& test = kit::core::Testing();
    if (test.presentHook) test.presentHook();
    if (test.configured && test.options.frameLimit >= 0 && scr.presents >= test.options.frameLimit)
      kit::core::CloseWindow();
  }
  return 0;
}

int SetBlendMode(int mode, int) {
  if (mode != KIT_BLEND_NONE && mode != KIT_BLEND_MULTIPLY) return -1;
  scr.blendMode = mode;
  return 0;
}

int DrawRectangle(int left, int top, int right, int bottom, unsigned int color, int fill) {
  SDL_Surface* target = kit::DrawTarget();
  if (!target) return -1;
  if (fill) {
    FillBox(target, left, top, right, bottom, color, scr.blendMode);
  } else {  // a frame one pixel wide along the inside of the box
    if (left >= right || top >= bottom) return 0;
    FillBox(target, left, top, right, top + 1, color, scr.blendMode);
    if (bottom - 1 > top) FillBox(target, left, bottom - 1, right, bottom, color, scr.blendMode);
    FillBox(target, left, top + 1, left + 1, bottom - 1, color, scr.blendMode);
    if (right - 1 > left) FillBox(target, right - 1, top + 1, right, bottom - 1, color, scr.blendMode);
  }
  return 0;
}

int PrintToScreen(const char* text) {
  if (!text) return -1;
  onScreenText += text;
  return 0;
}

unsigned int MakeColorCode(int r, int g, int b) {
  return 0xFF000000u | (unsigned(r & 255) << 16) | (unsigned(g & 255) << 8) | unsigned(b & 255);
}
