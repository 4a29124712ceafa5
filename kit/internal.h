// internal.h - what the kit's modules share with each other; never included by the game.
//
// Namespaces: the kit's insides are in `kit` (a module's private parts in an anonymous namespace
// of its own file); the hooks for tests and the replay runner are `kit_testing` (testing.h); the
// game's API (kit.h) is global. A module may keep an <module>_internal.h of its own parts for its
// tests, benchmarks and fuzzers (image, sound, text); no other module includes it.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kit {

// What a test holds down, beside the devices (set through testing.h, handed over by the host).
struct ScriptedInput {
  bool keys[256] = {};
  int padBits = 0;
  bool mouse = false;
};

// ---- log.cpp ------------------------------------------------------------------------------------
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));  // One line to AppLog.txt.
void OpenLog();          // at InitKit, after the lock: AppLog.txt afresh, or stderr when it cannot be the kit's own
void CloseLog();
bool LogGoesToStderr();  // AppLog.txt could not be opened at this start, or a write to it failed

// ---- own_file.cpp -------------------------------------------------------------------------------
// Opens (creating it 0600) a file where other users may also write: no symlink followed, no FIFO
// waited on, only a regular file of this user's own with one name. -1, with why, otherwise.
int OpenOwnFile(const char* path, int flags, std::string& why);

// ---- lock.cpp -----------------------------------------------------------------------------------
// The single-instance lock comes first: a refused second start must not touch the running one's
// log. False only when another instance holds it; a lock that cannot be taken for any other reason
// does not stop the game, which starts without one (problem says why).
bool TakeInstanceLock(std::string& problem);  // as the host says: a headless start may take none
void ReleaseInstanceLock();

// ---- system.cpp ---------------------------------------------------------------------------------
bool Started();                 // between a successful InitKit and EndKit
SDL_Window* Window();
SDL_Renderer* Renderer();
int RefreshRate();              // the display's (or the virtual) refresh rate in Hz
bool UseSoftwareRenderer();     // replaces the renderer with SDL's software one; false when there is none

// ---- events.cpp ---------------------------------------------------------------------------------
void EventsStart(bool closedAtStart);  // at InitKit: focused, not minimised, closed as asked
bool WindowClosed();
void CloseWindow();             // from now on the window counts as closed
void ReopenWindow();            // at EndKit: the next start begins open
void PumpOncePerFrame();        // pumps events unless that was done since the last present
void PumpForFrame();            // the same, then waits while the window is inactive
void FramePresented();          // the next read pumps again

// ---- clock.cpp ----------------------------------------------------------------------------------
void ClockStart(bool virtualClock, std::uint32_t startMs);  // at InitKit
void ClockStop();
void AdvanceVirtualClock(std::uint32_t ms);  // moves the clock and tells the host
void AdvanceVirtualFrame();                  // one refresh period, as a present does
void SetVirtualClock(std::uint32_t ms);
std::uint32_t VirtualClockNow();
std::int64_t MonotonicNs();
void StartTimerPacing();       // the next timer-paced present is due one period from now
void WaitForFrameDeadline();   // until the next timer-paced present is due

// ---- files.cpp ----------------------------------------------------------------------------------
std::string ResolvePath(const char* path);  // "C_MEDIA\x.bmp" -> "C_MEDIA/x.bmp"; same letters and case.
// Reads a whole file through the kit's file layer; false when missing or larger than maxBytes, with
// the reason in why for the caller to log under its own tag, or logged here when why is null. With a
// share, the bytes are taken from the load budget into it before they are read, and a file larger
// than what is left is refused unread.
class LoadBudgetShare;
constexpr std::size_t kWholeFileLimit = 256u << 20;
bool ReadWholeFile(const char* path, std::vector<std::uint8_t>& out, std::size_t maxBytes = kWholeFileLimit,
                   std::string* why = nullptr, LoadBudgetShare* share = nullptr);
void FilesShutdown();  // Closes every file the game left open.

// ---- host.cpp ------------------------------------------------------------------------------------
// What differs between a real start and a headless one (tests, replays); the real paths call
// through it. Before InitKit and after EndKit the host is the real one.
struct Host {
  const char* startKind;                // as the log names the start: "normal" or "headless"
  void (*setDriverHints)();             // before SDL starts
  bool takesLock;                       // the single-instance lock
  const char* lockTag;                  // added to the per-user lock socket's name
  bool virtualClock;                    // presents move the clock; nothing sleeps
  std::uint32_t startMs;                // the millisecond counter's first reading, under the virtual clock
  int refreshHz;                        // 0: the display's
  std::uint32_t (*seed)();              // the random numbers' seed
  bool (*closedAtStart)();              // the window counts as closed from the start
  bool opensAudioDevice;                // false: sounds mix only when pulled
  bool timesDisplay;                    // a few presents timed at the start tell whether they wait for the display
  std::uint32_t (*millis)();            // the millisecond counter
  void (*idle)();                       // one millisecond of waiting for input
  void (*paceFrame)();                  // just before a timer-paced present is shown
  void (*frameShown)();                 // after every present that reached the window
  void (*backPresented)(int presents);  // after every present of the back buffer, shown or not
  void (*clockMoved)(std::uint32_t ms); // the virtual clock's new reading
  const ScriptedInput* input;           // held beside the devices; the real host's is always at rest
  void (*soundCalled)(bool play, const char* file, int playType);  // a Play/StopSoundHandle on a valid handle
  bool (*padAllowed)(int deviceIndex);  // whether a joypad may be opened
};
extern const Host kRealHost;
void InstallHost(const Host* host);  // the host of the next starts; nullptr: the real one
bool IsHeadless();                   // a host other than the real one is installed
void ChooseHost();                   // at InitKit: the installed host becomes the one in use
void RestoreRealHost();              // at EndKit, and when a start fails
const Host& TheHost();

// ---- present.cpp --------------------------------------------------------------------------------
// Surfaces and texture; false (logged) on failure. driverNeverWaits: the video driver's presents never
// wait for a display (dummy, offscreen), so the kit's timer paces them.
bool ScreenInit(bool driverNeverWaits);
void ScreenShutdown();
int BackPresentCount();
SDL_Surface* LastPresented();   // the back buffer with the on-screen text, as last shown (read back)
SDL_Surface* DrawTarget();   // Where clears and draws go: the back buffer, or a scratch surface for the front screen.
SDL_Surface* BackBuffer();   // The 640 x 480 ARGB8888 back buffer.

// ---- draw.cpp -----------------------------------------------------------------------------------
int CurrentBlendMode();      // KIT_BLEND_NONE or KIT_BLEND_MULTIPLY.
void ResetBlendMode();       // back to KIT_BLEND_NONE, as at every start and end

// ---- load_budget.cpp ----------------------------------------------------------------------------
// What the kit holds for the files it loads never passes this: their bytes as read, the decoders'
// and converters' buffers, and the decoded pictures and sounds. The process itself takes about 20 MB
// more headless, and 110 MB more in a real window (Mesa's software GL alone maps 50 MB): 160 MB keeps
// both under 256 MB.
constexpr std::int64_t kLoadBudgetBytes = std::int64_t{160} << 20;
bool TakeLoadBudget(std::int64_t bytes);    // False, and nothing taken, when bytes would pass the limit.
void ReturnLoadBudget(std::int64_t bytes);  // Gives back what TakeLoadBudget took.
std::int64_t LoadBudgetInUse();
// Why bytes more cannot be taken: the amount, the limit and what is in use, as one phrase.
void DescribeLoadBudget(std::int64_t bytes, char* text, std::size_t size);

// Budget taken for something held, given back when the share goes.
class LoadBudgetShare {
 public:
  LoadBudgetShare() = default;
  LoadBudgetShare(LoadBudgetShare&& other) noexcept : bytes_(other.bytes_) { other.bytes_ = 0; }
  LoadBudgetShare& operator=(LoadBudgetShare&& other) noexcept {
    if (this != &other) {
      Release();
      bytes_ = other.bytes_;
      other.bytes_ = 0;
    }
    return *this;
  }
  ~LoadBudgetShare() { Release(); }
  bool Take(std::int64_t bytes) {  // false, and nothing taken, when bytes would pass the limit
    if (!TakeLoadBudget(bytes)) return false;
    if (bytes > 0) bytes_ += bytes;
    return true;
  }
  void Release() {
    ReturnLoadBudget(bytes_);
    bytes_ = 0;
  }
  std::int64_t bytes() const { return bytes_; }

 private:
  std::int64_t bytes_ = 0;
};

// ---- image.cpp ----------------------------------------------------------------------------------
void ImagesInit();
void ImagesShutdown();  // Releases every image handle.
int LiveImageCount();

// ---- text.cpp, text_onscreen.cpp, text_sjis.cpp -------------------------------------------------
void TextInit();        // Finds the font (fontconfig); logs when there is none.
void TextShutdown();
const std::string& OnScreenText();  // What PrintToScreen collected, as Shift-JIS bytes.
void ClearOnScreenText();           // at every start and end
void DrawOnScreenText(SDL_Surface* target, const std::string& sjisText);  // White, small, top left, wrapping.
std::string SjisToUtf8(const std::string& sjis);  // Code page 932 to UTF-8; undecodable bytes become U+FFFD.

// ---- sound.cpp ----------------------------------------------------------------------------------
void SoundInit();       // Opens the audio device if there is one; silence (and a log line) if not.
void SoundShutdown();   // Releases every sound handle and closes the device.
int LiveSoundCount();
// Mixes the next frames of the kit's output into out (stereo int16, 44.1 kHz), never beside an open
// device's own mixing.
void PullAudio(std::int16_t* out, int frames);
// Blocks until every sound has been decoded to its end (tests and benchmarks); not while paused.
void WaitForDecoding();

// ---- input.cpp ----------------------------------------------------------------------------------
void InputInit();
void InputShutdown();
void InputHandleEvent(const SDL_Event& event);  // Joypad hot-plug and the like, fed by the message pump.

}  // namespace kit
