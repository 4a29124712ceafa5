// present_test.cpp - what the window really shows, read back from the renderer, is the back buffer
// with the on-screen text over it, frame by frame through a whole game on the real stage.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "game/scenes.h"
#include "kit/internal.h"
#include "kit/kit.h"
#include "kit/testing.h"
#include "tests/support/game_fixture.h"
#include "tests/support/headless_kit.h"

namespace {

// Each test runs in a folder of its own, with the real C_MEDIA.
class Present : public GameTest {};

// How many pixels of the shown picture differ in colour from the back buffer + text drawn on a copy
// (-1: nothing could be read back). Alpha is not compared: the window has none.
int CompareShown() {
  int differ = 0;
  SDL_Surface* back = kit::BackBuffer();
  SDL_Surface* expected = SDL_CreateRGBSurfaceWithFormat(0, back->w, back->h, 32, SDL_PIXELFORMAT_ARGB8888);
  std::memcpy(expected->pixels, back->pixels, static_cast<std::size_t>(back->pitch) * back->h);
  kit::DrawOnScreenText(expected, kit::OnScreenText());
  SDL_Surface* shown = kit::LastPresented();
  if (!shown) {
    SDL_FreeSurface(expected);
    return -1;
  }
  const auto* e = static_cast<const std::uint32_t*>(expected->pixels);
  const auto* s = static_cast<const std::uint32_t*>(shown->pixels);
  for (int i = 0; i < back->w * back->h; ++i) {
    if ((e[i] & 0xFFFFFFu) != (s[i] & 0xFFFFFFu)) ++differ;
  }
  SDL_FreeSurface(expected);
  return differ;
}

TEST_F(Present, EveryShownFrameIsTheBackBufferWithTheText) {
  for (int hz : {60, 30}) {  // 30 Hz: Half Mode, whose text is over every frame
    SCOPED_TRACE(hz);
    test_support::ResetGameState();
    kit_testing::Options options;
    options.hz = hz;
    options.frameLimit = 2400;
    const test_support::HeadlessKit game(options, test_support::HeadlessKit::kByTheGame);
    // Space on the title, then fire held and the ship steered up and down until the game is lost.
    kit_testing::SetClockHook([](std::uint32_t ms) {
      const bool fire = ms >= 600 && (ms < 700 || ms >= 1000) && ms % 700 < 500;
      kit_testing::SetKeyDown(KIT_KEY_SPACE, fire);
      kit_testing::SetKeyDown(KIT_KEY_UP, ms >= 1000 && ms % 4000 < 1000);
      kit_testing::SetKeyDown(KIT_KEY_DOWN, ms >= 1000 && ms % 4000 >= 2000 && ms % 4000 < 3000);
    });
    int compared = 0, withText = 0;
    std::set<int> scenes;
    std::vector<int> wrong;
    kit_testing::SetPresentHook([&] {
      if (kit_testing::PresentCount() % 37 != 1) return;
      const int differ = CompareShown();
      ++compared;
      scenes.insert(currentScene);
      if (!kit::OnScreenText().empty()) ++withText;
      if (differ != 0) wrong.push_back(kit_testing::PresentCount());
    });
    ASSERT_EQ(0, WinMain(nullptr, nullptr, nullptr, 0));
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " frames differ, the first is present " << wrong[0];
    EXPECT_GE(compared, 60);
    EXPECT_TRUE(scenes.count(SCENE_PLAY));
    if (hz == 60) {
      EXPECT_TRUE(scenes.count(SCENE_GAME_OVER));
    } else {
      EXPECT_GE(withText, compared - 1);  // Half Mode is printed once the title is left
    }
  }
}

}  // namespace
