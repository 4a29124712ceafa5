// present.cpp - one present of a full back buffer, the kit's way (one copy into a texture in the
// window's own format, no clear) against the usual SDL way (SDL_UpdateTexture of an ARGB texture,
// SDL_RenderClear, SDL_RenderCopy), on the same renderer: headless, SDL's software renderer, the
// virtual clock (nothing sleeps).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#include "kit/internal.h"
#include "kit/kit.h"
#include "kit/testing.h"

namespace {

void Start() {
  static bool started = false;
  if (started) return;
  started = true;
  kit_testing::Configure(kit_testing::Options{});
  if (InitKit() != 0) std::abort();
  SetTargetScreen(KIT_SCREEN_BACK);
  SDL_Surface* back = kit::BackBuffer();  // something other than black in every pixel
  for (int y = 0; y < back->h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(back->pixels) + y * back->pitch);
    for (int x = 0; x < back->w; ++x) row[x] = 0xFF000000u | static_cast<std::uint32_t>(x * 7 + y * 131);
  }
}

void KitPresent(benchmark::State& state) {
  Start();
  for (auto _ : state) PresentScreen();
}

void ArgbUpdateAndRenderCopy(benchmark::State& state) {
  Start();
  SDL_Renderer* renderer = kit::Renderer();
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                           KIT_SCREEN_WIDTH, KIT_SCREEN_HEIGHT);
  SDL_Surface* back = kit::BackBuffer();
  for (auto _ : state) {
    SDL_UpdateTexture(texture, nullptr, back->pixels, back->pitch);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
  }
  SDL_DestroyTexture(texture);
}

BENCHMARK(KitPresent)->Unit(benchmark::kMicrosecond);
BENCHMARK(ArgbUpdateAndRenderCopy)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
