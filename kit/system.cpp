// system.cpp - start and end of the kit, the message pump, time, random numbers, the log.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>

#include "core.h"
#include "internal.h"
#include "kit.h"

namespace {

struct SystemState {
  bool started = false;
  bool windowed = true;
  bool closed = false;
  bool focused = true;    // active from the start: a first focus event may never come
  bool minimised = false;
  bool virtualClock = false;
  std::uint32_t virtualMs = 0;
  int refreshHz = 60;
  int lockFd = -1;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
};

SystemState sys;
bool pumpedThisFrame = false;  // since the last present: one pump serves every read of a frame
std::FILE* logFile = nullptr;
std::mt19937 rng(1);

std::string LockPath() {
  if (const char* env = std::getenv("SHOOTER_LOCK_FILE"); env && *env) return env;
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) return std::string(run) + "/shooter-kit.lock";
  return "/tmp/shooter-kit.lock";
}

// The lock dies with the process, so a crash never leaves a stale one behind.
bool TakeLock() {
  std::string path = LockPath();
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    kit::Log("InitKit: cannot open the lock file %s: %s", path.c_str(), std::strerror(errno));
    return false;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    kit::Log("InitKit: another instance holds %s", path.c_str());
    close(fd);
    return false;
  }
  sys.lockFd = fd;
  return true;
}

void ReleaseLock() {
  if (sys.lockFd >= 0) {
    flock(sys.lockFd, LOCK_UN);
    close(sys.lockFd);
    sys.lockFd = -1;
  }
}

void OpenLog() {
  if (logFile) std::fclose(logFile);
  logFile = std::fopen("AppLog.txt", "w");
}

void CloseLog() {
  if (logFile) std::fclose(logFile);
  logFile = nullptr;
}

void HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      sys.closed = true;
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: sys.closed = true; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: sys.focused = false; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: sys.focused = true; break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN: sys.minimised = true; break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN: sys.minimised = false; break;
        default: break;
      }
      break;
    default:
      break;
  }
  kit::InputHandleEvent(e);
}

void ShutdownSdl() {
  kit::core::ScreenShutdown();
  if (sys.renderer) SDL_DestroyRenderer(sys.renderer);
  if (sys.window) SDL_DestroyWindow(sys.window);
  sys.renderer = nullptr;
  sys.window = nullptr;
  SDL_Quit();
}

void PumpEvents() {
  SDL_Event e;
  // Everything queued, also what arrived after SDL_PollEvent's end-of-cycle marker.
  SDL_PumpEvents();
  while (!sys.closed && SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) HandleEvent(e);
  pumpedThisFrame = true;
}

// Inactive: the game pauses here until the window comes back or is closed.
void WaitWhileInactive() {
  SDL_Event e;
  while (!sys.closed && (!sys.focused || sys.minimised)) {
    if (SDL_WaitEventTimeout(&e, 100)) HandleEvent(e);
  }
}

int DisplayRefresh() {
  SDL_DisplayMode mode;
  int display = sys.window ? SDL_GetWindowDisplayIndex(sys.window) : 0;
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
  return 60;
}

}  // namespace

namespace kit {

// What Log wrote last on this thread: right after a call that failed, the reason it failed.
thread_local char lastLogLine[512];

void Log(const char* format, ...) {
  std::va_list copy;
  va_start(copy, format);
  std::vsnprintf(lastLogLine, sizeof lastLogLine, format, copy);
  va_end(copy);
  // Outside the kit's life (a report after EndKit) the line is added to the last start's log.
  std::FILE* out = logFile ? logFile : std::fopen("AppLog.txt", "a");
  if (!out) return;
  std::va_list args;
  va_start(args, format);
  std::vfprintf(out, format, args);
  va_end(args);
  std::fputc('\n', out);
  if (out == logFile)
    std::fflush(out);
  else
    std::fclose(out);
}

bool IsHeadless() { return core::Testing().configured; }

}  // namespace kit

namespace kit::core {

bool Started() { return sys.started; }
bool UsesVirtualClock() { return sys.started && sys.virtualClock; }

void AdvanceVirtualClock(std::uint32_t ms) {
  sys.virtualMs += ms;
  if (Testing().clockHook) Testing().clockHook(sys.virtualMs);
}

void SetVirtualClock(std::uint32_t ms) { sys.virtualMs = ms; }
std::uint32_t VirtualClockNow() { return sys.virtualMs; }
bool WindowClosed() { return sys.closed; }
void CloseWindow() { sys.closed = true; }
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

void PumpOncePerFrame() {
  if (sys.started && !pumpedThisFrame) PumpEvents();
}

void PumpForFrame() {
  PumpOncePerFrame();
  WaitWhileInactive();
}

void FramePresented() { pumpedThisFrame = false; }

}  // namespace kit::core

int ChangeWindowMode(int windowed) {
  sys.windowed = windowed != 0;
  return 0;
}

int InitKit() {
  if (sys.started) return -1;
  const kit::core::TestState& test = kit::core::Testing();
  const bool headless = test.configured;
  // The lock comes first: a refused second start must not rewrite the running one's log.
  if (!headless || test.options.singleInstanceLock) {
    if (!TakeLock()) {
      std::fprintf(stderr, "shooter: another instance is running\n");
      return -1;
    }
  }
  OpenLog();
  kit::Log("InitKit: %s start", headless ? "headless" : "normal");

  if (headless) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // a test runner's signals stay its own
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  }
  // The pad keeps working when the window has no focus (under the dummy driver none ever has).
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");

  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
    kit::Log("InitKit: SDL_Init failed: %s", SDL_GetError());
    SDL_Quit();
    ReleaseLock();
    CloseLog();
    return -1;
  }
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0)
    kit::Log("InitKit: no joypad support: %s", SDL_GetError());
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) kit::Log("InitKit: no audio: %s", SDL_GetError());

  Uint32 flags = sys.windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP;
  sys.window = SDL_CreateWindow("Shooter", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, KIT_SCREEN_WIDTH,
                                KIT_SCREEN_HEIGHT, flags);
  if (!sys.window) {
    kit::Log("InitKit: no window: %s", SDL_GetError());
    ShutdownSdl();
    ReleaseLock();
    CloseLog();
    return -1;
  }
  sys.renderer = SDL_CreateRenderer(sys.window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!sys.renderer) {
    kit::Log("InitKit: no accelerated renderer (%s); using the software one", SDL_GetError());
    sys.renderer = SDL_CreateRenderer(sys.window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!sys.renderer) {
    kit::Log("InitKit: no renderer: %s", SDL_GetError());
    ShutdownSdl();
    ReleaseLock();
    CloseLog();
    return -1;
  }
  SDL_RenderSetLogicalSize(sys.renderer, KIT_SCREEN_WIDTH, KIT_SCREEN_HEIGHT);

  SDL_RendererInfo info;
  const char* rendererName = SDL_GetRendererInfo(sys.renderer, &info) == 0 ? info.name : "unknown";
  const char* videoDriver = SDL_GetCurrentVideoDriver();
  videoDriver = videoDriver ? videoDriver : "none";
  // These never wait for a vertical blank, so the kit's own timer paces them; for the rest,
  // ScreenInit times a few presents and decides.
  bool timerPacing = std::strcmp(videoDriver, "dummy") == 0 || std::strcmp(videoDriver, "offscreen") == 0;

  sys.virtualClock = headless && test.options.virtualClock;
  sys.refreshHz = headless ? (test.options.hz > 0 ? test.options.hz : 60) : DisplayRefresh();
  sys.virtualMs = test.options.startMs;
  sys.closed = headless && kit::core::Testing().closePending;
  kit::core::Testing().closePending = false;
  sys.focused = true;
  sys.minimised = false;
  rng.seed(headless ? test.options.seed
                    : static_cast<std::uint32_t>(std::time(nullptr) ^ SDL_GetPerformanceCounter()));

  kit::Log("InitKit: video driver %s, renderer %s, %d Hz%s%s", videoDriver, rendererName, sys.refreshHz,
           timerPacing ? ", paced by timer" : "", sys.virtualClock ? ", virtual clock" : "");

  if (!kit::core::ScreenInit(timerPacing || sys.virtualClock)) {
    ShutdownSdl();
    ReleaseLock();
    CloseLog();
    return -1;
  }
  sys.started = true;

  kit::ImagesInit();
  kit::TextInit();
  kit::SoundInit();
  const char* audioDriver = SDL_GetCurrentAudioDriver();
  kit::Log("InitKit: audio driver %s", audioDriver ? audioDriver : "none");
  kit::InputInit();
  return 0;
}

int EndKit() {
  if (!sys.started) return 0;
  kit::InputShutdown();
  kit::SoundShutdown();
  kit::TextShutdown();
  kit::ImagesShutdown();
  ShutdownSdl();
  kit::Log("EndKit");
  sys.started = false;
  sys.virtualClock = false;
  sys.closed = false;
  ReleaseLock();
  CloseLog();
  return 0;
}

int ProcessMessage() {
  if (!sys.started) return -1;
  PumpEvents();
  WaitWhileInactive();
  return sys.closed ? -1 : 0;
}

unsigned int GetMillisecondCount(int) {
  if (kit::core::UsesVirtualClock()) return sys.virtualMs;
  return static_cast<std::uint32_t>(SDL_GetTicks64());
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

const char* GetLastErrorText() { return kit::lastLogLine; }

int ReportError(const char* text) {
  if (!text) return 0;
  std::string utf8 = kit::SjisToUtf8(text);
  std::fprintf(stderr, "%s\n", utf8.c_str());
  kit::Log("%s", utf8.c_str());
  return 0;
}
