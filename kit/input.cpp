// input.cpp - keyboard, joypad and mouse state, and waiting for any input.
#include "kit.h"
#include "internal.h"

namespace kit {
void InputInit() {}
void InputShutdown() {}
void InputHandleEvent(const SDL_Event&) {}
}  // namespace kit

int IsKeyDown(int) { return 0; }
int GetPadInput(int) { return 0; }
int CheckAnyInput() { return 0; }
int WaitForAnyKey() { return 0; }
