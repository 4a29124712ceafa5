// testing.cpp - the test hooks of testing.h.
#include "testing.h"

namespace kit_testing {
void Configure(const Options&) {}
void Reset() {}
void SetKeyDown(int, bool) {}
void ReleaseAllInput() {}
void SetPadBits(int) {}
void SetMouseButton(bool) {}
void RequestClose() {}
void SetClockHook(std::function<void(std::uint32_t)>) {}
void SetPresentHook(std::function<void()>) {}
void SetMillisecondCount(std::uint32_t) {}
std::uint32_t PeekMillisecondCount() { return 0; }
std::uint32_t BackBufferPixel(int, int) { return 0; }
const std::uint32_t* BackBufferPixels() { return nullptr; }
bool WriteBackBufferPng(const char*) { return false; }
std::string OnScreenTextUtf8() { return {}; }
int PresentCount() { return 0; }
int LiveImageHandles() { return 0; }
int LiveSoundHandles() { return 0; }
}  // namespace kit_testing
