// screen.cpp - the back buffer, clearing, presenting with frame pacing, boxes, blend mode, colours.
#include "kit.h"
#include "internal.h"

namespace kit {
SDL_Surface* DrawTarget() { return nullptr; }
SDL_Surface* BackBuffer() { return nullptr; }
int CurrentBlendMode() { return KIT_BLEND_NONE; }
const std::string& OnScreenText() { static std::string s; return s; }
}  // namespace kit

int SetTargetScreen(int) { return 0; }
int ClearTargetScreen() { return 0; }
int PresentScreen() { return 0; }
unsigned int MakeColorCode(int r, int g, int b) { return 0xFF000000u | (unsigned(r & 255) << 16) | (unsigned(g & 255) << 8) | unsigned(b & 255); }
int SetBlendMode(int, int) { return 0; }
int DrawRectangle(int, int, int, int, unsigned int, int) { return 0; }
int PrintToScreen(const char*) { return 0; }
