// scenes.cpp - title, play, game over and clear.
#include "scenes.h"

std::uint32_t sceneSwitchTime = 0;

void RunTitleScene() {}
void RunPlayScene() {}
void RunGameOverScene() {}
void RunClearScene() {}
void RunClearEffects() {}
