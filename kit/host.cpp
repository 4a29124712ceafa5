// host.cpp - what a start does differently for tests and replays, behind one seam: the real paths
// call through the host that InitKit chose, and never ask whether they run under a test. The kit
// holds the real host; the testing library installs the headless one (testing.cpp).
#include <ctime>

#include "internal.h"
#include "kit.h"

namespace {

std::uint32_t RealMillis() { return static_cast<std::uint32_t>(SDL_GetTicks64()); }
void RealIdle() { SDL_Delay(1); }
void Nothing() {}
void NothingAfter(int) {}
void NoSoundCall(bool, const char*, int) {}
void NoClockHook(std::uint32_t) {}
bool AnyPad(int) { return true; }
bool NeverClosed() { return false; }
std::uint32_t TimeSeed() { return static_cast<std::uint32_t>(std::time(nullptr) ^ SDL_GetPerformanceCounter()); }

constexpr kit::ScriptedInput kAtRest{};

}  // namespace

namespace kit {

const Host kRealHost{
    .startKind = "normal",
    .setDriverHints = Nothing,
    .takesLock = true,
    .lockTag = "",
    .virtualClock = false,
    .startMs = 0,
    .refreshHz = 0,  // the display's
    .seed = TimeSeed,
    .closedAtStart = NeverClosed,
    .opensAudioDevice = true,
    .timesDisplay = true,
    .millis = RealMillis,
    .idle = RealIdle,
    .paceFrame = WaitForFrameDeadline,
    .frameShown = Nothing,
    .backPresented = NothingAfter,
    .clockMoved = NoClockHook,
    .input = &kAtRest,
    .soundCalled = NoSoundCall,
    .padAllowed = AnyPad,
};

namespace {
const Host* installed = &kRealHost;
Host active = kRealHost;
}  // namespace

void InstallHost(const Host* host) { installed = host ? host : &kRealHost; }
bool IsHeadless() { return installed != &kRealHost; }
void ChooseHost() { active = *installed; }
void RestoreRealHost() { active = kRealHost; }
const Host& TheHost() { return active; }

}  // namespace kit
