// scenes.h - the scene code, the frame counter and the four scene handlers of the frame loop.
#pragma once

#include <cstdint>

enum Scene : int {
  SCENE_TITLE = 1,
  SCENE_PLAY = 2,
  SCENE_GAME_OVER = 3,
  SCENE_CLEAR = 4,
};

extern int currentScene;               // a Scene code; written only by the scene handlers
extern std::uint32_t frameCounter;     // +1 after each present of the frame loop; wraps; never reset
extern std::uint32_t sceneSwitchTime;  // millisecond reading when play ended

void RunScene();  // the handler of currentScene, for one frame
void RunTitleScene();
void RunPlayScene();
void RunGameOverScene();
void RunClearScene();
void RunClearEffects();
