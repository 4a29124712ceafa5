// scenes.h - the four scene handlers of the frame loop.
#pragma once

#include <cstdint>

extern std::uint32_t sceneSwitchTime;  // millisecond reading when play ended

void RunTitleScene();
void RunPlayScene();
void RunGameOverScene();
void RunClearScene();
void RunClearEffects();
