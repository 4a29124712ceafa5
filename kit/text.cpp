// text.cpp - the default font (fontconfig + SDL2_ttf), Shift-JIS text, and the on-screen text.
#include "kit.h"
#include "internal.h"

namespace kit {
void TextInit() {}
void TextShutdown() {}
void DrawOnScreenText(SDL_Surface*, const std::string&) {}
std::string SjisToUtf8(const std::string& sjis) { return sjis; }
}  // namespace kit

int SetDefaultFontSize(int) { return 0; }
int SetDefaultFontThickness(int) { return 0; }
int SetDefaultFontType(int) { return 0; }
int MeasureTextWidth(const char*, int, int) { return 0; }
int DrawTextAt(int, int, const char*, unsigned int, unsigned int) { return 0; }
