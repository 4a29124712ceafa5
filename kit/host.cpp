// host.cpp - what a headless start does differently from a real one while it runs, behind one
// seam: the clock, the waits, the presents, the input and the sound calls go through the host that
// InitKit chose. The start itself (drivers, lock, audio device) still asks whether it is headless.
#include "internal.h"
#include "kit.h"

namespace {

std::uint32_t RealMillis() { return static_cast<std::uint32_t>(SDL_GetTicks64()); }
void RealIdle() { SDL_Delay(1); }
void Nothing() {}
void NothingAfter(int) {}
void NoSoundCall(const kit_testing::SoundCall&) {}
bool AnyPad(int) { return true; }
// A pad plugged into the machine must not change a replay.
bool OnlyVirtualPads(int deviceIndex) { return SDL_JoystickIsVirtual(deviceIndex) == SDL_TRUE; }

// Nothing sleeps: a wait moves the clock instead.
void VirtualIdle() { kit::AdvanceVirtualClock(1); }

void TestBackPresented(int presents) {
  const kit::TestState& test = kit::Testing();
  if (test.presentHook) test.presentHook();
  if (test.options.frameLimit >= 0 && presents >= test.options.frameLimit) kit::CloseWindow();
}

void TestSoundCall(const kit_testing::SoundCall& call) {
  if (const auto& hook = kit::Testing().soundHook) hook(call);
}

constexpr kit::ScriptedInput kAtRest{};
constexpr kit::Host kRealHost{RealMillis, RealIdle, kit::WaitForFrameDeadline, Nothing, NothingAfter, &kAtRest,
                                NoSoundCall, AnyPad};
kit::Host host = kRealHost;

}  // namespace

namespace kit {

void ChooseHost(bool headless, bool virtualClock) {
  host = kRealHost;
  if (virtualClock) {
    host.millis = VirtualClockNow;
    host.idle = VirtualIdle;
    host.paceFrame = Nothing;
    host.frameShown = AdvanceVirtualFrame;
  }
  if (headless) {
    host.backPresented = TestBackPresented;
    host.input = &Scripted();
    host.soundCalled = TestSoundCall;
    host.padAllowed = OnlyVirtualPads;
  }
}

const Host& TheHost() { return host; }

}  // namespace kit
