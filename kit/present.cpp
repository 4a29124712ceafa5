// present.cpp - the back buffer and the front screen, presenting with frame pacing, the present log.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "internal.h"
#include "kit.h"

namespace {

struct ScreenState {
  SDL_Surface* back = nullptr;     // what the game draws into once it targets KIT_SCREEN_BACK
  SDL_Surface* front = nullptr;    // scratch target before that: drawn into, never shown; made when first used
  SDL_Surface* shown = nullptr;    // what was last presented, read back when a test asks
  SDL_Texture* texture = nullptr;  // streaming, in the window's own format where it can be
  bool opaqueCopy = false;         // the texture ignores alpha and covers the output: no clear needed
  bool direct = false;             // the frame goes straight into the software renderer's window surface
  bool unshown = false;            // the last back-buffer present found the window closed
  bool targetBack = false;
  int presents = 0;                // of the back buffer, since InitKit
  bool timerPacing = false;        // the display's presents do not wait: the kit's timer paces them

  std::string presentLog;          // SHOOTER_PRESENT_LOG: where each present's time goes at the end
  std::vector<std::int64_t> presentTimes;
};

ScreenState scr;

SDL_Surface* NewSurface() {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, KIT_SCREEN_WIDTH, KIT_SCREEN_HEIGHT, 32, SDL_PIXELFORMAT_ARGB8888);
  if (s) SDL_FillRect(s, nullptr, 0xFF000000u);
  return s;
}

// The one copy a frame: the back buffer into 32-bit pixels (the window's own format or ARGB), the
// on-screen text drawn over that copy.
void CopyFrame(SDL_Surface* to) {
  auto* dst = static_cast<std::uint8_t*>(to->pixels);
  const auto* src = static_cast<const std::uint8_t*>(scr.back->pixels);
  if (to->pitch == scr.back->pitch) {
    std::memcpy(dst, src, static_cast<std::size_t>(to->pitch) * KIT_SCREEN_HEIGHT);
  } else {
    for (int y = 0; y < KIT_SCREEN_HEIGHT; ++y)
      std::memcpy(dst + static_cast<std::size_t>(y) * to->pitch, src + static_cast<std::size_t>(y) * scr.back->pitch,
                  KIT_SCREEN_WIDTH * 4);
  }
  if (!kit::OnScreenText().empty()) kit::DrawOnScreenText(to, kit::OnScreenText());
}


SDL_Surface* LockTexture() {
  SDL_Surface* locked = nullptr;
  return SDL_LockTextureToSurface(scr.texture, nullptr, &locked) == 0 ? locked : nullptr;
}

void FillTexture(bool fromBack) {
  SDL_Surface* locked = LockTexture();
  if (!locked) return;
  if (fromBack)
    CopyFrame(locked);
  else
    SDL_FillRect(locked, nullptr, 0xFF000000u);
  SDL_UnlockTexture(scr.texture);
}

// In the window's own 32-bit format neither the copy in nor the renderer converts; for any other
// format the texture is ARGB and the renderer converts as before.
bool CreateTexture() {
  SDL_Renderer* renderer = kit::Renderer();
  const Uint32 native = SDL_GetWindowPixelFormat(kit::Window());
  scr.opaqueCopy = false;
  if (native == SDL_PIXELFORMAT_RGB888) {
    scr.texture = SDL_CreateTexture(renderer, native, SDL_TEXTUREACCESS_STREAMING, KIT_SCREEN_WIDTH, KIT_SCREEN_HEIGHT);
    if (scr.texture && SDL_SetTextureBlendMode(scr.texture, SDL_BLENDMODE_NONE) == 0) {
      scr.opaqueCopy = true;
    } else if (scr.texture) {
      SDL_DestroyTexture(scr.texture);
      scr.texture = nullptr;
    }
  }
  if (!scr.texture)
    scr.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, KIT_SCREEN_WIDTH,
                                    KIT_SCREEN_HEIGHT);
  if (!scr.texture) return false;
  FillTexture(false);
  return true;
}

// SDL's software renderer draws into the window surface and presents that: the frame can go
// there straight, without a texture to copy through.
SDL_Surface* DirectSurface() {
  if (!scr.direct) return nullptr;
  SDL_Surface* s = SDL_GetWindowSurface(kit::Window());
  if (!s || s->w != KIT_SCREEN_WIDTH || s->h != KIT_SCREEN_HEIGHT || s->format->format != SDL_PIXELFORMAT_RGB888)
    return nullptr;
  return s;
}

void Show(bool fromBack, bool paced) {
  if (SDL_Surface* s = DirectSurface()) {
    if (fromBack) CopyFrame(s);
    if (paced) kit::TheHost().paceFrame();
    SDL_UpdateWindowSurface(kit::Window());
    return;
  }
  if (!scr.texture && !CreateTexture()) return;
  if (fromBack) FillTexture(true);
  // Clearing first only matters where the texture does not cover the output on its own.
  SDL_Renderer* renderer = kit::Renderer();
  int w = 0, h = 0;
  if (!scr.opaqueCopy || SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w != KIT_SCREEN_WIDTH ||
      h != KIT_SCREEN_HEIGHT)
    SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, scr.texture, nullptr, nullptr);
  if (paced) kit::TheHost().paceFrame();
  SDL_RenderPresent(renderer);
}

bool IsSoftwareRenderer() {
  SDL_RendererInfo info;
  return SDL_GetRendererInfo(kit::Renderer(), &info) == 0 && std::strcmp(info.name, "software") == 0;
}

// Mesa's CPU rasterisers: GL presents there cost milliseconds of CPU and wait for no display.
bool OnSoftwareRasteriser() {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(kit::Renderer(), &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0)
    return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
  if (!name) return false;
  const char* text = reinterpret_cast<const char*>(name);
  kit::Log("Screen: InitKit: GL renderer %s", text);
  return std::strstr(text, "llvmpipe") || std::strstr(text, "softpipe") || std::strstr(text, "swrast");
}

// Shows the (black) texture a few times and times it. Only a median close to the display's period
// counts as a present that waits for the display; anything short of it (dummy, Xvfb's own 62.5 Hz,
// a driver that ignores vsync) or unclear is paced by the timer, so that a reading near a
// threshold cannot tip the choice between two rates.
bool PresentsArePaced() {
  Show(false, false);  // the first presents map the window and warm the driver up; they are slow
  Show(false, false);
  constexpr int kTimed = 7;
  double intervals[kTimed];
  std::int64_t last = kit::MonotonicNs();
  for (double& interval : intervals) {
    Show(false, false);
    const std::int64_t now = kit::MonotonicNs();
    interval = static_cast<double>(now - last) / 1e6;
    last = now;
  }
  std::sort(intervals, intervals + kTimed);
  const double period = 1000.0 / std::max(1, kit::RefreshRate());
  const double median = intervals[kTimed / 2];
  kit::Log("Screen: InitKit: presents take %.2f ms (display period %.2f ms)", median, period);
  return median >= 0.985 * period && median <= 1.05 * period;
}

void WritePresentLog() {
  if (scr.presentLog.empty()) return;
  std::FILE* out = std::fopen(scr.presentLog.c_str(), "w");
  if (!out) return;
  for (std::int64_t t : scr.presentTimes) std::fprintf(out, "%lld\n", static_cast<long long>(t));
  std::fclose(out);
}

}  // namespace

namespace kit {

SDL_Surface* DrawTarget() {
  if (scr.targetBack) return scr.back;
  if (!scr.front && scr.back) scr.front = NewSurface();
  return scr.front;
}
SDL_Surface* BackBuffer() { return scr.back; }

bool ScreenInit(bool driverNeverWaits) {
  scr = ScreenState{};
  ResetBlendMode();
  scr.timerPacing = driverNeverWaits;
  // Under the virtual clock nothing waits, so there is nothing to find out about the display.
  const bool probe = !scr.timerPacing && TheHost().timesDisplay;
  ClearOnScreenText();
  if (const char* log = std::getenv("SHOOTER_PRESENT_LOG"); log && *log) {
    scr.presentLog = log;
    scr.presentTimes.reserve(1 << 16);
  }
  scr.back = NewSurface();
  if (!scr.back) {
    kit::Log("Screen: InitKit: no back buffer: %s", SDL_GetError());
    ScreenShutdown();
    return false;
  }
  const bool rasteriser = probe && OnSoftwareRasteriser();
  if (rasteriser) {
    // The software renderer straight into the X server's shared memory shows the same pixels for a
    // fraction of the CPU.
    if (!UseSoftwareRenderer()) {
      kit::Log("Screen: InitKit: no software renderer: %s", SDL_GetError());
      ScreenShutdown();
      return false;
    }
    scr.timerPacing = true;
    kit::Log("Screen: InitKit: software rasteriser; the software renderer, paced by timer");
  }
  scr.direct = IsSoftwareRenderer();
  scr.direct = scr.direct && DirectSurface();
  if (!scr.direct && !CreateTexture()) {
    kit::Log("Screen: InitKit: no screen texture: %s", SDL_GetError());
    ScreenShutdown();
    return false;
  }
  kit::Log("Screen: InitKit: frames go %s", scr.direct       ? "straight into the window surface"
                                    : scr.opaqueCopy ? "into a texture in the window's format"
                                                     : "into an ARGB texture");
  if (probe && !scr.timerPacing && !PresentsArePaced()) {
    SDL_RenderSetVSync(Renderer(), 0);  // a present that half-waits would add to the timer's wait
    scr.timerPacing = true;
    kit::Log("Screen: InitKit: presents do not wait for the display; pacing by timer");
  }
  StartTimerPacing();
  return true;
}

void ScreenShutdown() {
  WritePresentLog();
  if (scr.texture) SDL_DestroyTexture(scr.texture);
  SDL_FreeSurface(scr.back);
  SDL_FreeSurface(scr.front);
  SDL_FreeSurface(scr.shown);
  scr = ScreenState{};
  ResetBlendMode();
  ClearOnScreenText();
}

int BackPresentCount() { return scr.presents; }
SDL_Surface* LastPresented() {
  if (!scr.shown) scr.shown = NewSurface();
  if (scr.shown && scr.unshown) {  // what would have been shown
    std::memcpy(scr.shown->pixels, scr.back->pixels, static_cast<std::size_t>(scr.back->pitch) * scr.back->h);
    if (!OnScreenText().empty()) kit::DrawOnScreenText(scr.shown, OnScreenText());
    return scr.shown;
  }
  if (!scr.shown || SDL_RenderReadPixels(Renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, scr.shown->pixels,
                                         scr.shown->pitch) != 0)
    return nullptr;
  return scr.shown;
}

}  // namespace kit

int SetTargetScreen(int screen) {
  if (screen == KIT_SCREEN_BACK)
    scr.targetBack = true;
  else if (screen == KIT_SCREEN_FRONT)
    scr.targetBack = false;
  else
    return -1;
  return 0;
}

int PresentScreen() {
  if (!kit::Started()) return -1;
  kit::PumpForFrame();  // keeps the window answering; waits here while it is inactive
  const bool closed = kit::WindowClosed();
  if (scr.targetBack) scr.unshown = closed;
  if (!closed) {
    Show(scr.targetBack, scr.timerPacing);
    if (!scr.presentLog.empty()) scr.presentTimes.push_back(kit::MonotonicNs());
    kit::TheHost().frameShown();
  }
  kit::FramePresented();
  if (scr.targetBack) kit::TheHost().backPresented(++scr.presents);
  return 0;
}
