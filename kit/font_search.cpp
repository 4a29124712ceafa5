// font_search.cpp - which installed font the kit draws with, asked of fontconfig once per process.
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include "internal.h"
#include "text_internal.h"

namespace kit {

namespace {

bool CoversJapanese(FcPattern* font) {
  FcCharSet* charset = nullptr;
  if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch) return false;
  // hiragana, katakana, the long-vowel mark and two kanji of the game's texts
  for (FcChar32 c : {0x3042u, 0x30B9u, 0x30FCu, 0x59CBu, 0x8AADu}) {
    if (!FcCharSetHasChar(charset, c)) return false;
  }
  return true;
}

FontChoice Search() {
  FontChoice choice;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) {
    Log("Text: font search: fontconfig cannot load its configuration");
    return choice;
  }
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
      choice.opened = probe;  // TextInit keeps it rather than open the same file again
      choice.file = reinterpret_cast<const char*>(file);
      choice.index = index;
      break;
    }
    FcFontSetDestroy(set);
  }
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return choice;
}

}  // namespace

FontChoice SystemFontChoice() {
  static bool searched = false;
  static FontChoice found;
  if (searched) return found;
  searched = true;
  const FontChoice choice = Search();
  found = choice;
  found.opened = nullptr;  // handed over once
  return choice;
}

}  // namespace kit
