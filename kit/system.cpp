// system.cpp - start and end of the kit, the message pump, random numbers, the log.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>

#include "internal.h"
#include "kit.h"

namespace {

struct SystemState {
  bool started = false;
  bool windowed = true;
  bool closed = false;
  bool focused = true;    // active from the start: a first focus event may never come
  bool minimised = false;
  int refreshHz = 60;
  int lockFd = -1;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
};

SystemState sys;
bool pumpedThisFrame = false;  // since the last present: one pump serves every read of a frame
std::FILE* logFile = nullptr;  // stderr when AppLog.txt cannot be the kit's own
std::mt19937 rng(1);

// The log and the lock live where other users may also write (the working folder, /tmp), so they
// are opened without following a symlink, without blocking on a FIFO, and kept only when they are
// regular files of this user's own. why says what was wrong.
int OpenOwnFile(const char* path, int flags, std::string& why) {
  const int fd = open(path, flags | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    why = errno == ELOOP ? "it is a symbolic link" : errno == ENXIO ? "it is not a regular file" : std::strerror(errno);
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) why = std::strerror(errno);
  else if (!S_ISREG(st.st_mode)) why = "it is not a regular file";
  else if (st.st_uid != geteuid()) why = "it belongs to another user";
  else if (st.st_nlink != 1) why = "it has another name (a hard link)";
  else return fd;
  close(fd);
  return -1;
}

// AppLog.txt for writing, or nullptr when it cannot be the kit's own (and stderr says why).
std::FILE* OpenLogFile(bool truncate) {
  std::string why;
  int fd = OpenOwnFile("AppLog.txt", O_WRONLY | (truncate ? 0 : O_APPEND), why);
  if (fd >= 0 && truncate && ftruncate(fd, 0) != 0) {
    why = std::strerror(errno);
    close(fd);
    fd = -1;
  }
  std::FILE* f = fd >= 0 ? fdopen(fd, truncate ? "w" : "a") : nullptr;
  if (fd >= 0 && !f) {
    why = std::strerror(errno);
    close(fd);
  }
  if (!f) std::fprintf(stderr, "shooter: AppLog.txt is not written (%s); the log goes to stderr\n", why.c_str());
  return f;
}

enum class LockResult { taken, held, failed };

// The lock dies with the process, so a crash never leaves a stale one behind.
LockResult LockFile(const std::string& path, std::string& problem) {
  std::string why;
  const int fd = OpenOwnFile(path.c_str(), O_RDWR, why);
  if (fd < 0) {
    problem = "cannot use the lock file " + path + ": " + why;
    return LockResult::failed;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    close(fd);
    if (error == EWOULDBLOCK) return LockResult::held;
    problem = "cannot lock " + path + ": " + std::strerror(error);
    return LockResult::failed;
  }
  sys.lockFd = fd;
  return LockResult::taken;
}

// A socket name in the abstract namespace, holding the uid: nothing on disk to plant, and the kernel
// frees the name when the process dies. Another user can bind the name first, so a name in use
// counts as another instance only when its holder runs as this user.
LockResult LockSocket(std::string& problem) {
  const std::string name = "shooter-kit-lock-uid-" + std::to_string(geteuid()) + kit::Testing().options.lockTag;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path + 1, name.data(), std::min(name.size(), sizeof addr.sun_path - 1));
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 +
                                             std::min(name.size(), sizeof addr.sun_path - 1));
  const auto* address = reinterpret_cast<const sockaddr*>(&addr);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    problem = std::string("cannot make the lock socket: ") + std::strerror(errno);
    return LockResult::failed;
  }
  if (bind(fd, address, length) == 0 && listen(fd, SOMAXCONN) == 0) {
    sys.lockFd = fd;
    return LockResult::taken;
  }
  const int error = errno;
  close(fd);
  if (error != EADDRINUSE) {
    problem = "cannot take the lock socket @" + name + ": " + std::strerror(error);
    return LockResult::failed;
  }
  // Non-blocking: a full queue of earlier refused starts must not hang this one.
  const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  ucred peer{};
  socklen_t peerSize = sizeof peer;
  LockResult result = LockResult::failed;
  if (probe < 0 || connect(probe, address, length) != 0)
    problem = "the lock socket @" + name + " is taken, and its holder does not answer: " + std::strerror(errno);
  else if (getsockopt(probe, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0)
    problem = "cannot tell who holds the lock socket @" + name + ": " + std::strerror(errno);
  else if (peer.uid != geteuid())
    problem = "the lock socket @" + name + " is held by another user (uid " + std::to_string(peer.uid) + ")";
  else
    result = LockResult::held;
  if (probe >= 0) close(probe);
  return result;
}

bool OwnPrivateFolder(const char* path) {
  struct stat st;
  return path && *path && lstat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// One instance per user. problem is set when the lock could not be taken for any other reason than
// another instance holding it.
LockResult TakeLock(std::string& where, std::string& problem) {
  if (const char* env = std::getenv("SHOOTER_LOCK_FILE"); env && *env) return LockFile(where = env, problem);
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); OwnPrivateFolder(run))
    return LockFile(where = std::string(run) + "/shooter-kit.lock", problem);
  where = "the per-user lock socket";
  return LockSocket(problem);
}

void ReleaseLock() {
  if (sys.lockFd >= 0) {
    flock(sys.lockFd, LOCK_UN);
    close(sys.lockFd);  // frees the flock or the socket name
    sys.lockFd = -1;
  }
}

void OpenLog() {
  if (logFile && logFile != stderr) std::fclose(logFile);
  logFile = OpenLogFile(true);
  if (!logFile) logFile = stderr;
}

void CloseLog() {
  if (logFile && logFile != stderr) std::fclose(logFile);
  logFile = nullptr;
}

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
  kit::ScreenShutdown();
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
  std::FILE* out = logFile ? logFile : OpenLogFile(false);
  if (!out) out = stderr;
  std::va_list args;
  va_start(args, format);
  std::vfprintf(out, format, args);
  va_end(args);
  std::fputc('\n', out);
  if (out == logFile || out == stderr)
    std::fflush(out);
  else
    std::fclose(out);
}

bool IsHeadless() { return Testing().configured; }


bool Started() { return sys.started; }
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

}  // namespace kit

int ChangeWindowMode(int windowed) {
  sys.windowed = windowed != 0;
  return 0;
}

namespace {

// The single-instance lock comes first: a refused second start must not touch the running one's
// log. False only when another instance holds it; a lock that cannot be taken for any other reason
// does not stop the game, which starts without one (problem says why).
bool TakeInstanceLock(bool headless, std::string& problem) {
  if (headless && !kit::Testing().options.singleInstanceLock) return true;
  std::string where;
  if (TakeLock(where, problem) == LockResult::held) {
    std::fprintf(stderr, "shooter: another instance is running (it holds %s)\n", where.c_str());
    return false;
  }
  if (!problem.empty())
    std::fprintf(stderr, "shooter: %s; starting without the single-instance lock\n", problem.c_str());
  return true;
}

void SetDriverHints(bool headless) {
  if (headless) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // a test runner's signals stay its own
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  }
  // The pad keeps working when the window has no focus (under the dummy driver none ever has).
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
}

// The steps below log why they fail; the caller then undoes the start.
bool StartSdl(bool headless) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
    kit::Log("System: InitKit: SDL_Init failed: %s", SDL_GetError());
    return false;
  }
  if (!headless && InvisibleDriverNotAsked(SDL_GetCurrentVideoDriver())) {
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
bool StartScreen(bool headless) {
  const kit::TestState& test = kit::Testing();
  SDL_RendererInfo info;
  const char* rendererName = SDL_GetRendererInfo(sys.renderer, &info) == 0 ? info.name : "unknown";
  const char* videoDriver = SDL_GetCurrentVideoDriver();
  videoDriver = videoDriver ? videoDriver : "none";
  // These never wait for a vertical blank, so the kit's own timer paces them; for the rest,
  // ScreenInit times a few presents and decides.
  const bool driverNeverWaits = std::strcmp(videoDriver, "dummy") == 0 || std::strcmp(videoDriver, "offscreen") == 0;

  const bool virtualClock = headless && test.options.virtualClock;
  kit::ClockStart(virtualClock, test.options.startMs);
  kit::ChooseHost(headless, virtualClock);
  sys.refreshHz = headless ? (test.options.hz > 0 ? test.options.hz : 60) : DisplayRefresh();
  sys.closed = headless && kit::Testing().closePending;
  kit::Testing().closePending = false;
  sys.focused = true;
  sys.minimised = false;
  rng.seed(headless ? test.options.seed
                    : static_cast<std::uint32_t>(std::time(nullptr) ^ SDL_GetPerformanceCounter()));

  kit::Log("System: InitKit: video driver %s, renderer %s, %d Hz%s%s", videoDriver, rendererName, sys.refreshHz,
           driverNeverWaits ? ", paced by timer" : "", virtualClock ? ", virtual clock" : "");
  return kit::ScreenInit(driverNeverWaits);
}

// Undoes a start that failed part way, and says why on the terminal as well as in the log.
void AbandonStart() {
  if (logFile != stderr) std::fprintf(stderr, "shooter: %s\n", GetLastErrorText());
  kit::TextShutdown();
  ShutdownSdl();
  kit::ClockStop();
  kit::ChooseHost(false, false);
  ReleaseLock();
  CloseLog();
}

}  // namespace

int InitKit() {
  if (sys.started) return -1;
  const bool headless = kit::Testing().configured;
  std::string lockProblem;
  if (!TakeInstanceLock(headless, lockProblem)) return -1;
  OpenLog();
  kit::Log("System: InitKit: %s start", headless ? "headless" : "normal");
  if (!lockProblem.empty())
    kit::Log("System: InitKit: %s; starting without the single-instance lock", lockProblem.c_str());
  SetDriverHints(headless);
  // First: fontconfig's search then has the whole of SDL's start and the asset loads to run in.
  kit::TextInit();
  if (!StartSdl(headless) || !OpenWindow() || !ChooseRenderer() || !StartScreen(headless)) {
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
  kit::ChooseHost(false, false);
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
  if (logFile != stderr) kit::Log("%s", utf8.c_str());
  return 0;
}
