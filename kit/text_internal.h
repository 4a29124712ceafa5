// text_internal.h - what text.cpp offers its tests and benchmarks beyond internal.h.
#pragma once

#include <SDL.h>

#include <string>

namespace kit {

// Before TextInit: use this font file instead of asking fontconfig ("" means no font at all);
// nullptr goes back to fontconfig.
void OverrideFontFile(const char* path);
// The font file in use, "" when there is none.
const std::string& TextFontFile();

// DrawTextAt onto any 32-bit ARGB surface.
void DrawTextOn(SDL_Surface* target, int x, int y, const char* sjisText, unsigned int color, unsigned int edgeColor);

}  // namespace kit
