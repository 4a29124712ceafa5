// testing.h - hooks for tests and the replay runner: headless start, a virtual clock, scripted
// input, a fixed random seed and read access to what was drawn. Never included by the game.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kit_testing {

struct Options {
  bool virtualClock = true;     // each present advances the clock by one refresh period; nothing sleeps
  int hz = 60;                  // the virtual refresh rate
  std::uint32_t seed = 1;       // the random generator's seed
  std::uint32_t startMs = 0;    // the millisecond counter's first reading
  int frameLimit = -1;          // once the frame loop has presented this many back buffers, the window counts as closed
  bool singleInstanceLock = false;  // take the single-instance lock as a normal start does
  std::string lockTag;          // added to the per-user lock socket's name, to keep tests clear of a real game
};

// Call before InitKit: the kit then starts with SDL's dummy video and audio drivers and the software
// renderer, takes no single-instance lock unless asked, and uses these options.
void Configure(const Options& options);
void Reset();  // Back to a normal start (tests that run InitKit several times call it between runs).

// Scripted input, entered at the kit's own input layer. Codes are the KIT_KEY_* scan codes.
void SetKeyDown(int scanCode, bool down);
void ReleaseAllInput();
void SetPadBits(int bits);            // KIT_PAD_* bits that joypad 1 reports
void SetMouseButton(bool down);
void RequestClose();                  // the window counts as closed from now on

// Called with the new reading every time the virtual clock moves (presents, 1 ms polls), so a script
// can change the held input at exact virtual milliseconds.
void SetClockHook(std::function<void(std::uint32_t ms)> hook);
// Called after every present of the back buffer (not the front screen's waits).
void SetPresentHook(std::function<void()> hook);

// A PlaySoundHandle or StopSoundHandle call on a valid handle; calls on an invalid one are not told.
struct SoundCall {
  bool play = false;        // false: StopSoundHandle
  const char* file = "";    // the name as it was passed to LoadSoundHandle
  int playType = 0;         // PlaySoundHandle's KIT_PLAY_* as passed
};
// Called at each such call, in call order, on the thread that made it, after a headless start only
// (Configure): a normal start's calls go to the real host, which does nothing with them.
void SetSoundHook(std::function<void(const SoundCall& call)> hook);

void SetMillisecondCount(std::uint32_t ms);  // moves the virtual clock (for wrap tests)
std::uint32_t PeekMillisecondCount();        // the clock without side effects

// What was drawn: the back buffer, 640 x 480, 0xAARRGGBB.
std::uint32_t BackBufferPixel(int x, int y);
const std::uint32_t* BackBufferPixels();     // row-major, 640 per row
bool WriteBackBufferPng(const char* path);   // false when it cannot be written

std::string OnScreenTextUtf8();  // PrintToScreen's text so far
int PresentCount();              // presents of the back buffer since InitKit
int LiveImageHandles();
int LiveSoundHandles();

// Blocks until the background has decoded every loaded sound as far as it goes (to its end, or to
// the fault that ends it), so that what follows does not depend on how fast the thread ran.
void WaitForSoundDecoding();

// Sound without a device: mix the next frames of the kit's output into out (stereo int16, 44.1 kHz).
void MixAudio(std::int16_t* out, int frames);

}  // namespace kit_testing
