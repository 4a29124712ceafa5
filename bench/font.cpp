// font.cpp - the text work of a frame: the font settings the game-over and clear scenes repeat
// every frame, measuring and drawing their text, and switching between the title's font and theirs.
#include <benchmark/benchmark.h>

#include "kit/kit.h"
#include "kit/testing.h"

namespace {

const char kGameOver[] = "\x82\xa0\x82\xe8\x82\xe1\x82\xf1";
const char kStartPrompt[] = "\x83\x58\x83\x79\x81\x5b\x83\x58\x83\x4c\x81\x5b\x82\xc5\x8e\x6e\x82\xdf\x82\xc4\x82\xcb";

struct Kit {
  Kit() {
    kit_testing::Configure({});
    InitKit();
    SetTargetScreen(KIT_SCREEN_BACK);
  }
  ~Kit() { EndKit(); }
};

void SetFontUnchanged(benchmark::State& state) {
  Kit kit;
  SetDefaultFontSize(100);
  SetDefaultFontThickness(9);
  SetDefaultFontType(1);
  for (auto _ : state) {
    SetDefaultFontSize(100);
    SetDefaultFontThickness(9);
    SetDefaultFontType(1);
    benchmark::ClobberMemory();
  }
}

// The game-over scene's text: settings, width, draw.
void GameOverTextFrame(benchmark::State& state) {
  Kit kit;
  const unsigned int red = MakeColorCode(255, 0, 0);
  for (auto _ : state) {
    SetDefaultFontSize(100);
    SetDefaultFontThickness(9);
    SetDefaultFontType(1);
    const int w = MeasureTextWidth(kGameOver, 8, 0);
    DrawTextAt(320 - w / 2, 160, kGameOver, red, 0);
    benchmark::ClobberMemory();
  }
}

// From the title's 32/9 to 100/9/1 and back, as a game that ends and returns to the title does.
void SwitchTitleAndGameOverFonts(benchmark::State& state) {
  Kit kit;
  const unsigned int magenta = MakeColorCode(255, 0, 255);
  for (auto _ : state) {
    SetDefaultFontSize(32);
    SetDefaultFontThickness(9);
    int w = MeasureTextWidth(kStartPrompt, 22, 0);
    DrawTextAt(320 - w / 2, 300, kStartPrompt, magenta, 0);
    SetDefaultFontSize(100);
    SetDefaultFontType(1);
    w = MeasureTextWidth(kGameOver, 8, 0);
    DrawTextAt(320 - w / 2, 160, kGameOver, magenta, 0);
    SetDefaultFontType(0);
    benchmark::ClobberMemory();
  }
}

BENCHMARK(SetFontUnchanged);
BENCHMARK(GameOverTextFrame);
BENCHMARK(SwitchTitleAndGameOverFonts);

}  // namespace

BENCHMARK_MAIN();
