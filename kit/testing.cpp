// testing.cpp - the test hooks of testing.h and the headless host they start the kit with. Built
// into a library of its own, which the game does not link.
#include "testing.h"

#include <png.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "internal.h"
#include "kit.h"

namespace {

// Options and the three hooks of a headless start; Reset replaces the whole struct with a fresh
// one, so every hook is dropped along with the options.
struct TestState {
  bool closePending = false;  // RequestClose before InitKit: the next start is closed at once
  kit_testing::Options options;
  std::function<void(std::uint32_t)> clockHook;
  std::function<void()> presentHook;
  std::function<void(const kit_testing::SoundCall&)> soundHook;
};
TestState test;
// The input the headless host reads, since InstallHeadlessHost points headless.input here;
// ReleaseAllInput resets it to all keys up, no pad bits and the mouse button up.
kit::ScriptedInput scripted;

// ---- the headless host -------------------------------------------------------------------------

void HeadlessHints() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // a test runner's signals stay its own
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
}

std::uint32_t FixedSeed() { return test.options.seed; }

// Cleared as it is read, so a RequestClose made before InitKit closes only the next start; later
// starts open normally.
bool ClosePending() {
  const bool pending = test.closePending;
  test.closePending = false;
  return pending;
}

void Nothing() {}

// Nothing sleeps: a wait moves the clock instead.
void VirtualIdle() { kit::AdvanceVirtualClock(1); }

// presents is the running count; with frameLimit 3 the third present closes the window, and the
// default -1 never does.
void BackPresented(int presents) {
  if (test.presentHook) test.presentHook();
  if (test.options.frameLimit >= 0 && presents >= test.options.frameLimit) kit::CloseWindow();
}

void ClockMoved(std::uint32_t ms) {
  if (test.clockHook) test.clockHook(ms);
}

void SoundCalled(bool play, const char* file, int playType) {
  if (test.soundHook) test.soundHook({play, file, playType});
}

// A pad plugged into the machine must not change a replay.
bool OnlyVirtualPads(int deviceIndex) { return SDL_JoystickIsVirtual(deviceIndex) == SDL_TRUE; }

kit::Host headless;

// Starts from a copy of the real host, so any field not set below behaves as in a normal start;
// the clock fields change only when the options ask for a virtual clock. lockTag points into
// test.options' string, so it stays valid only while those options are unchanged.
void InstallHeadlessHost() {
  headless = kit::kRealHost;
  headless.startKind = "headless";
  headless.setDriverHints = HeadlessHints;
  headless.takesLock = test.options.singleInstanceLock;
  headless.lockTag = test.options.lockTag.c_str();
  headless.refreshHz = test.options.hz > 0 ? test.options.hz : 60;
  headless.seed = FixedSeed;
  headless.closedAtStart = ClosePending;
  headless.opensAudioDevice = false;
  if (test.options.virtualClock) {
    headless.virtualClock = true;
    headless.startMs = test.options.startMs;
    headless.timesDisplay = false;
    headless.millis = kit::VirtualClockNow;
    headless.idle = VirtualIdle;
    headless.paceFrame = Nothing;
    headless.frameShown = kit::AdvanceVirtualFrame;
  }
  headless.backPresented = BackPresented;
  headless.clockMoved = ClockMoved;
  headless.input = &scripted;
  headless.soundCalled = SoundCalled;
  headless.padAllowed = OnlyVirtualPads;
  kit::InstallHost(&headless);
}

}  // namespace

namespace kit_testing {

// The options are stored first because InstallHeadlessHost reads them.
void Configure(const Options& options) {
  test.options = options;
  InstallHeadlessHost();
}

void Reset() {
  test = TestState{};
  kit::InstallHost(nullptr);
  ReleaseAllInput();
}

void SetKeyDown(int scanCode, bool down) {
  // Codes outside 0 to 255 are ignored rather than written past the array.
  if (scanCode >= 0 && scanCode < 256) scripted.keys[scanCode] = down;
}

void ReleaseAllInput() { scripted = kit::ScriptedInput{}; }
void SetPadBits(int bits) { scripted.padBits = bits; }
void SetMouseButton(bool down) { scripted.mouse = down; }
// Before the kit has started there is no window to close, so the request waits in closePending for
// the next InitKit.
void RequestClose() {
  if (kit::Started())
    kit::CloseWindow();
  else
    test.closePending = true;
}

void SetClockHook(std::function<void(std::uint32_t ms)> hook) { test.clockHook = std::move(hook); }
void SetPresentHook(std::function<void()> hook) { test.presentHook = std::move(hook); }
void SetSoundHook(std::function<void(const SoundCall&)> hook) { test.soundHook = std::move(hook); }

void SetMillisecondCount(std::uint32_t ms) { kit::SetVirtualClock(ms); }
std::uint32_t PeekMillisecondCount() { return GetMillisecondCount(0); }

// Rows are pitch bytes apart, which may be more than four bytes per pixel, so the row start is
// found in bytes before indexing 32-bit pixels; an out-of-range point gives 0, the same as a pixel
// whose value is 0.
std::uint32_t BackBufferPixel(int x, int y) {
  SDL_Surface* s = kit::BackBuffer();
  if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return 0;
  return reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch)[x];
}

const std::uint32_t* BackBufferPixels() {
  SDL_Surface* s = kit::BackBuffer();
  return s ? static_cast<const std::uint32_t*>(s->pixels) : nullptr;
}

// The picture as last shown (the back buffer with the on-screen text over it); before the first
// present, the back buffer itself.
bool WriteBackBufferPng(const char* path) {
  SDL_Surface* s = PresentCount() > 0 ? kit::LastPresented() : kit::BackBuffer();
  if (!s || !path) return false;
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Allocated before setjmp so a longjmp from a libpng error does not skip its construction or
  // leak it.
  std::vector<png_byte> row(static_cast<std::size_t>(s->w) * 3);  // outlives the longjmp below
  // volatile keeps the value written after setjmp reliable if libpng jumps back.
  volatile bool ok = false;
  // A libpng error longjmps here with a nonzero result, which skips the writing and leaves ok
  // false.
  if (info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_set_IHDR(png, info, s->w, s->h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < s->h; ++y) {
      const auto* src = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch);
      for (int x = 0; x < s->w; ++x) {
        // Alpha is dropped and red, green, blue taken from bits 16, 8 and 0; 0xFF102030 becomes
        // the bytes 0x10, 0x20, 0x30.
        row[x * 3 + 0] = static_cast<png_byte>(src[x] >> 16);
        row[x * 3 + 1] = static_cast<png_byte>(src[x] >> 8);
        row[x * 3 + 2] = static_cast<png_byte>(src[x]);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, info ? &info : nullptr);
  // A failed close counts as a failed write, since buffered data may not have reached the file.
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

std::string OnScreenTextUtf8() { return kit::SjisToUtf8(kit::OnScreenText()); }
int PresentCount() { return kit::BackPresentCount(); }
int LiveImageHandles() { return kit::LiveImageCount(); }
int LiveSoundHandles() { return kit::LiveSoundCount(); }
void MixAudio(std::int16_t* out, int frames) { kit::PullAudio(out, frames); }
void WaitForSoundDecoding() { kit::WaitForDecoding(); }

}  // namespace kit_testing
