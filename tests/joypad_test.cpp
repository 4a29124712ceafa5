// joypad_test.cpp - a virtual game controller as joypad 1: the five bits the game reads, the dead
// zone, unplugging and plugging in again, the next pad taking over, and a whole start of play
// driven by the pad alone.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <optional>

#include "game/player.h"
#include "game/scenes.h"
#include "game/stagemap.h"
#include "kit/kit.h"
#include "kit/testing.h"
#include "tests/support/game_fixture.h"
#include "tests/support/headless_kit.h"
#include "tests/support/scratch.h"
#include "tests/support/stage_files.h"

namespace {

namespace fs = std::filesystem;

// The pad is plugged in before the kit starts, as a player's would be.
class JoypadTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // Under the dummy driver no window ever has the focus; without this SDL drops the pad's input.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER)) << SDL_GetError();
    Plug();
  }
  void TearDown() override {
    // EndKit shuts SDL down, the pad with it; without the kit the pad is ours to remove.
    if (kit_) {
      kit_.reset();
    } else if (SDL_WasInit(SDL_INIT_JOYSTICK)) {
      Unplug();
      SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    }
    kit_testing::Reset();
    GameTest::TearDown();
  }

  void Plug(SDL_JoystickType type = SDL_JOYSTICK_TYPE_GAMECONTROLLER, int hats = 0) {
    device_ = SDL_JoystickAttachVirtual(type, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, hats);
    ASSERT_GE(device_, 0) << SDL_GetError();
    stick_ = SDL_JoystickOpen(device_);
    ASSERT_NE(nullptr, stick_) << SDL_GetError();
  }
  void Unplug() {
    if (stick_) SDL_JoystickClose(stick_);
    if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
    stick_ = nullptr;
    device_ = -1;
  }
  void StartKit() {
    kit_.emplace(kit_testing::Options{});
    ASSERT_TRUE(kit_->Started());
  }
  void Set(int x, int y, bool fire) {
    SDL_JoystickSetVirtualAxis(stick_, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(x));
    SDL_JoystickSetVirtualAxis(stick_, SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(y));
    SDL_JoystickSetVirtualButton(stick_, SDL_CONTROLLER_BUTTON_A, fire ? 1 : 0);
  }

  int device_ = -1;
  SDL_Joystick* stick_ = nullptr;
  std::optional<test_support::HeadlessKit> kit_;
};

TEST_F(JoypadTest, PadFromStartUpGivesTheFiveBitsBeyondAQuarterOfTheTravel) {
  StartKit();
  // No message has been pumped: the kit opened the pad while starting.
  struct {
    int x, y;
    bool fire;
    int bits;
  } const cases[] = {
      {0, 0, false, 0},
      {0, 32767, false, KIT_PAD_DOWN},
      {0, -32768, false, KIT_PAD_UP},
      {-32768, 0, false, KIT_PAD_LEFT},
      {32767, 0, false, KIT_PAD_RIGHT},
      {0, 0, true, KIT_PAD_BUTTON10},
      {32767, 32767, true, KIT_PAD_RIGHT | KIT_PAD_DOWN | KIT_PAD_BUTTON10},
      {-32768, -32768, false, KIT_PAD_LEFT | KIT_PAD_UP},
      // A quarter of the travel from the centre, either way, still reads nothing...
      {8191, 0, false, 0},
      {-8192, 0, false, 0},
      {0, 8191, false, 0},
      {0, -8192, false, 0},
      {4000, -4000, false, 0},
      // ...a little beyond it sets the bit.
      {8300, 0, false, KIT_PAD_RIGHT},
      {-8300, 0, false, KIT_PAD_LEFT},
      {0, 8300, false, KIT_PAD_DOWN},
      {0, -8300, false, KIT_PAD_UP},
  };
  for (const auto& c : cases) {
    Set(c.x, c.y, c.fire);
    EXPECT_EQ(c.bits, GetPadInput(KIT_INPUT_KEYBOARD | KIT_INPUT_PAD1)) << c.x << ", " << c.y << ", " << c.fire;
    EXPECT_EQ(0, GetPadInput(KIT_INPUT_KEYBOARD)) << "the pad is not the keyboard";
  }

  // Keyboard and pad are or-ed; each source alone gives its own bits.
  Set(32767, 0, false);
  kit_testing::SetKeyDown(KIT_KEY_LEFT, true);
  EXPECT_EQ(KIT_PAD_LEFT | KIT_PAD_RIGHT, GetPadInput(0x1001));
  EXPECT_EQ(KIT_PAD_LEFT, GetPadInput(KIT_INPUT_KEYBOARD));
  EXPECT_EQ(KIT_PAD_RIGHT, GetPadInput(KIT_INPUT_PAD1));
  kit_testing::ReleaseAllInput();

  // Unplugged while pushed: nothing is left held. Plugged in again: it is joypad 1 once more.
  Unplug();
  ProcessMessage();
  EXPECT_EQ(0, GetPadInput(0x1001));
  EXPECT_EQ(0, CheckAnyInput());
  Plug();
  ProcessMessage();
  Set(0, 0, true);
  EXPECT_EQ(KIT_PAD_BUTTON10, GetPadInput(0x1001));
}

// Two pads plugged in: when the one in use is unplugged, the other is taken up at once.
TEST_F(JoypadTest, UnpluggingThePadInUseTakesUpTheOneStillPluggedIn) {
  const int second = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                               SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(second, 0) << SDL_GetError();
  SDL_Joystick* other = SDL_JoystickOpen(second);
  ASSERT_NE(nullptr, other) << SDL_GetError();
  const SDL_JoystickID otherId = SDL_JoystickInstanceID(other);
  StartKit();
  ProcessMessage();  // the news of both pads' arrival is handled before one of them goes
  SDL_JoystickSetVirtualButton(other, SDL_CONTROLLER_BUTTON_A, 1);
  Set(32767, 0, false);
  EXPECT_EQ(KIT_PAD_RIGHT, GetPadInput(KIT_INPUT_PAD1)) << "the first pad is joypad 1";

  Unplug();
  ProcessMessage();
  EXPECT_EQ(KIT_PAD_BUTTON10, GetPadInput(KIT_INPUT_PAD1)) << "the second pad is joypad 1 now";
  SDL_JoystickSetVirtualButton(other, SDL_CONTROLLER_BUTTON_A, 0);
  SDL_JoystickSetVirtualAxis(other, SDL_CONTROLLER_AXIS_LEFTY, -32768);
  EXPECT_EQ(KIT_PAD_UP, GetPadInput(KIT_INPUT_PAD1));

  SDL_JoystickClose(other);
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == otherId) SDL_JoystickDetachVirtual(i);
  ProcessMessage();
  EXPECT_EQ(0, GetPadInput(KIT_INPUT_PAD1));
  EXPECT_EQ(0, CheckAnyInput());
}

// Six axes, every button and a hat: whatever leaves its rest is an input for the title's wait, yet
// only the left stick steers and only the tenth button fires.
TEST_F(JoypadTest, AnyButtonHatDPadStickOrTriggerIsAnInputAndOnlyTheLeftStickSteers) {
  Unplug();
  Plug(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 1);
  StartKit();
  auto rest = [this] {
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) SDL_JoystickSetVirtualAxis(stick_, a, 0);
    // A virtual controller's triggers are released at the bottom of the raw range.
    SDL_JoystickSetVirtualAxis(stick_, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    SDL_JoystickSetVirtualAxis(stick_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) SDL_JoystickSetVirtualButton(stick_, b, 0);
    SDL_JoystickSetVirtualHat(stick_, 0, SDL_HAT_CENTERED);
  };
  rest();
  EXPECT_EQ(0, CheckAnyInput()) << "a pad at rest is no input";

  for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
    SCOPED_TRACE(testing::Message() << "button " << b);
    rest();
    SDL_JoystickSetVirtualButton(stick_, b, 1);
    EXPECT_EQ(1, CheckAnyInput());
    const bool dpad = b >= SDL_CONTROLLER_BUTTON_DPAD_UP && b <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
    if (dpad) {
      EXPECT_EQ(0, GetPadInput(KIT_INPUT_PAD1)) << "the d-pad does not steer";
    }
  }
  for (Uint8 hat : {SDL_HAT_UP, SDL_HAT_RIGHTUP, SDL_HAT_RIGHT, SDL_HAT_RIGHTDOWN, SDL_HAT_DOWN, SDL_HAT_LEFTDOWN,
                    SDL_HAT_LEFT, SDL_HAT_LEFTUP}) {
    SCOPED_TRACE(testing::Message() << "hat " << int(hat));
    rest();
    SDL_JoystickSetVirtualHat(stick_, 0, hat);
    EXPECT_EQ(1, CheckAnyInput());
    EXPECT_EQ(0, GetPadInput(KIT_INPUT_PAD1)) << "the hat does not steer";
  }
  struct {
    int axis;
    int raw;
    bool any;
  } const axes[] = {
      // Sticks: beyond a quarter of the travel from the middle, either way.
      {SDL_CONTROLLER_AXIS_LEFTX, 8000, false},    {SDL_CONTROLLER_AXIS_LEFTY, -9000, true},
      {SDL_CONTROLLER_AXIS_RIGHTX, 8000, false},   {SDL_CONTROLLER_AXIS_RIGHTX, -8000, false},
      {SDL_CONTROLLER_AXIS_RIGHTX, 9000, true},    {SDL_CONTROLLER_AXIS_RIGHTY, -9000, true},
      {SDL_CONTROLLER_AXIS_RIGHTY, 32767, true},
      // Triggers: the raw -32768..32767 is 0..32767 to the controller; beyond a quarter of that.
      {SDL_CONTROLLER_AXIS_TRIGGERLEFT, -17000, false}, {SDL_CONTROLLER_AXIS_TRIGGERLEFT, -15000, true},
      {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -17000, false}, {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, true},
  };
  for (const auto& c : axes) {
    SCOPED_TRACE(testing::Message() << "axis " << c.axis << " at " << c.raw);
    rest();
    SDL_JoystickSetVirtualAxis(stick_, c.axis, static_cast<Sint16>(c.raw));
    EXPECT_EQ(c.any ? 1 : 0, CheckAnyInput());
    if (c.axis != SDL_CONTROLLER_AXIS_LEFTX && c.axis != SDL_CONTROLLER_AXIS_LEFTY) {
      EXPECT_EQ(0, GetPadInput(KIT_INPUT_PAD1)) << "only the left stick steers";
    }
  }

  // The title's wait: a d-pad press and its release end it.
  rest();
  kit_testing::SetClockHook([this](std::uint32_t ms) {
    if (ms == 100) SDL_JoystickSetVirtualHat(stick_, 0, SDL_HAT_DOWN);
    if (ms == 150) SDL_JoystickSetVirtualHat(stick_, 0, SDL_HAT_CENTERED);
    if (ms == 5000) kit_testing::RequestClose();
  });
  ASSERT_LT(kit_testing::PeekMillisecondCount(), 100u);
  WaitForAnyKey();
  EXPECT_EQ(150u, kit_testing::PeekMillisecondCount()) << "the wait ends at the release";
}

// A joystick without a controller mapping: a trigger that rests at one end of its range counts once
// it has travelled a quarter of the way from there.
TEST_F(JoypadTest, ABareJoysticksAxesCountFromWhereTheyRest) {
  Unplug();
  Plug(SDL_JOYSTICK_TYPE_UNKNOWN, 1);
  ASSERT_FALSE(SDL_IsGameController(device_));
  // Opened afresh after the trigger went to the end: that is where SDL takes it to rest.
  SDL_JoystickSetVirtualAxis(stick_, 5, -32768);
  SDL_JoystickClose(stick_);
  stick_ = SDL_JoystickOpen(device_);
  ASSERT_NE(nullptr, stick_) << SDL_GetError();
  StartKit();
  EXPECT_EQ(0, CheckAnyInput());
  struct {
    int axis;
    int raw;
    bool any;
  } const cases[] = {
      {5, -30000, false}, {5, -16000, true}, {5, 32767, true}, {5, -32768, false},
      {2, 8000, false},   {2, -9000, true},  {2, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "axis " << c.axis << " at " << c.raw);
    SDL_JoystickSetVirtualAxis(stick_, c.axis, static_cast<Sint16>(c.raw));
    EXPECT_EQ(c.any ? 1 : 0, CheckAnyInput());
    EXPECT_EQ(0, GetPadInput(KIT_INPUT_PAD1));
  }
  SDL_JoystickSetVirtualHat(stick_, 0, SDL_HAT_LEFT);
  EXPECT_EQ(1, CheckAnyInput());
}

// The pad alone starts a game from the title, steers the ship and fires.
TEST_F(JoypadTest, PadAloneStartsAGameSteersAndFires) {
  const fs::path home = fs::current_path();
  const test_support::ScratchDir scratch{"joypad"};
  const fs::path& dir = scratch.Path();
  test_support::WriteMinimalStage(dir, 30);
  fs::current_path(dir);

  // A (the tenth button) pressed and released on the title; the stick inside the dead zone, then
  // pushed right, then up with A held.
  // Presents move the clock by 16 or 17 ms, so each change comes at the first reading at or past its time.
  struct Change {
    std::uint32_t ms;
    int x, y;
    bool fire;
  };
  static const Change changes[] = {{600, 0, 0, true},      {620, 0, 0, false},       {700, 7000, -7000, false},
                                   {1200, 20000, 0, false}, {1700, 0, -20000, true}};
  std::size_t next = 0;
  kit_testing::SetClockHook([this, &next](std::uint32_t ms) {
    while (next < std::size(changes) && ms >= changes[next].ms) {
      Set(changes[next].x, changes[next].y, changes[next].fire);
      ++next;
    }
    if (ms >= 2500) kit_testing::RequestClose();
  });
  struct Seen {
    std::uint32_t ms;
    int scene;
    float x, y;
    int shots;
  };
  std::vector<Seen> seen;
  kit_testing::SetPresentHook([&] {
    seen.push_back({GetMillisecondCount(0), currentScene, ship.x, ship.y,
                    shots[0].life + shots[1].life + shots[2].life});
  });
  const test_support::HeadlessKit game({}, test_support::HeadlessKit::kByTheGame);
  const int result = WinMain(nullptr, nullptr, nullptr, 0);
  fs::current_path(home);
  stick_ = nullptr;  // gone with the kit's shutdown
  device_ = -1;
  ASSERT_EQ(0, result);

  const float step = speedTable[3];
  ASSERT_GT(step, 3.9f);
  int still = 0, right = 0, up = 0, firing = 0;
  for (std::size_t i = 1; i < seen.size(); ++i) {
    const Seen& a = seen[i - 1];
    const Seen& b = seen[i];
    if (b.scene != 2 || a.scene != 2) continue;
    // Frames that straddle a change of the stick may go either way.
    if (a.ms >= 700 && b.ms < 1200) {
      EXPECT_EQ(a.x, b.x) << b.ms;
      EXPECT_EQ(a.y, b.y) << b.ms;
      ++still;
    }
    if (a.ms >= 1200 && b.ms < 1700) {
      EXPECT_FLOAT_EQ(a.x + step, b.x) << b.ms;
      EXPECT_EQ(a.y, b.y) << b.ms;
      ++right;
    }
    if (a.ms >= 1700 && b.y > 0) {
      EXPECT_EQ(a.x, b.x) << b.ms;
      EXPECT_FLOAT_EQ(a.y - step, b.y) << b.ms;
      ++up;
    }
    firing += b.ms > 1700 && b.shots > 0;
  }
  EXPECT_EQ(1, seen.empty() ? 0 : seen.front().scene) << "the title came first";
  EXPECT_GT(still, 25);
  EXPECT_GT(right, 25);
  EXPECT_GT(up, 25);
  EXPECT_GT(firing, 25);
}

}  // namespace
