// stage_fixture.h - shared set-up for the stage suites: clean tables and the speeds of a 60 Hz display.
#pragma once

#include <gtest/gtest.h>

#include "game/entity.h"
#include "game/loading.h"
#include "game/media.h"
#include "game/records.h"
#include "game/scenes.h"
#include "game/speed.h"
#include "tests/support/game_state.h"
#include "tests/support/scratch.h"

// The game as at program start, but with the speed of code n = n (not Half Mode) and the ship in its
// shape.
class StageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::ResetGameState();
    SetSpeeds(1.0f);
    ApplyShape(ship, SHAPE_SHIP);
  }
  // Speed of code n = n * factor; a factor of 0.6 or less is Half Mode.
  static void SetSpeeds(float factor) {
    for (int n = 1; n <= SPEED_CODES; n++) speedTable[n - 1] = static_cast<float>(n) * factor;
  }
  static int LiveCount(const Entity* table, int count) {
    int live = 0;
    for (int i = 0; i < count; i++) live += table[i].life > 0;
    return live;
  }
};
