// smoke_test.cpp - the build links the game and the kit together.
#include <gtest/gtest.h>

#include "game/main.h"

TEST(Smoke, GameStartsOnTheTitle) { EXPECT_EQ(currentScene, SCENE_TITLE); }
