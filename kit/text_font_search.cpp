// text_font_search.cpp - which installed font the kit draws with, asked of fontconfig once per process.
//
// The rule is the kit's own, not any game's text: the first scalable font, in fontconfig's order of
// preference for "sans-serif:lang=ja", that has every character of a fixed sample of everyday
// Japanese and that SDL_ttf can open. On Debian with fonts-ipafont-gothic that is IPA Gothic.
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "internal.h"
#include "text_internal.h"

namespace kit {

namespace {

// The first and the forty-seventh kanji of each row (16 to 47) of JIS X 0208 level 1, the common
// kanji every Japanese font has.
constexpr FcChar32 kKanjiSample[] = {
    0x4E9C, 0x56F2, 0x9662, 0x7A4E, 0x62BC, 0x6CB3, 0x9B41, 0x7A6B, 0x7CA5, 0x8266, 0x6A5F, 0x6775, 0x4F9B,
    0x50C5, 0x6398, 0x7CFB, 0x691C, 0x67AF, 0x540E, 0x80B1, 0x6B64, 0x683D, 0x5BDF, 0x59CB, 0x6B21, 0x8D66,
    0x5B97, 0x719F, 0x52DD, 0x7AE0, 0x62ED, 0x5203, 0x6F84, 0x6790, 0x7E4A, 0x5275, 0x81D3, 0x5806, 0x53E9,
    0x5730, 0x5E16, 0x63B4, 0x90B8, 0x6E21, 0x8463, 0x5C4A, 0x5982, 0x99AC, 0x51FD, 0x7BC4, 0x9F3B, 0x8CA7,
    0x798F, 0x7B86, 0x6CD5, 0x58A8, 0x6F2B, 0x6A21, 0x8AED, 0x6EB6, 0x75E2, 0x529B, 0x84EE, 0x8568,
};

// Every hiragana and katakana, the long-vowel mark, the commonest punctuation, the full-width forms
// of ASCII, and the kanji above.
FcCharSet* JapaneseSample() {
  FcCharSet* sample = FcCharSetCreate();
  const struct {
    FcChar32 first, last;
  } ranges[] = {
      {0x3041, 0x3093},  // ぁ to ん
      {0x30A1, 0x30F6},  // ァ to ヶ
      {0x30FB, 0x30FC},  // ・ ー
      {0x3001, 0x3002},  // 、 。
      {0x300C, 0x300D},  // 「 」
      {0xFF01, 0xFF5E},  // ！ to ～
  };
  for (const auto& r : ranges) {
    for (FcChar32 c = r.first; c <= r.last; ++c) FcCharSetAddChar(sample, c);
  }
  for (FcChar32 c : kKanjiSample) FcCharSetAddChar(sample, c);
  return sample;
}

bool Qualifies(FcPattern* font, const FcCharSet* sample) {
  FcBool scalable = FcFalse;
  if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable) return false;
  FcCharSet* charset = nullptr;
  if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch) return false;
  return FcCharSetIsSubset(sample, charset) != FcFalse;
}

}  // namespace

namespace {

struct Candidate {
  std::string file;
  int index;
};

// The fonts of this configuration that pass fontconfig's part of the rule, in its order of
// preference. Touches nothing but fontconfig, so it may run on another thread.
std::vector<Candidate> Candidates(FcConfig* config) {
  std::vector<Candidate> found;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=ja:scalable=true"));
  if (pattern == nullptr) return found;
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* set = FcFontSort(config, pattern, FcFalse, nullptr, &result);
  FcCharSet* sample = JapaneseSample();
  for (int i = 0; set != nullptr && i < set->nfont; ++i) {
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
    if (FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    if (Qualifies(set->fonts[i], sample)) found.push_back(Candidate{reinterpret_cast<const char*>(file), index});
  }
  FcCharSetDestroy(sample);
  if (set != nullptr) FcFontSetDestroy(set);
  FcPatternDestroy(pattern);
  return found;
}

// The first candidate SDL_ttf opens: fontconfig reads more formats than SDL_ttf does.
FontChoice FirstThatOpens(const std::vector<Candidate>& candidates) {
  FontChoice choice;
  for (const Candidate& c : candidates) {
    TTF_Font* probe = TTF_OpenFontIndex(c.file.c_str(), kOnScreenSize, c.index);
    if (probe == nullptr) continue;
    choice.opened = probe;
    choice.file = c.file;
    choice.index = c.index;
    break;
  }
  return choice;
}

// Loading fontconfig's configuration and cache costs milliseconds, so it runs on a thread of its
// own while the window opens and the assets load, and so does opening the chosen file (SDL_ttf is
// started before, and the game thread uses it only once it has joined); the installed fonts do not
// change under a run.
struct SystemSearch {
  std::thread thread;
  bool started = false;
  bool configLoaded = false;
  FontChoice choice;

  void Run() {
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) return;
    configLoaded = true;
    const std::vector<Candidate> candidates = Candidates(config);
    FcConfigDestroy(config);
    choice = FirstThatOpens(candidates);
  }
  void Finish() {
    if (thread.joinable()) thread.join();
  }
  // A process that ends without EndKit must not destroy a running thread (std::terminate).
  ~SystemSearch() { Finish(); }
} g_search;

}  // namespace

FontChoice ChooseFont(FcConfig* config) { return FirstThatOpens(Candidates(config)); }

void BeginSystemFontSearch() {
  if (g_search.started) return;
  g_search.started = true;
  try {
    g_search.thread = std::thread([] { g_search.Run(); });
  } catch (const std::system_error&) {
    g_search.Run();  // no thread to be had: search here and now
  }
}

void FinishSystemFontSearch() {
  g_search.Finish();
  // Before SDL_ttf stops: the search's open of the file, when no text ever took it.
  if (g_search.choice.opened != nullptr) TTF_CloseFont(g_search.choice.opened);
  g_search.choice.opened = nullptr;
}

FontChoice SystemFontChoice() {
  static bool searched = false;
  static FontChoice found;
  if (searched) return found;
  BeginSystemFontSearch();
  g_search.Finish();
  searched = true;
  if (!g_search.configLoaded) {
    Log("Text: font search: fontconfig cannot load its configuration");
    return found;
  }
  const FontChoice choice = g_search.choice;
  g_search.choice.opened = nullptr;
  found = choice;
  found.opened = nullptr;  // handed over once: TextInit keeps it rather than open the same file again
  return choice;
}

}  // namespace kit
