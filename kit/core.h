// core.h - what the kit's core modules (system, screen, input, testing) share with each other, and
// the test hooks that sound.cpp also calls. Never included by the game or by the other kit modules.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>

#include "testing.h"

namespace kit::core {

// ---- the test configuration (testing.cpp) ------------------------------------------------------
struct TestState {
  bool configured = false;  // Configure was called: start headless
  bool closePending = false;  // RequestClose before InitKit: the next start is closed at once
  kit_testing::Options options;
  std::function<void(std::uint32_t)> clockHook;
  std::function<void()> presentHook;
  std::function<void(const kit_testing::SoundCall&)> soundHook;
};
TestState& Testing();

// ---- system.cpp ----------------------------------------------------------------------------------
bool Started();                 // between a successful InitKit and EndKit
bool UsesVirtualClock();
void AdvanceVirtualClock(std::uint32_t ms);  // moves the clock and tells the clock hook
void SetVirtualClock(std::uint32_t ms);
std::uint32_t VirtualClockNow();
bool WindowClosed();
void CloseWindow();             // from now on the window counts as closed
SDL_Window* Window();
SDL_Renderer* Renderer();
int RefreshRate();              // the display's (or the virtual) refresh rate in Hz
bool UseSoftwareRenderer();     // replaces the renderer with SDL's software one; false when there is none
void PumpOncePerFrame();        // pumps events unless that was done since the last present
void PumpForFrame();            // the same, then waits while the window is inactive
void FramePresented();          // the next read pumps again

// ---- screen.cpp ----------------------------------------------------------------------------------
bool ScreenInit(bool skipPacingCheck);  // surfaces and texture; false (logged) on failure
void ScreenShutdown();
int BackPresentCount();
SDL_Surface* LastPresented();   // the back buffer with the on-screen text, as last shown (read back)

// ---- input.cpp -----------------------------------------------------------------------------------
struct ScriptedInput {
  bool keys[256] = {};
  int padBits = 0;
  bool mouse = false;
};
ScriptedInput& Scripted();

}  // namespace kit::core
