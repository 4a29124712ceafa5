// text.cpp - the default font (fontconfig + SDL2_ttf), Shift-JIS text, and the on-screen text.
//
// SDL2_ttf flushes a font's glyph cache whenever its size, outline or style changes, so every
// (size, boldness) gets its own font objects, a plain one and one with a 1 px outline for the
// edged type, kept open for the run. Rendering a line of kanji cold costs milliseconds, so the
// rendered strings are cached too: the game draws the same few every frame.
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "internal.h"
#include "kit.h"
#include "text_internal.h"

namespace kit {

namespace {

constexpr int kDefaultSize = 16;
constexpr int kDefaultThickness = 6;
constexpr int kBoldThickness = 7;  // from here on the glyphs are drawn bold
constexpr int kOnScreenSize = 16;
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
bool fontSearched = false;  // fontconfig is asked once per process
std::string foundFile;
int foundIndex = 0;
TTF_Font* foundProbe = nullptr;  // the search's open of foundFile at kOnScreenSize, until TextInit takes it

bool ttfStarted = false;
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

struct OnScreenCache {
  std::string sjis;
  int width = 0;
  SDL_Surface* surface = nullptr;
} onScreen;

// ---- finding the font ----------------------------------------------------------------------

bool CoversJapanese(FcPattern* font) {
  FcCharSet* charset = nullptr;
  if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch) return false;
  // hiragana, katakana, the long-vowel mark and two kanji of the game's texts
  for (FcChar32 c : {0x3042u, 0x30B9u, 0x30FCu, 0x59CBu, 0x8AADu}) {
    if (!FcCharSetHasChar(charset, c)) return false;
  }
  return true;
}

void SearchFont() {
  fontSearched = true;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("IPAGothic"));
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* set = FcFontSort(config, pattern, FcFalse, nullptr, &result);
  if (set != nullptr) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* file = nullptr;
      int index = 0;
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
      if (FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index) != FcResultMatch) index = 0;
      if (!CoversJapanese(set->fonts[i])) continue;
      TTF_Font* probe = TTF_OpenFontIndex(reinterpret_cast<const char*>(file), kOnScreenSize, index);
      if (probe == nullptr) continue;
      foundProbe = probe;  // TextInit keeps it rather than open the same file again
      foundFile = reinterpret_cast<const char*>(file);
      foundIndex = index;
      break;
    }
    FcFontSetDestroy(set);
  }
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
}

// ---- fonts and cached strings ----------------------------------------------------------------

void FreeStrings() {
  for (CachedString& s : strings) SDL_FreeSurface(s.surface);
  strings.clear();
  widths.clear();
  SDL_FreeSurface(onScreen.surface);
  onScreen = OnScreenCache{};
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

// The font for (size, bold), opened when first asked for; -1 when there is no font.
int FontFor(int size, bool bold) {
  if (fontFile.empty()) return -1;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    if (fonts[i].size == size && fonts[i].bold == bold) return int(i);
  }
  if (fonts.size() >= kMaxFonts) CloseFonts();
  TTF_Font* plain = TTF_OpenFontIndex(fontFile.c_str(), size, fontIndex);
  if (plain == nullptr) {
    Log("font %s at size %d: %s", fontFile.c_str(), size, TTF_GetError());
    return -1;
  }
  if (bold) TTF_SetFontStyle(plain, TTF_STYLE_BOLD);
  fonts.push_back(Font{size, bold, plain, nullptr});
  return int(fonts.size()) - 1;
}

TTF_Font* OutlineOf(int font) {
  Font& f = fonts[std::size_t(font)];
  if (f.outline == nullptr) {
    f.outline = TTF_OpenFontIndex(fontFile.c_str(), f.size, fontIndex);
    if (f.outline == nullptr) {
      Log("font %s at size %d: %s", fontFile.c_str(), f.size, TTF_GetError());
      return nullptr;
    }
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

// ---- the on-screen text --------------------------------------------------------------------------

std::size_t Utf8Length(const std::string& s, std::size_t at) {
  const unsigned char c = static_cast<unsigned char>(s[at]);
  std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  return std::min(n, s.size() - at);
}

// Breaks the text into lines no wider than maxWidth (a newline also ends a line).
std::vector<std::string> WrapLines(TTF_Font* font, const std::string& utf8, int maxWidth, int maxLines) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < utf8.size() && int(lines.size()) < maxLines) {
    const std::size_t n = Utf8Length(utf8, at);
    if (utf8[at] == '\n') {
      lines.push_back(line);
      line.clear();
      at += n;
      continue;
    }
    std::string longer = line + utf8.substr(at, n);
    int w = 0;
    int h = 0;
    if (!line.empty() && TTF_SizeUTF8(font, longer.c_str(), &w, &h) == 0 && w > maxWidth) {
      lines.push_back(line);
      line.clear();
      continue;  // the same character starts the next line
    }
    line = std::move(longer);
    at += n;
  }
  if (!line.empty() && int(lines.size()) < maxLines) lines.push_back(line);
  return lines;
}

SDL_Surface* RenderOnScreen(const std::string& sjis, int width, int height) {
  const int font = FontFor(kOnScreenSize, false);
  if (font < 0) return nullptr;
  TTF_Font* f = fonts[std::size_t(font)].plain;
  const int skip = std::max(1, TTF_FontLineSkip(f));
  const std::vector<std::string> lines = WrapLines(f, SjisToUtf8(sjis), width, height / skip + 1);
  if (lines.empty()) return nullptr;
  // Only as wide as the widest line: it is blended over every frame presented.
  int widest = 1;
  for (const std::string& line : lines) {
    int w = 0;
    int h = 0;
    if (!line.empty() && TTF_SizeUTF8(f, line.c_str(), &w, &h) == 0) widest = std::max(widest, w);
  }
  SDL_Surface* all = SDL_CreateRGBSurfaceWithFormat(0, std::min(widest, width), int(lines.size()) * skip, 32,
                                                    SDL_PIXELFORMAT_ARGB8888);
  if (all == nullptr) return nullptr;
  SDL_FillRect(all, nullptr, 0);  // fully transparent
  SDL_SetSurfaceBlendMode(all, SDL_BLENDMODE_NONE);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(f, lines[i].c_str(), SDL_Color{255, 255, 255, 255});
    if (rendered == nullptr) continue;
    SDL_SetSurfaceBlendMode(rendered, SDL_BLENDMODE_NONE);  // copied as it is: the lines do not overlap
    SDL_Rect at{0, int(i) * skip, 0, 0};
    SDL_BlitSurface(rendered, nullptr, all, &at);
    SDL_FreeSurface(rendered);
  }
  SDL_SetSurfaceBlendMode(all, SDL_BLENDMODE_BLEND);
  return all;
}

}  // namespace

void OverrideFontFile(const char* path) {
  fontOverridden = path != nullptr;
  overrideFile = path != nullptr ? path : "";
}

const std::string& TextFontFile() { return fontFile; }

void TextInit() {
  TextShutdown();
  if (TTF_Init() != 0) {
    Log("text: SDL_ttf cannot start (%s); texts are not drawn", TTF_GetError());
    return;
  }
  ttfStarted = true;
  if (fontOverridden) {
    fontFile = overrideFile;
    fontIndex = 0;
  } else {
    if (!fontSearched) SearchFont();
    fontFile = foundFile;
    fontIndex = foundIndex;
  }
  if (!fontFile.empty()) {
    // Kept open: the on-screen text's size, plain, is also the default font setting.
    TTF_Font* probe = foundProbe;  // set only by a search in this call
    foundProbe = nullptr;
    if (probe == nullptr) probe = TTF_OpenFontIndex(fontFile.c_str(), kOnScreenSize, fontIndex);
    if (probe == nullptr) {
      Log("text: font %s cannot be opened (%s)", fontFile.c_str(), TTF_GetError());
      fontFile.clear();
    } else {
      fonts.push_back(Font{kOnScreenSize, false, probe, nullptr});
    }
  }
  if (fontFile.empty()) {
    Log("text: no font covering Japanese was found; texts are not drawn");
  } else {
    char* real = realpath(fontFile.c_str(), nullptr);
    if (real != nullptr && fontFile != real) {
      Log("text: font %s (%s)", fontFile.c_str(), real);
    } else {
      Log("text: font %s", fontFile.c_str());
    }
    std::free(real);
  }
}

void TextShutdown() {
  CloseFonts();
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

void DrawOnScreenText(SDL_Surface* target, const std::string& sjisText) {
  if (target == nullptr || sjisText.empty() || fontFile.empty()) return;
  if (onScreen.sjis != sjisText || onScreen.width != target->w) {
    SDL_FreeSurface(onScreen.surface);
    onScreen.sjis = sjisText;
    onScreen.width = target->w;
    onScreen.surface = RenderOnScreen(sjisText, target->w, target->h);
  }
  if (onScreen.surface != nullptr) SDL_BlitSurface(onScreen.surface, nullptr, target, nullptr);
}

std::string SjisToUtf8(const std::string& sjis) {
  static iconv_t converter = iconv_open("UTF-8", "CP932");
  static const char kReplacement[] = "\xEF\xBF\xBD";
  std::string utf8;
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    // No CP932 table: ASCII stays readable, the rest is replaced.
    for (char c : sjis) utf8 += static_cast<unsigned char>(c) < 0x80 ? std::string(1, c) : std::string(kReplacement);
    return utf8;
  }
  // One Shift-JIS byte never becomes more than three UTF-8 bytes.
  std::vector<char> out(sjis.size() * 3 + 4);
  char* in = const_cast<char*>(sjis.data());
  std::size_t inLeft = sjis.size();
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  while (inLeft > 0) {
    char* outAt = out.data();
    std::size_t outLeft = out.size();
    const std::size_t result = iconv(converter, &in, &inLeft, &outAt, &outLeft);
    utf8.append(out.data(), std::size_t(outAt - out.data()));
    if (result != static_cast<std::size_t>(-1)) break;
    if (errno == EILSEQ) {
      utf8 += kReplacement;
      ++in;
      --inLeft;
      iconv(converter, nullptr, nullptr, nullptr, nullptr);
    } else if (errno == EINVAL) {  // a lead byte at the very end
      utf8 += kReplacement;
      break;
    } else {
      break;
    }
  }
  return utf8;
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
