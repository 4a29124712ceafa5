// draw.cpp - colour-keyed sprite drawing: the kit's run lists against SDL_BlitSurface with a colour
// key, with and without SDL's RLE acceleration, at the game's sprite sizes. The table at the end
// gives SDL's time over the kit's (above 1: the kit is faster).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kit/image_internal.h"
#include "kit/internal.h"
#include "kit/kit.h"
#include "tests/image_files.h"

namespace {

// A round sprite with a dark band through it: black corners and a gap in most rows, like the
// ship and explosion frames.
test_images::Picture Sprite(int size) {
  test_images::Picture p{size, size, {}};
  const float r = size / 2.0f;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float dx = x + 0.5f - r;
      const float dy = y + 0.5f - r;
      const bool inside = dx * dx + dy * dy < r * r;
      const bool band = x > size * 3 / 8 && x < size / 2;
      p.pixels.push_back(inside && !band ? 0xFF000000u | std::uint32_t(x * 255 / size) << 16 | 0x8000u | std::uint32_t(y * 255 / size)
                                         : 0xFF000000u);
    }
  }
  return p;
}

SDL_Surface* Screen() {
  static SDL_Surface* screen = [] {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, KIT_SCREEN_WIDTH, KIT_SCREEN_HEIGHT, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, 0xFF203040u);
    return s;
  }();
  return screen;
}

// Where the sprites go: spread over the screen, all inside it.
int PositionX(int i, int size) { return (i * 97) % (KIT_SCREEN_WIDTH - size); }
int PositionY(int i, int size) { return (i * 61) % (KIT_SCREEN_HEIGHT - size); }

void KitDraw(benchmark::State& state) {
  const int size = int(state.range(0));
  const std::vector<std::uint8_t> bmp = test_images::EncodeBmp(Sprite(size));
  const int handle = kit::LoadImageFromMemory(bmp.data(), bmp.size(), "sprite");
  SDL_Surface* screen = Screen();
  int i = 0;
  for (auto _ : state) {
    kit::DrawImageOn(screen, PositionX(i, size), PositionY(i, size), handle, true, KIT_BLEND_NONE);
    ++i;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * size * size);
  kit::ImagesShutdown();
}

void SdlBlit(benchmark::State& state, bool rle) {
  const int size = int(state.range(0));
  test_images::Picture sprite = Sprite(size);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888);
  for (int y = 0; y < size; ++y)
    std::memcpy(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch, &sprite.pixels[std::size_t(y * size)], std::size_t(size) * 4);
  SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
  SDL_SetColorKey(s, SDL_TRUE, SDL_MapRGB(s->format, 0, 0, 0));
  SDL_SetSurfaceRLE(s, rle ? 1 : 0);
  SDL_Surface* screen = Screen();
  SDL_Rect warm{0, 0, 0, 0};
  SDL_BlitSurface(s, nullptr, screen, &warm);  // the RLE encoding happens at the first blit
  int i = 0;
  for (auto _ : state) {
    SDL_Rect at{PositionX(i, size), PositionY(i, size), 0, 0};
    SDL_BlitSurface(s, nullptr, screen, &at);
    ++i;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * size * size);
  SDL_FreeSurface(s);
}

void SdlBlitKey(benchmark::State& state) { SdlBlit(state, false); }
void SdlBlitKeyRle(benchmark::State& state) { SdlBlit(state, true); }

// The title picture's case: a whole opaque image.
void KitDrawOpaqueTitle(benchmark::State& state) {
  test_images::Picture title{640, 420, std::vector<std::uint32_t>(640 * 420, 0xFF406080u)};
  const std::vector<std::uint8_t> bmp = test_images::EncodeBmp(title);
  const int handle = kit::LoadImageFromMemory(bmp.data(), bmp.size(), "title");
  for (auto _ : state) {
    kit::DrawImageOn(Screen(), 0, 60, handle, false, KIT_BLEND_NONE);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 640 * 420);
  kit::ImagesShutdown();
}

BENCHMARK(KitDraw)->Arg(32)->Arg(48)->Arg(64)->Arg(96);
BENCHMARK(SdlBlitKey)->Arg(32)->Arg(48)->Arg(64)->Arg(96);
BENCHMARK(SdlBlitKeyRle)->Arg(32)->Arg(48)->Arg(64)->Arg(96);
BENCHMARK(KitDrawOpaqueTitle);

// Prints, after the usual table, SDL's time per sprite over the kit's for each size.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // With repetitions, the median stands for the benchmark.
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration ? !median_.count(run.run_name.str()) : run.aggregate_name == "median") {
        times_[run.run_name.str()] = run.GetAdjustedRealTime();
        if (run.run_type == Run::RT_Aggregate) median_.insert(run.run_name.str());
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nSDL time / kit time per colour-keyed sprite (above 1: the kit is faster)\n");
    std::printf("%6s %14s %14s\n", "size", "SDL no RLE", "SDL with RLE");
    for (const char* size : {"32", "48", "64", "96"}) {
      const double kit = times_["KitDraw/" + std::string(size)];
      if (kit <= 0) continue;
      std::printf("%6s %14.2f %14.2f\n", size, times_["SdlBlitKey/" + std::string(size)] / kit,
                  times_["SdlBlitKeyRle/" + std::string(size)] / kit);
    }
  }

 private:
  std::map<std::string, double> times_;
  std::set<std::string> median_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
