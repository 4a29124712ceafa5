// text.cpp - the kit's font objects, the caches of rendered strings, and DrawTextAt with its settings.
// The font is found by text_font_search.cpp, PrintToScreen's text drawn by text_onscreen.cpp, Shift-JIS
// converted by text_sjis.cpp.
//
// SDL2_ttf flushes a font's glyph cache whenever its size, outline or style changes, so every
// (size, boldness) gets its own font objects, a plain one and one with a 1 px outline for the
// edged type, kept open for the run. Rendering a line of kanji cold costs milliseconds, so the
// rendered strings are cached too: the game draws the same few every frame.
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "internal.h"
#include "kit.h"
#include "text_internal.h"

namespace kit {

namespace {

constexpr int kDefaultSize = 16;
constexpr int kDefaultThickness = 6;
constexpr int kBoldThickness = 7;  // from here on the glyphs are drawn bold
constexpr int kMaxSize = 400;
constexpr std::size_t kMaxFonts = 32;
constexpr std::size_t kMaxCachedStrings = 64;
constexpr std::size_t kMaxCachedWidths = 128;

struct Font {
  int size;
  bool bold;
  TTF_Font* plain;
  TTF_Font* outline;  // opened at the first edged use
};

struct CachedString {
  int font;
  bool edge;
  unsigned int color, edgeColor;
  std::string sjis;
  SDL_Surface* surface;  // nullptr: nothing to draw (empty text)
  std::uint64_t lastUse;
};

struct CachedWidth {
  int font;
  bool edge;
  std::string sjis;
  int width;
};

bool fontOverridden = false;
std::string overrideFile;

bool ttfStarted = false;
bool fontPending = false;  // started, the font not yet looked up: see ResolveFont
std::string fontFile;
int fontIndex = 0;
std::vector<Font> fonts;
std::vector<CachedString> strings;
std::vector<CachedWidth> widths;
std::uint64_t useClock = 0;

int fontSize = kDefaultSize;
int fontThickness = kDefaultThickness;
int fontType = KIT_FONT_PLAIN;
int currentFont = -1;  // index into fonts for the settings above; -1 until looked up

// ---- fonts and cached strings ----------------------------------------------------------------

void FreeStrings() {
  for (CachedString& s : strings) SDL_FreeSurface(s.surface);
  strings.clear();
  widths.clear();
  ReleaseOnScreenText();
}

void CloseFonts() {
  FreeStrings();
  for (Font& f : fonts) {
    TTF_CloseFont(f.plain);
    if (f.outline != nullptr) TTF_CloseFont(f.outline);
  }
  fonts.clear();
  currentFont = -1;
}

void ResolveFont();

// The font for (size, bold), opened when first asked for; -1 when there is no font.
int FontFor(int size, bool bold) {
  ResolveFont();
  if (fontFile.empty()) return -1;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    if (fonts[i].size == size && fonts[i].bold == bold) return int(i);
  }
  if (fonts.size() >= kMaxFonts) CloseFonts();
  TTF_Font* plain = OpenFontObject(size);
  if (plain == nullptr) return -1;
  if (bold) TTF_SetFontStyle(plain, TTF_STYLE_BOLD);
  fonts.push_back(Font{size, bold, plain, nullptr});
  return int(fonts.size()) - 1;
}

TTF_Font* OutlineOf(int font) {
  Font& f = fonts[std::size_t(font)];
  if (f.outline == nullptr) {
    f.outline = OpenFontObject(f.size);
    if (f.outline == nullptr) return nullptr;
    if (f.bold) TTF_SetFontStyle(f.outline, TTF_STYLE_BOLD);
    TTF_SetFontOutline(f.outline, 1);
  }
  return f.outline;
}

int CurrentFont() {
  if (currentFont < 0) currentFont = FontFor(fontSize, fontThickness >= kBoldThickness);
  return currentFont;
}

bool CurrentEdge() { return (fontType & KIT_FONT_EDGE) != 0; }

SDL_Color ColorOf(unsigned int code) {
  return SDL_Color{Uint8(code >> 16), Uint8(code >> 8), Uint8(code), 255};
}

// The edged type: the outline font's glyphs in the edge colour, the plain glyphs 1 px in from
// its top-left corner, so the outline's extra 2 px of width is the width measured and drawn.
SDL_Surface* Render(int font, bool edge, const std::string& utf8, unsigned int color, unsigned int edgeColor) {
  if (utf8.empty()) return nullptr;
  SDL_Surface* fill = TTF_RenderUTF8_Blended(fonts[std::size_t(font)].plain, utf8.c_str(), ColorOf(color));
  if (fill == nullptr || !edge) return fill;
  TTF_Font* outlineFont = OutlineOf(font);
  SDL_Surface* outline = outlineFont != nullptr ? TTF_RenderUTF8_Blended(outlineFont, utf8.c_str(), ColorOf(edgeColor))
                                                : nullptr;
  if (outline == nullptr) return fill;
  SDL_SetSurfaceBlendMode(fill, SDL_BLENDMODE_BLEND);
  SDL_Rect at{1, 1, 0, 0};
  SDL_BlitSurface(fill, nullptr, outline, &at);
  SDL_FreeSurface(fill);
  return outline;
}

const CachedString* CachedRender(int font, bool edge, const char* sjis, unsigned int color, unsigned int edgeColor) {
  ++useClock;
  for (CachedString& s : strings) {
    if (s.font == font && s.edge == edge && s.color == color && s.edgeColor == edgeColor && s.sjis == sjis) {
      s.lastUse = useClock;
      return &s;
    }
  }
  if (strings.size() >= kMaxCachedStrings) {
    auto oldest = std::min_element(strings.begin(), strings.end(),
                                   [](const CachedString& a, const CachedString& b) { return a.lastUse < b.lastUse; });
    SDL_FreeSurface(oldest->surface);
    strings.erase(oldest);
  }
  SDL_Surface* surface = Render(font, edge, SjisToUtf8(sjis), color, edgeColor);
  if (surface != nullptr) SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_BLEND);
  strings.push_back(CachedString{font, edge, color, edgeColor, sjis, surface, useClock});
  return &strings.back();
}

int Width(int font, bool edge, const std::string& sjis) {
  for (const CachedWidth& w : widths) {
    if (w.font == font && w.edge == edge && w.sjis == sjis) return w.width;
  }
  int width = 0;
  const std::string utf8 = SjisToUtf8(sjis);
  if (!utf8.empty()) {
    TTF_Font* f = edge ? OutlineOf(font) : fonts[std::size_t(font)].plain;
    int height = 0;
    if (f == nullptr || TTF_SizeUTF8(f, utf8.c_str(), &width, &height) != 0) width = 0;
  }
  if (widths.size() >= kMaxCachedWidths) widths.erase(widths.begin());
  widths.push_back(CachedWidth{font, edge, sjis, width});
  return width;
}

}  // namespace

void OverrideFontFile(const char* path) {
  fontOverridden = path != nullptr;
  overrideFile = path != nullptr ? path : "";
}

const std::string& TextFontFile() {
  ResolveFont();
  return fontFile;
}

TTF_Font* PlainFont(int size) {
  const int font = FontFor(size, false);
  return font < 0 ? nullptr : fonts[std::size_t(font)].plain;
}

TTF_Font* OpenFontObject(int size) {
  ResolveFont();
  if (fontFile.empty()) return nullptr;
  TTF_Font* font = TTF_OpenFontIndex(fontFile.c_str(), size, fontIndex);
  if (font == nullptr) Log("Text: open font %s at size %d: %s", fontFile.c_str(), size, TTF_GetError());
  return font;
}

namespace {

// The font of the kit's rule once the search begun by TextInit is done: at the first use.
void ResolveFont() {
  if (!fontPending) return;
  fontPending = false;
  TTF_Font* probe = nullptr;  // the search's open of the file, handed over by the first search only
  if (fontOverridden) {
    fontFile = overrideFile;
    fontIndex = 0;
  } else {
    const FontChoice choice = SystemFontChoice();
    fontFile = choice.file;
    fontIndex = choice.index;
    probe = choice.opened;
  }
  if (!fontFile.empty()) {
    // Kept open: the on-screen text's size, plain, is also the default font setting.
    if (probe == nullptr) probe = OpenFontObject(kOnScreenSize);
    if (probe == nullptr) {
      fontFile.clear();
    } else {
      fonts.push_back(Font{kOnScreenSize, false, probe, nullptr});
    }
  }
  if (fontFile.empty()) {
    Log(fontOverridden ? "Text: the font given does not open; texts are not drawn"
                       : "Text: font search: no installed font covers Japanese; texts are not drawn");
  } else {
    char* real = realpath(fontFile.c_str(), nullptr);
    const char* how = fontOverridden ? "given" : "chosen";
    if (real != nullptr && fontFile != real) {
      Log("Text: font %s: %s (%s)", how, fontFile.c_str(), real);
    } else {
      Log("Text: font %s: %s", how, fontFile.c_str());
    }
    std::free(real);
  }
}

}  // namespace

void TextInit() {
  TextShutdown();
  if (TTF_Init() != 0) {
    Log("Text: TTF_Init: %s; texts are not drawn", TTF_GetError());
    return;
  }
  ttfStarted = true;
  fontPending = true;
  if (fontOverridden) {
    ResolveFont();
  } else {
    BeginSystemFontSearch();  // fontconfig works on while the game loads its assets
  }
}

void TextShutdown() {
  CloseFonts();
  fontPending = false;
  FinishSystemFontSearch();
  fontFile.clear();
  fontSize = kDefaultSize;
  fontThickness = kDefaultThickness;
  fontType = KIT_FONT_PLAIN;
  if (ttfStarted) TTF_Quit();
  ttfStarted = false;
}

void DrawTextOn(SDL_Surface* target, int x, int y, const char* sjisText, unsigned int color, unsigned int edgeColor) {
  if (target == nullptr || sjisText == nullptr || sjisText[0] == '\0') return;
  const int font = CurrentFont();
  if (font < 0) return;
  const CachedString* s = CachedRender(font, CurrentEdge(), sjisText, color, edgeColor);
  if (s->surface == nullptr) return;
  SDL_Rect at{x, y, 0, 0};
  SDL_BlitSurface(s->surface, nullptr, target, &at);
}

}  // namespace kit

int SetDefaultFontSize(int size) {
  if (size <= 0) size = kit::kDefaultSize;
  size = std::min(size, kit::kMaxSize);
  if (size != kit::fontSize) {
    kit::fontSize = size;
    kit::currentFont = -1;
  }
  return 0;
}

int SetDefaultFontThickness(int thickness) {
  if (thickness < 0) thickness = kit::kDefaultThickness;
  thickness = std::min(thickness, 9);
  if (thickness != kit::fontThickness) {
    kit::fontThickness = thickness;
    kit::currentFont = -1;
  }
  return 0;
}

int SetDefaultFontType(int type) {
  if (type < 0) type = KIT_FONT_PLAIN;
  kit::fontType = type;  // the edge bit is read at each use; no font to rebuild
  return 0;
}

int MeasureTextWidth(const char* text, int byteCount, int) {
  if (text == nullptr || byteCount <= 0) return 0;
  const int font = kit::CurrentFont();
  if (font < 0) return 0;
  const std::size_t length = strnlen(text, std::size_t(byteCount));
  return kit::Width(font, kit::CurrentEdge(), std::string(text, length));
}

int DrawTextAt(int x, int y, const char* text, unsigned int color, unsigned int edgeColor) {
  kit::DrawTextOn(kit::DrawTarget(), x, y, text, color, edgeColor);
  return 0;
}
