// smoke_test.cpp - the build links the game and the kit together.
#include <gtest/gtest.h>

#include "game/scenes.h"

TEST(Smoke, GameStartsOnTheTitle) { EXPECT_EQ(currentScene, SCENE_TITLE); }
