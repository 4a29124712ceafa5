// system.cpp - start and end of the kit in their order, the window and renderer, random numbers.
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "internal.h"
#include "kit.h"

namespace {

struct SystemState {
  bool started = false;
  bool windowed = true;
  int refreshHz = 60;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
};

SystemState sys;
std::mt19937 rng(1);

// SDL picks a driver without a window (offscreen, dummy) when no display answers; the game would
// then play with no window to see. Those run only when asked for by name.
bool InvisibleDriverNotAsked(const char* driver) {
  if (!driver || (SDL_strcasecmp(driver, "offscreen") != 0 && SDL_strcasecmp(driver, "dummy") != 0 &&
                  SDL_strcasecmp(driver, "evdev") != 0))
    return false;
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  std::string names = asked ? asked : "";
  std::size_t start = 0;
  while (start <= names.size()) {
    std::size_t comma = names.find(',', start);
    if (comma == std::string::npos) comma = names.size();
    if (SDL_strcasecmp(names.substr(start, comma - start).c_str(), driver) == 0) return false;
    start = comma + 1;
  }
  return true;
}

void ShutdownSdl() {
  kit::ScreenShutdown();
  if (sys.renderer) SDL_DestroyRenderer(sys.renderer);
  if (sys.window) SDL_DestroyWindow(sys.window);
  sys.renderer = nullptr;
  sys.window = nullptr;
  SDL_Quit();
}

int DisplayRefresh() {
  SDL_DisplayMode mode;
  int display = sys.window ? SDL_GetWindowDisplayIndex(sys.window) : 0;
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
  return 60;
}

}  // namespace

namespace kit {


bool Started() { return sys.started; }
SDL_Window* Window() { return sys.window; }
SDL_Renderer* Renderer() { return sys.renderer; }
int RefreshRate() { return sys.refreshHz; }

bool UseSoftwareRenderer() {
  if (sys.renderer) SDL_DestroyRenderer(sys.renderer);
  // Straight to the X server's shared memory, not through a GL texture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  sys.renderer = SDL_CreateRenderer(sys.window, -1, SDL_RENDERER_SOFTWARE);
  if (!sys.renderer) return false;
  SDL_RenderSetLogicalSize(sys.renderer, KIT_SCREEN_WIDTH, KIT_SCREEN_HEIGHT);
  return true;
}

}  // namespace kit

int ChangeWindowMode(int windowed) {
  sys.windowed = windowed != 0;
  return 0;
}

namespace {

void SetDriverHints() {
  kit::TheHost().setDriverHints();
  // The pad keeps working when the window has no focus (under the dummy driver none ever has).
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
}

// The steps below log why they fail; the caller then undoes the start.
bool StartSdl() {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
    kit::Log("System: InitKit: SDL_Init failed: %s", SDL_GetError());
    return false;
  }
  if (InvisibleDriverNotAsked(SDL_GetCurrentVideoDriver())) {
    kit::Log("System: InitKit: no usable display: SDL fell back to its %s video driver, which shows no window "
             "(set DISPLAY or WAYLAND_DISPLAY, or SDL_VIDEODRIVER=%s to run without one)",
             SDL_GetCurrentVideoDriver(), SDL_GetCurrentVideoDriver());
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0)
    kit::Log("System: InitKit: no joypad support: %s", SDL_GetError());
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) kit::Log("System: InitKit: no audio: %s", SDL_GetError());
  return true;
}

bool OpenWindow() {
  Uint32 flags = sys.windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP;
  sys.window = SDL_CreateWindow("Shooter", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, KIT_SCREEN_WIDTH,
                                KIT_SCREEN_HEIGHT, flags);
  if (!sys.window) kit::Log("System: InitKit: no window: %s", SDL_GetError());
  return sys.window != nullptr;
}

bool ChooseRenderer() {
  sys.renderer = SDL_CreateRenderer(sys.window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!sys.renderer) {
    kit::Log("System: InitKit: no accelerated renderer (%s); using the software one", SDL_GetError());
    sys.renderer = SDL_CreateRenderer(sys.window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!sys.renderer) {
    kit::Log("System: InitKit: no renderer: %s", SDL_GetError());
    return false;
  }
  SDL_RenderSetLogicalSize(sys.renderer, KIT_SCREEN_WIDTH, KIT_SCREEN_HEIGHT);
  return true;
}

// The clock, the refresh rate, the window's state and the random seed, then the screen.
bool StartScreen() {
  const kit::Host& host = kit::TheHost();
  SDL_RendererInfo info;
  const char* rendererName = SDL_GetRendererInfo(sys.renderer, &info) == 0 ? info.name : "unknown";
  const char* videoDriver = SDL_GetCurrentVideoDriver();
  videoDriver = videoDriver ? videoDriver : "none";
  // These never wait for a vertical blank, so the kit's own timer paces them; for the rest,
  // ScreenInit times a few presents and decides.
  const bool driverNeverWaits = std::strcmp(videoDriver, "dummy") == 0 || std::strcmp(videoDriver, "offscreen") == 0;

  const bool virtualClock = host.virtualClock;
  kit::ClockStart(virtualClock, host.startMs);
  sys.refreshHz = host.refreshHz > 0 ? host.refreshHz : DisplayRefresh();
  kit::EventsStart(host.closedAtStart());
  rng.seed(host.seed());

  kit::Log("System: InitKit: video driver %s, renderer %s, %d Hz%s%s", videoDriver, rendererName, sys.refreshHz,
           driverNeverWaits ? ", paced by timer" : "", virtualClock ? ", virtual clock" : "");
  return kit::ScreenInit(driverNeverWaits);
}

// Undoes a start that failed part way, and says why on the terminal as well as in the log.
void AbandonStart() {
  if (!kit::LogGoesToStderr()) std::fprintf(stderr, "shooter: %s\n", GetLastErrorText());
  kit::TextShutdown();
  ShutdownSdl();
  kit::ClockStop();
  kit::RestoreRealHost();
  kit::ReleaseInstanceLock();
  kit::CloseLog();
}

}  // namespace

int InitKit() {
  if (sys.started) return -1;
  kit::ChooseHost();
  std::string lockProblem;
  if (!kit::TakeInstanceLock(lockProblem)) {
    kit::RestoreRealHost();
    return -1;
  }
  kit::OpenLog();
  kit::Log("System: InitKit: %s start", kit::TheHost().startKind);
  if (!lockProblem.empty())
    kit::Log("System: InitKit: %s", lockProblem.c_str());
  SetDriverHints();
  if (!StartSdl()) {
    AbandonStart();
    return -1;
  }
  // Only after SDL's start: libdbus forks there to launch a session bus when there is none, and a
  // child forked while another thread holds the allocator's lock waits on it for ever. fontconfig's
  // search still has the window, the screen and the asset loads to run in.
  kit::TextInit();
  if (!OpenWindow() || !ChooseRenderer() || !StartScreen()) {
    AbandonStart();
    return -1;
  }
  sys.started = true;

  kit::ImagesInit();
  kit::SoundInit();
  const char* audioDriver = SDL_GetCurrentAudioDriver();
  kit::Log("System: InitKit: audio driver %s", audioDriver ? audioDriver : "none");
  kit::InputInit();
  return 0;
}

int EndKit() {
  if (!sys.started) return 0;
  kit::InputShutdown();
  kit::SoundShutdown();
  kit::TextShutdown();
  kit::ImagesShutdown();
  kit::FilesShutdown();
  ShutdownSdl();
  kit::Log("System: EndKit");
  sys.started = false;
  kit::ClockStop();
  kit::RestoreRealHost();
  kit::ReopenWindow();
  kit::ReleaseInstanceLock();
  kit::CloseLog();
  return 0;
}

int GetRandomUpTo(int n) {
  if (n <= 0) return 0;
  // Rejection keeps every value equally likely, and the result depends on the seed alone (no
  // library distribution, whose algorithm may differ between versions).
  const std::uint64_t range = static_cast<std::uint64_t>(n) + 1;
  const std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % range);
  std::uint64_t x;
  do {
    x = rng();
  } while (x >= limit);
  return static_cast<int>(x % range);
}

