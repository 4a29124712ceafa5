// text_onscreen.cpp - PrintToScreen's text, kept from the start and drawn at every present: white,
// the font at 16 px, from the top left, wrapped at the screen's right edge. Its picture is made once
// per change of the text and blended over each frame presented.
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "internal.h"
#include "kit.h"
#include "text_internal.h"

namespace kit {

namespace {

constexpr SDL_Color kWhite{255, 255, 255, 255};

struct OnScreenCache {
  std::string sjis;
  int width = 0;
  SDL_Surface* surface = nullptr;
  // The same font hinted lightly, for the glyphs that the full hinting flattens to nothing: IPA
  // Gothic's "_" at 16 px has no row at all, so "C_MEDIA" read "C MEDIA".
  TTF_Font* light = nullptr;
} onScreen;

std::string onScreenText;  // what PrintToScreen collected since the start

std::size_t Utf8Length(const std::string& s, std::size_t at) {
  const unsigned char c = static_cast<unsigned char>(s[at]);
  std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  return std::min(n, s.size() - at);
}

std::uint32_t CodePoint(const std::string& s, std::size_t at, std::size_t length) {
  const unsigned char c = static_cast<unsigned char>(s[at]);
  if (length == 1) return c;
  std::uint32_t cp = c & (0x7Fu >> length);
  for (std::size_t k = 1; k < length; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[at + k]) & 0x3Fu);
  return cp;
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

// Copies the pixels of `from` that are more opaque than those under them. A line's descenders reach
// one row into the next line's first, blank row; copying whole lines would cut them off.
void Merge(SDL_Surface* from, SDL_Surface* to, int atX, int atY) {
  if (from->format->format != SDL_PIXELFORMAT_ARGB8888) {
    SDL_Rect at{atX, atY, 0, 0};
    SDL_BlitSurface(from, nullptr, to, &at);
    return;
  }
  const int left = std::max(0, -atX), right = std::min(from->w, to->w - atX);
  const int top = std::max(0, -atY), bottom = std::min(from->h, to->h - atY);
  const auto* fromBytes = static_cast<const std::uint8_t*>(from->pixels);
  auto* toBytes = static_cast<std::uint8_t*>(to->pixels);
  for (int y = top; y < bottom; ++y) {
    const auto* in = reinterpret_cast<const std::uint32_t*>(fromBytes + y * from->pitch);
    auto* out = reinterpret_cast<std::uint32_t*>(toBytes + (atY + y) * to->pitch);
    for (int x = left; x < right; ++x) {
      if ((in[x] >> 24) > (out[atX + x] >> 24)) out[atX + x] = in[x];
    }
  }
}

// A glyph the font has but that full hinting leaves without a single row or column.
bool Flattened(TTF_Font* font, std::uint32_t cp) {
  if (cp <= 0x20 || !TTF_GlyphIsProvided32(font, cp)) return false;
  int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
  if (TTF_GlyphMetrics32(font, cp, &minX, &maxX, &minY, &maxY, &advance) != 0) return false;
  return maxX <= minX || maxY <= minY;
}

// Draws the flattened glyphs of one line, lightly hinted, where the line's own rendering left them out.
void DrawFlattened(TTF_Font* font, const std::string& line, SDL_Surface* all, int top) {
  for (std::size_t at = 0; at < line.size();) {
    const std::size_t n = Utf8Length(line, at);
    const std::uint32_t cp = CodePoint(line, at, n);
    if (Flattened(font, cp)) {
      if (onScreen.light == nullptr) {
        onScreen.light = OpenFontObject(kOnScreenSize);
        if (onScreen.light == nullptr) return;
        TTF_SetFontHinting(onScreen.light, TTF_HINTING_LIGHT);
      }
      int x = 0;
      int h = 0;
      if (at > 0 && TTF_SizeUTF8(font, line.substr(0, at).c_str(), &x, &h) != 0) x = 0;
      SDL_Surface* glyph = TTF_RenderGlyph32_Blended(onScreen.light, cp, kWhite);
      if (glyph != nullptr) {
        Merge(glyph, all, x, top);
        SDL_FreeSurface(glyph);
      }
    }
    at += n;
  }
}

SDL_Surface* RenderOnScreen(TTF_Font* font, const std::string& sjis, int width, int height) {
  const int skip = std::max(1, TTF_FontLineSkip(font));
  const std::vector<std::string> lines = WrapLines(font, SjisToUtf8(sjis), width, height / skip + 1);
  if (lines.empty()) return nullptr;
  std::vector<SDL_Surface*> rendered(lines.size(), nullptr);
  // Only as wide as the widest line, and as tall as the last line's glyphs reach: it is blended over
  // every frame presented.
  int widest = 1;
  int tallest = 1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    rendered[i] = TTF_RenderUTF8_Blended(font, lines[i].c_str(), kWhite);
    if (rendered[i] == nullptr) continue;
    widest = std::max(widest, rendered[i]->w);
    tallest = std::max(tallest, int(i) * skip + rendered[i]->h);
  }
  SDL_Surface* all = SDL_CreateRGBSurfaceWithFormat(0, std::min(widest, width), tallest, 32, SDL_PIXELFORMAT_ARGB8888);
  if (all != nullptr) {
    SDL_FillRect(all, nullptr, 0);  // fully transparent
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (rendered[i] == nullptr) continue;
      Merge(rendered[i], all, 0, int(i) * skip);
      DrawFlattened(font, lines[i], all, int(i) * skip);
    }
    SDL_SetSurfaceBlendMode(all, SDL_BLENDMODE_BLEND);
  }
  for (SDL_Surface* s : rendered) SDL_FreeSurface(s);
  return all;
}

}  // namespace

void DrawOnScreenText(SDL_Surface* target, const std::string& sjisText) {
  if (target == nullptr || sjisText.empty() || TextFontFile().empty()) return;
  if (onScreen.sjis != sjisText || onScreen.width != target->w) {
    // Looked up first: opening a font may close the others, and this cache with them.
    TTF_Font* font = PlainFont(kOnScreenSize);
    SDL_FreeSurface(onScreen.surface);
    onScreen.sjis = sjisText;
    onScreen.width = target->w;
    onScreen.surface = font != nullptr ? RenderOnScreen(font, sjisText, target->w, target->h) : nullptr;
  }
  if (onScreen.surface != nullptr) SDL_BlitSurface(onScreen.surface, nullptr, target, nullptr);
}

void ReleaseOnScreenText() {
  SDL_FreeSurface(onScreen.surface);
  if (onScreen.light != nullptr) TTF_CloseFont(onScreen.light);
  onScreen = OnScreenCache{};
}

const std::string& OnScreenText() { return onScreenText; }
void ClearOnScreenText() { onScreenText.clear(); }

}  // namespace kit

int PrintToScreen(const char* text) {
  if (!text) return -1;
  kit::onScreenText += text;
  return 0;
}
