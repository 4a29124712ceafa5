// text_internal.h - the text module's own insides (text.cpp, text_font_search.cpp, text_onscreen.cpp),
// open to its tests and benchmarks; no other kit module includes it.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <string>

namespace kit {

constexpr int kOnScreenSize = 16;  // PrintToScreen's text, plain

// ---- text.cpp -----------------------------------------------------------------------------------
// Before TextInit: use this font file instead of asking fontconfig ("" means no font at all);
// nullptr goes back to fontconfig.
void OverrideFontFile(const char* path);
// The font file in use, "" when there is none.
const std::string& TextFontFile();
// DrawTextAt onto any 32-bit ARGB surface.
void DrawTextOn(SDL_Surface* target, int x, int y, const char* sjisText, unsigned int color, unsigned int edgeColor);
// The font in use at this size, plain, kept open with the others; nullptr when there is none.
TTF_Font* PlainFont(int size);
// A font object of the font in use, for the caller to close; nullptr (logged) when it cannot be opened.
TTF_Font* OpenFontObject(int size);

// ---- text_font_search.cpp -----------------------------------------------------------------------
struct FontChoice {
  std::string file;            // "" when no installed font qualifies
  int index = 0;               // the face within the file
  TTF_Font* opened = nullptr;  // the file as opened to try it, at kOnScreenSize: the caller's to keep or close
};
// The first font of this configuration that the kit's rule accepts (see text_font_search.cpp). Needs
// SDL_ttf started: each candidate must open.
FontChoice ChooseFont(FcConfig* config);
// Starts reading fontconfig's configuration for SystemFontChoice on a thread of its own, once a
// process; a later call does nothing.
void BeginSystemFontSearch();
// Waits for that thread, if it runs, and closes the font it opened if SystemFontChoice never took
// it (before SDL_ttf stops).
void FinishSystemFontSearch();
// ChooseFont over the fonts installed on the system, searched once a process (waiting for the
// search begun above); only the first call hands over the opened font.
FontChoice SystemFontChoice();

// ---- text_onscreen.cpp --------------------------------------------------------------------------
// Frees the cached picture of the on-screen text and the font objects of its own; before the fonts
// close.
void ReleaseOnScreenText();

}  // namespace kit
