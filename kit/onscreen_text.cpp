// onscreen_text.cpp - PrintToScreen's text as drawn at every present: white, the font at 16 px,
// from the top left, wrapped at the screen's right edge. Its picture is made once per change of the
// text and blended over each frame presented.
#include <SDL_ttf.h>

#include <algorithm>
#include <string>
#include <vector>

#include "internal.h"
#include "text_internal.h"

namespace kit {

namespace {

constexpr SDL_Color kWhite{255, 255, 255, 255};

struct OnScreenCache {
  std::string sjis;
  int width = 0;
  SDL_Surface* surface = nullptr;
} onScreen;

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

SDL_Surface* RenderOnScreen(TTF_Font* font, const std::string& sjis, int width, int height) {
  const int skip = std::max(1, TTF_FontLineSkip(font));
  const std::vector<std::string> lines = WrapLines(font, SjisToUtf8(sjis), width, height / skip + 1);
  if (lines.empty()) return nullptr;
  // Only as wide as the widest line: it is blended over every frame presented.
  int widest = 1;
  for (const std::string& line : lines) {
    int w = 0;
    int h = 0;
    if (!line.empty() && TTF_SizeUTF8(font, line.c_str(), &w, &h) == 0) widest = std::max(widest, w);
  }
  SDL_Surface* all = SDL_CreateRGBSurfaceWithFormat(0, std::min(widest, width), int(lines.size()) * skip, 32,
                                                    SDL_PIXELFORMAT_ARGB8888);
  if (all == nullptr) return nullptr;
  SDL_FillRect(all, nullptr, 0);  // fully transparent
  SDL_SetSurfaceBlendMode(all, SDL_BLENDMODE_NONE);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, lines[i].c_str(), kWhite);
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
  onScreen = OnScreenCache{};
}

}  // namespace kit
