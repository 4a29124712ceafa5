// kit_core_test.cpp - the kit's start and end, the virtual clock, presents, boxes, random numbers,
// input and the single-instance lock, all headless.
#include <SDL.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/testing.h"
#include "tests/support/headless_kit.h"
#include "tests/support/process.h"
#include "tests/support/scratch.h"

namespace {

// Each test builds its kit through Start, so the optional stays empty until then, and TearDown
// destroys whatever kit it holds, even after a failed assertion.
class KitTest : public ::testing::Test {
 protected:
  // The tests below that end and start the kit again themselves test exactly that; the kit that
  // runs at the end is ended here all the same (EndKit does nothing when it is not running).
  void Start(kit_testing::Options options = {}) {
    // emplace destroys any kit already held before it builds a new one from these options.
    kit_.emplace(options);
    // A fatal failure here leaves only Start; the calling test body goes on running.
    ASSERT_TRUE(kit_->Started());
  }
  void TearDown() override { kit_.reset(); }
  std::optional<test_support::HeadlessKit> kit_;
};

// The 30 presents add 500 ms, a 60 Hz refresh. The expected steps match a running total of ceil(n
// * 1000 / 60): 17, 34, 50, then 67, 84, 100.
TEST_F(KitTest, VirtualClockStepsOneRefreshPerPresent) {
  kit_testing::Options options;
  options.startMs = 1000;
  Start(options);
  std::vector<std::uint32_t> hookReadings;
  // The hook gets the clock's new value at each step, so 30 presents give 30 readings, the last of
  // them 1500.
  kit_testing::SetClockHook([&](std::uint32_t ms) { hookReadings.push_back(ms); });

  std::vector<std::uint32_t> steps;
  std::uint32_t before = GetMillisecondCount(0);
  EXPECT_EQ(before, 1000u);
  for (int i = 0; i < 30; ++i) {
    PresentScreen();  // the front screen: only waits
    const std::uint32_t now = GetMillisecondCount(0);
    steps.push_back(now - before);
    before = now;
  }
  // Only the first six steps are pinned. Three steps always sum to 50 ms, so the 17, 17, 16
  // pattern repeats.
  EXPECT_EQ(std::vector<std::uint32_t>(steps.begin(), steps.begin() + 6),
            (std::vector<std::uint32_t>{17, 17, 16, 17, 17, 16}));
  EXPECT_EQ(GetMillisecondCount(0), 1500u);
  EXPECT_EQ(hookReadings.size(), 30u);
  EXPECT_EQ(hookReadings.back(), 1500u);
  EXPECT_EQ(kit_testing::PresentCount(), 0) << "front-screen presents are not back-buffer presents";
}

TEST_F(KitTest, VirtualClockAtThirtyHertzAndTheWrap) {
  kit_testing::Options options;
  options.hz = 30;
  Start(options);
  for (int i = 0; i < 30; ++i) PresentScreen();
  EXPECT_EQ(GetMillisecondCount(0), 1000u);

  // The count is unsigned: 0xFFFFFFFA plus a 34 ms step is 2^32 + 28, which wraps to 28, and t1 -
  // t0 still comes out as 34.
  kit_testing::SetMillisecondCount(0xFFFFFFFAu);  // 6 ms before the wrap
  const std::uint32_t t0 = GetMillisecondCount(0);
  PresentScreen();
  const std::uint32_t t1 = GetMillisecondCount(0);
  EXPECT_LT(t1, 100u) << "wrapped to a small count";
  EXPECT_EQ(t1 - t0, 34u);
}

// With frameLimit 3, ProcessMessage returns 0 before each of the three back-buffer presents and
// returns -1 once the third is done.
TEST_F(KitTest, BackBufferPresentsAreCountedHookedAndLimited) {
  kit_testing::Options options;
  options.frameLimit = 3;
  Start(options);
  int hooks = 0;
  kit_testing::SetPresentHook([&] { ++hooks; });
  SetTargetScreen(KIT_SCREEN_BACK);
  ClearTargetScreen();
  DrawRectangle(10, 10, 20, 20, MakeColorCode(255, 0, 0), 1);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(ProcessMessage(), 0);
    PresentScreen();
  }
  // Pixel (15, 15) lies inside the rectangle from (10, 10) to (20, 20). Red with full alpha reads
  // 0xFFFF0000, and it is still there after two presents.
  EXPECT_EQ(kit_testing::BackBufferPixel(15, 15), 0xFFFF0000u) << "the back buffer keeps its content";
  EXPECT_EQ(ProcessMessage(), 0);
  PresentScreen();
  EXPECT_EQ(kit_testing::PresentCount(), 3);
  EXPECT_EQ(hooks, 3);
  EXPECT_EQ(ProcessMessage(), -1) << "the frame limit closes the window";
}

TEST_F(KitTest, CloseEndsTheMessagePumpAndPresentsNoLongerWait) {
  Start();
  EXPECT_EQ(ProcessMessage(), 0);
  kit_testing::RequestClose();
  EXPECT_EQ(ProcessMessage(), -1);
  // The close stays in force: a second call returns -1 again.
  EXPECT_EQ(ProcessMessage(), -1);
  const std::uint32_t before = GetMillisecondCount(0);
  // After the close, a present leaves the virtual clock where it was, and so does WaitForAnyKey.
  PresentScreen();
  EXPECT_EQ(GetMillisecondCount(0), before) << "a present after the close returns at once";
  EXPECT_EQ(WaitForAnyKey(), 0) << "returns at once once closed";
  EXPECT_EQ(GetMillisecondCount(0), before);

  // A close asked for before the start (a replay of zero frames) holds for the next start only.
  EndKit();
  kit_testing::RequestClose();
  ASSERT_EQ(InitKit(), 0);
  EXPECT_EQ(ProcessMessage(), -1);
  EndKit();
  // This start follows an EndKit with no close asked for, so the pump runs normally again.
  ASSERT_EQ(InitKit(), 0);
  EXPECT_EQ(ProcessMessage(), 0);
}

// Pushes a window event that carries only its kind. Every other field, the window id included,
// stays zero from the value initialisation.
void PushWindowEvent(Uint8 event) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = event;
  SDL_PushEvent(&e);
}

// ProcessMessage must block while focus is lost. The thread waits 30 ms of real time and sets
// regained before it pushes the regain, so an early return reads false.
TEST_F(KitTest, InactiveWindowPausesUntilActiveOrClosed) {
  Start();
  std::atomic<bool> regained{false};
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  std::thread other([&] {
    SDL_Delay(30);
    regained = true;
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  });
  EXPECT_EQ(ProcessMessage(), 0);
  EXPECT_TRUE(regained) << "returned while the window was inactive";
  other.join();

  // A minimised window blocks in the same way, and an SDL_QUIT from another thread ends that wait
  // with -1.
  PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  std::thread closer([] {
    SDL_Delay(30);
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
  });
  EXPECT_EQ(ProcessMessage(), -1) << "closing a minimised window ends the wait";
  closer.join();
}

TEST_F(KitTest, KitStartsAgainAfterEndAndRefusesASecondStart) {
  Start();
  EXPECT_EQ(InitKit(), -1) << "already running";
  PrintToScreen("abc");
  EXPECT_EQ(kit_testing::OnScreenTextUtf8(), "abc");
  // PrintToScreen appends to the on-screen text, and the %d is shown as it stands.
  PrintToScreen("%d");
  EXPECT_EQ(kit_testing::OnScreenTextUtf8(), "abc%d") << "plain text, no format";
  EndKit();
  kit_testing::Configure({});
  ASSERT_EQ(InitKit(), 0);
  EXPECT_EQ(kit_testing::OnScreenTextUtf8(), "") << "reset by EndKit";
  EXPECT_EQ(ProcessMessage(), 0) << "a new start is not closed";
}

// Rectangles cover x1 up to x2 - 1 and y1 up to y2 - 1. The cleared buffer is opaque black,
// 0xFF000000.
TEST_F(KitTest, RectanglesExcludeRightAndBottomClipAndMultiply) {
  Start();
  SetTargetScreen(KIT_SCREEN_BACK);
  ClearTargetScreen();
  const unsigned int white = MakeColorCode(255, 255, 255);
  EXPECT_EQ(white, 0xFFFFFFFFu);
  DrawRectangle(100, 50, 110, 60, white, 1);
  EXPECT_EQ(kit_testing::BackBufferPixel(100, 50), white);
  EXPECT_EQ(kit_testing::BackBufferPixel(109, 59), white);
  EXPECT_EQ(kit_testing::BackBufferPixel(110, 55), 0xFF000000u) << "right edge excluded";
  EXPECT_EQ(kit_testing::BackBufferPixel(105, 60), 0xFF000000u) << "bottom edge excluded";
  EXPECT_EQ(kit_testing::BackBufferPixel(99, 55), 0xFF000000u);

  // Negative corners clip to 0, so this fills only 0..1 by 0..1 and leaves (2, 2) black.
  DrawRectangle(-50, -50, 2, 2, white, 1);            // clipped at the top left
  DrawRectangle(638, 478, 5000, 5000, white, 1);      // and at the bottom right
  EXPECT_EQ(kit_testing::BackBufferPixel(0, 0), white);
  EXPECT_EQ(kit_testing::BackBufferPixel(2, 2), 0xFF000000u);
  EXPECT_EQ(kit_testing::BackBufferPixel(639, 479), white);
  // With x2 below x1 nothing is drawn. A flipped rectangle, 20..29 by 30..39, would have covered
  // (25, 35).
  DrawRectangle(30, 30, 20, 40, white, 1);            // empty: nothing
  EXPECT_EQ(kit_testing::BackBufferPixel(25, 35), 0xFF000000u);

  // Multiply works per channel as base * source / 255. Red gives 200 * 128 / 255 = 100, green 100,
  // and blue 0. Column 205 lies outside the second rectangle's exclusive right edge, so it keeps
  // its colour.
  DrawRectangle(200, 200, 210, 210, MakeColorCode(200, 100, 50), 1);
  SetBlendMode(KIT_BLEND_MULTIPLY, 255);
  DrawRectangle(200, 200, 205, 210, MakeColorCode(128, 255, 0), 1);
  SetBlendMode(KIT_BLEND_NONE, 0);
  EXPECT_EQ(kit_testing::BackBufferPixel(204, 205), MakeColorCode(200 * 128 / 255, 100, 0));
  EXPECT_EQ(kit_testing::BackBufferPixel(205, 205), MakeColorCode(200, 100, 50));

  // Drawing before the back buffer is the target goes to the front screen's scratch, not here.
  SetTargetScreen(KIT_SCREEN_FRONT);
  DrawRectangle(300, 300, 310, 310, white, 1);
  EXPECT_EQ(kit_testing::BackBufferPixel(305, 305), 0xFF000000u);
}

TEST_F(KitTest, RandomIsInRangeRoughlyUniformAndSeeded) {
  kit_testing::Options options;
  options.seed = 42;
  Start(options);
  std::vector<int> first;
  int counts[10] = {};
  for (int i = 0; i < 100000; ++i) {
    const int v = GetRandomUpTo(9);
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 9);
    ++counts[v];
    if (i < 50) first.push_back(v);
  }
  // Each of the ten values has an expected count of 10000 and a standard deviation near 95 (the
  // square root of 100000 * 0.1 * 0.9). The 500 allowed is about five deviations.
  for (int c : counts) EXPECT_NEAR(c, 10000, 500);
  // A limit of 0, and a negative limit, both give 0.
  EXPECT_EQ(GetRandomUpTo(0), 0);
  EXPECT_EQ(GetRandomUpTo(-5), 0);
  for (int i = 0; i < 1000; ++i) {
    // The largest int limit must still give no negative result.
    const int v = GetRandomUpTo(0x7FFFFFFF);
    ASSERT_GE(v, 0);
  }

  EndKit();
  // Configure is given the same seed before the restart. The new start begins the sequence over,
  // so its first 50 draws must equal those recorded above.
  kit_testing::Configure(options);
  ASSERT_EQ(InitKit(), 0);
  std::vector<int> again;
  for (int i = 0; i < 50; ++i) again.push_back(GetRandomUpTo(9));
  EXPECT_EQ(again, first) << "the same seed gives the same numbers";
  // Pinned: the numbers depend on the seed alone, not on the standard library's version.
  EndKit();
  options.seed = 1;
  kit_testing::Configure(options);
  ASSERT_EQ(InitKit(), 0);
  std::vector<int> seeded1;
  for (int i = 0; i < 8; ++i) seeded1.push_back(GetRandomUpTo(99));
  EXPECT_EQ(seeded1, (std::vector<int>{45, 39, 24, 68, 63, 13, 91, 41}));  // mt19937(1) modulo 100
}

TEST_F(KitTest, KeyboardAndPadBits) {
  Start();
  EXPECT_EQ(IsKeyDown(KIT_KEY_ESCAPE), 0);
  EXPECT_EQ(GetPadInput(KIT_INPUT_KEYBOARD | KIT_INPUT_PAD1), 0);
  EXPECT_EQ(CheckAnyInput(), 0);

  struct {
    int key;
    int bit;
  } const keys[] = {
      {KIT_KEY_NUMPAD2, KIT_PAD_DOWN}, {KIT_KEY_DOWN, KIT_PAD_DOWN},   {KIT_KEY_NUMPAD4, KIT_PAD_LEFT},
      {KIT_KEY_LEFT, KIT_PAD_LEFT},    {KIT_KEY_NUMPAD6, KIT_PAD_RIGHT}, {KIT_KEY_RIGHT, KIT_PAD_RIGHT},
      {KIT_KEY_NUMPAD8, KIT_PAD_UP},   {KIT_KEY_UP, KIT_PAD_UP},       {KIT_KEY_SPACE, KIT_PAD_BUTTON10},
  };
  // Each key is pressed alone and released at the end of its pass, so each case sees only its own
  // key.
  for (const auto& k : keys) {
    kit_testing::SetKeyDown(k.key, true);
    EXPECT_EQ(IsKeyDown(k.key), 1);
    EXPECT_EQ(GetPadInput(0x1001), k.bit) << k.key;
    EXPECT_EQ(GetPadInput(KIT_INPUT_PAD1), 0) << "keys are not the joypad";
    EXPECT_EQ(CheckAnyInput(), 1);
    kit_testing::SetKeyDown(k.key, false);
  }
  // Escape counts for CheckAnyInput but sets no pad bit.
  kit_testing::SetKeyDown(KIT_KEY_ESCAPE, true);
  EXPECT_EQ(IsKeyDown(KIT_KEY_ESCAPE), 1);
  EXPECT_EQ(GetPadInput(0x1001), 0);
  EXPECT_EQ(CheckAnyInput(), 1);
  kit_testing::ReleaseAllInput();

  // Pad bits and keyboard directions are combined by OR. Asking for KIT_INPUT_KEYBOARD alone
  // returns only the keyboard's part.
  kit_testing::SetPadBits(KIT_PAD_LEFT | KIT_PAD_BUTTON10);
  kit_testing::SetKeyDown(KIT_KEY_UP, true);
  EXPECT_EQ(GetPadInput(0x1001), KIT_PAD_LEFT | KIT_PAD_BUTTON10 | KIT_PAD_UP);
  EXPECT_EQ(GetPadInput(KIT_INPUT_KEYBOARD), KIT_PAD_UP);
  kit_testing::ReleaseAllInput();
  kit_testing::SetMouseButton(true);
  EXPECT_EQ(CheckAnyInput(), 1);
  kit_testing::ReleaseAllInput();
  EXPECT_EQ(CheckAnyInput(), 0);
  // Key codes outside the table read as up.
  EXPECT_EQ(IsKeyDown(-1), 0);
  EXPECT_EQ(IsKeyDown(100000), 0);
}

TEST_F(KitTest, VirtualControllerAxesHaveADeadZoneAndButtonATheTenthBit) {
  Start();
  // A virtual game controller with every axis and button and no hats. SDL returns its device
  // index, or a negative value on failure.
  const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                               SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(device, 0) << SDL_GetError();
  SDL_Joystick* stick = SDL_JoystickOpen(device);
  ASSERT_NE(stick, nullptr);
  ProcessMessage();  // the kit sees the new joypad
  // A quarter of the axis travel is 32768 / 4 = 8192. So 8000 and -8000 sit inside the dead zone,
  // and 9000 or -9000 crosses it.
  struct {
    int x, y, bits;
  } const cases[] = {
      {0, 0, 0},
      {8000, -8000, 0},  // within a quarter of the travel
      {9000, 0, KIT_PAD_RIGHT},
      {-9000, 0, KIT_PAD_LEFT},
      {0, 32767, KIT_PAD_DOWN},
      {0, -32768, KIT_PAD_UP},
  };
  for (const auto& c : cases) {
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(c.x));
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(c.y));
    EXPECT_EQ(GetPadInput(KIT_INPUT_PAD1), c.bits) << c.x << "," << c.y;
  }
  SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 0);
  SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, 0);
  // Button A shows only in the pad source, not in the keyboard's.
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
  EXPECT_EQ(GetPadInput(KIT_INPUT_PAD1), KIT_PAD_BUTTON10);
  EXPECT_EQ(GetPadInput(KIT_INPUT_KEYBOARD), 0);
  EXPECT_EQ(CheckAnyInput(), 1);
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 0);
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_UP, 1);
  EXPECT_EQ(GetPadInput(KIT_INPUT_PAD1), 0) << "the d-pad sets no bit";
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_UP, 0);
  // The virtual device is closed and detached here, before TearDown ends the kit.
  SDL_JoystickClose(stick);
  SDL_JoystickDetachVirtual(device);
}

TEST_F(KitTest, WaitForAnyKeyNeedsReleasePressRelease) {
  Start();
  // Held from the start, released at 10, pressed at 20, released at 30.
  kit_testing::SetKeyDown(KIT_KEY_SPACE, true);
  // The hook fires on every virtual millisecond and changes input at its marks. The wait ends only
  // once the pad button goes up at 30.
  kit_testing::SetClockHook([](std::uint32_t ms) {
    if (ms == 10) kit_testing::SetKeyDown(KIT_KEY_SPACE, false);
    if (ms == 20) kit_testing::SetPadBits(KIT_PAD_BUTTON1);
    if (ms == 30) kit_testing::SetPadBits(0);
  });
  EXPECT_EQ(WaitForAnyKey(), 0);
  EXPECT_EQ(GetMillisecondCount(0), 30u) << "one poll per virtual millisecond";

  // A close while waiting ends the wait.
  kit_testing::SetClockHook([](std::uint32_t ms) {
    if (ms == 40) kit_testing::RequestClose();
  });
  // This wait starts at 30 with nothing held. The close asked for at 40 ends it, and it still
  // returns 0.
  EXPECT_EQ(WaitForAnyKey(), 0);
  EXPECT_EQ(GetMillisecondCount(0), 40u);
}

// This test uses no fixture: it configures, starts and resets the kit by hand, around a lock file
// named through SHOOTER_LOCK_FILE.
TEST(KitLock, SecondInstanceIsRefused) {
  const test_support::ScratchDir scratch{"lock"};
  const std::string file = scratch.Write("lock", "");
  const char* path = file.c_str();
  setenv("SHOOTER_LOCK_FILE", path, 1);
  kit_testing::Options options;
  options.singleInstanceLock = true;

  // Another process holds the lock, and dies holding it: the system releases it.
  test_support::ForkedChild holder;
  // The child never closes its descriptor, so its exclusive lock lasts until the child ends. It
  // reports success only if it took the lock.
  holder.Start([path] { return flock(open(path, O_RDWR), LOCK_EX | LOCK_NB) == 0; });
  kit_testing::Reset();
  kit_testing::Configure(options);
  EXPECT_EQ(InitKit(), -1) << "refused while the other instance runs";

  // Finish ends the child, and with it the lock. Configure is given again before the next InitKit.
  holder.Finish();
  kit_testing::Configure(options);
  ASSERT_EQ(InitKit(), 0) << "the dead instance left no stale lock";
  // Now this one holds it.
  const int other = open(path, O_RDWR);
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
  EndKit();
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0) << "released by EndKit";
  close(other);
  // The variable is removed and the kit reset, so later tests see no lock file.
  unsetenv("SHOOTER_LOCK_FILE");
  kit_testing::Reset();
}

}  // namespace
