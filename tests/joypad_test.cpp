// joypad_test.cpp - a virtual game controller as joypad 1: the five bits the game reads, the dead
// zone, unplugging and plugging in again, and a whole start of play driven by the pad alone.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/main.h"
#include "game/player.h"
#include "game/stagemap.h"
#include "kit/kit.h"
#include "kit/testing.h"
#include "tests/game_fixture.h"
#include "tests/support/scratch.h"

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
    if (kitStarted_) {
      EndKit();
    } else if (SDL_WasInit(SDL_INIT_JOYSTICK)) {
      Unplug();
      SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    }
    kit_testing::Reset();
    GameTest::TearDown();
  }

  void Plug() {
    device_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                        SDL_CONTROLLER_BUTTON_MAX, 0);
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
    kit_testing::Configure(kit_testing::Options{});
    ASSERT_EQ(0, InitKit());
    kitStarted_ = true;
  }
  void Set(int x, int y, bool fire) {
    SDL_JoystickSetVirtualAxis(stick_, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(x));
    SDL_JoystickSetVirtualAxis(stick_, SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(y));
    SDL_JoystickSetVirtualButton(stick_, SDL_CONTROLLER_BUTTON_A, fire ? 1 : 0);
  }

  int device_ = -1;
  SDL_Joystick* stick_ = nullptr;
  bool kitStarted_ = false;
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

// The pad alone starts a game from the title, steers the ship and fires.
TEST_F(JoypadTest, PadAloneStartsAGameSteersAndFires) {
  const fs::path home = fs::current_path();
  const test_support::ScratchDir scratch{"joypad"};
  const fs::path& dir = scratch.Path();
  fs::create_directory(dir / "C_MEDIA");
  std::string map = "30\r\n";
  for (int r = 0; r < MAP_ROWS; ++r) map += std::string(30, '0') + "\r\n";
  std::ofstream(dir / "C_MEDIA" / "map.dat", std::ios::binary) << map;
  std::ofstream(dir / "C_MEDIA" / "zako01.pat", std::ios::binary) << "1\r\n1\r\n0,0,0\r\n";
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
  kit_testing::Configure(kit_testing::Options{});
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
