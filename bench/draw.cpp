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
#include "tests/support/image_files.h"

namespace {

// A round sprite with a dark band through it: black corners and a gap in most rows, like the
// ship and explosion frames.
test_images::Picture Sprite(int size) {
  // Pixels are pushed row by row, so pixel (x, y) sits at index y * size + x. A pixel is kept when
  // its centre lies inside the circle and outside the band, which covers the columns strictly
  // between size * 3 / 8 and size / 2. For size 32 that is x = 13 to 15. Kept pixels always carry
  // green 0x80, so only the corners and the band are pure black 0xFF000000 and match the colour
  // key.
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
  // Made once per process and shared by every benchmark, so the draws pile up on one surface. The
  // fill runs only once.
  static SDL_Surface* screen = [] {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, KIT_SCREEN_WIDTH, KIT_SCREEN_HEIGHT, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, 0xFF203040u);
    return s;
  }();
  return screen;
}

// Where the sprites go: spread over the screen, all inside it (the margins fit the largest).
int PositionX(int i, int size) { return (i * 97) % (KIT_SCREEN_WIDTH - size); }
int PositionY(int i, int size) { return (i * 61) % (KIT_SCREEN_HEIGHT - size); }

void KitDraw(benchmark::State& state) {
  const int size = int(state.range(0));
  const std::vector<std::uint8_t> bmp = test_images::EncodeBmp(Sprite(size));
  // Encoding to BMP and loading through the kit happen before the timed loop, so only the draw is
  // measured.
  const int handle = kit::LoadImageFromMemory(bmp.data(), bmp.size(), "sprite");
  SDL_Surface* screen = Screen();
  int i = 0;
  for (auto _ : state) {
    // LoadFrame's opaque read-back passes false here, and this keyed draw passes true.
    kit::DrawImageOn(screen, PositionX(i, 120), PositionY(i, 96), handle, true, KIT_BLEND_NONE);
    ++i;
    // Keeps the compiler from dropping the writes to the screen.
    benchmark::ClobberMemory();
  }
  // Items are sprite pixels, so items per second can be compared across sizes.
  state.SetItemsProcessed(state.iterations() * size * size);
  kit::ImagesShutdown();
}

void SdlBlitPicture(benchmark::State& state, const test_images::Picture& sprite, bool rle) {
  const int size = sprite.width;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, size, sprite.height, 32, SDL_PIXELFORMAT_ARGB8888);
  // Copied row by row because the surface's pitch may be wider than size * 4, while the picture's
  // rows are packed tightly.
  for (int y = 0; y < sprite.height; ++y)
    std::memcpy(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch, &sprite.pixels[std::size_t(y * size)], std::size_t(size) * 4);
  SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
  // With ARGB8888, black maps to 0xFF000000, the same value Sprite gives its background pixels.
  SDL_SetColorKey(s, SDL_TRUE, SDL_MapRGB(s->format, 0, 0, 0));
  SDL_SetSurfaceRLE(s, rle ? 1 : 0);
  SDL_Surface* screen = Screen();
  SDL_Rect warm{0, 0, 0, 0};
  // This blit happens outside the timed loop, so any set-up it triggers is not counted.
  SDL_BlitSurface(s, nullptr, screen, &warm);  // the RLE encoding happens at the first blit
  int i = 0;
  for (auto _ : state) {
    // SDL_BlitSurface reads only x and y from the destination rectangle, so the zero size does no
    // harm.
    SDL_Rect at{PositionX(i, 120), PositionY(i, 96), 0, 0};
    SDL_BlitSurface(s, nullptr, screen, &at);
    ++i;
    benchmark::ClobberMemory();
  }
  // The height is used separately because asset frames need not be square, as PEN at 120 x 96
  // shows.
  state.SetItemsProcessed(state.iterations() * size * sprite.height);
  SDL_FreeSurface(s);
}

void SdlBlitKey(benchmark::State& state) { SdlBlitPicture(state, Sprite(int(state.range(0))), false); }
void SdlBlitKeyRle(benchmark::State& state) { SdlBlitPicture(state, Sprite(int(state.range(0))), true); }

// The game's own frames, from C_MEDIA: the first frame of each sheet.
struct AssetFrame {
  const char* name;
  const char* file;
  int width, height;
};
// The names become benchmark names and rows of the ratio table. The sizes are those of each
// sheet's first frame.
const AssetFrame kAssetFrames[] = {
    {"bakuen", "C_MEDIA/bakuen.bmp", 32, 32},
    {"bakuenj", "C_MEDIA/bakuenj.bmp", 48, 48},
    {"C_JIKI_R", "C_MEDIA/C_JIKI_R.bmp", 64, 64},
    {"ZAKO_ABCD", "C_MEDIA/ZAKO_ABCD.bmp", 64, 64},
    {"PEN", "C_MEDIA/PEN.bmp", 120, 96},
};

// The frame's pixels, read back through an opaque draw; empty when the file cannot be loaded.
test_images::Picture LoadFrame(const AssetFrame& frame, int* handle) {
  std::vector<std::uint8_t> bytes;
  const std::string path = std::string(SHOOTER_SOURCE_DIR) + "/" + frame.file;
  if (!kit::ReadWholeFile(path.c_str(), bytes)) return {};
  // Stays -1 unless the split load fills it in, and the check below depends on that.
  int frames[1] = {-1};
  kit::LoadSplitImageFromMemory(bytes.data(), bytes.size(), frame.file, 1, 1, 1, frame.width, frame.height, frames);
  if (frames[0] == -1) return {};
  SDL_Surface* scratch = SDL_CreateRGBSurfaceWithFormat(0, frame.width, frame.height, 32, SDL_PIXELFORMAT_ARGB8888);
  // The opaque draw onto a fresh surface copies every pixel of the frame, key colour included, so
  // the SDL copy gets exactly what the kit holds.
  kit::DrawImageOn(scratch, 0, 0, frames[0], false, KIT_BLEND_NONE);
  test_images::Picture p{frame.width, frame.height, {}};
  for (int y = 0; y < frame.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<std::uint8_t*>(scratch->pixels) + y * scratch->pitch);
    p.pixels.insert(p.pixels.end(), row, row + frame.width);
  }
  SDL_FreeSurface(scratch);
  *handle = frames[0];
  return p;
}

void KitDrawAsset(benchmark::State& state, const AssetFrame& frame) {
  int handle = -1;
  // An empty picture is the only sign that the load failed.
  if (LoadFrame(frame, &handle).pixels.empty()) {
    state.SkipWithError("asset missing");
    return;
  }
  SDL_Surface* screen = Screen();
  int i = 0;
  for (auto _ : state) {
    kit::DrawImageOn(screen, PositionX(i, 120), PositionY(i, 96), handle, true, KIT_BLEND_NONE);
    ++i;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * frame.width * frame.height);
  kit::ImagesShutdown();
}

void SdlBlitAsset(benchmark::State& state, const AssetFrame& frame, bool rle) {
  int handle = -1;
  const test_images::Picture p = LoadFrame(frame, &handle);
  // Only the pixels are needed here, so the kit's image is released before SDL's surface is built.
  kit::ImagesShutdown();
  if (p.pixels.empty()) {
    state.SkipWithError("asset missing");
    return;
  }
  SdlBlitPicture(state, p, rle);
}

// The title picture's case: a whole opaque image.
void KitDrawOpaqueTitle(benchmark::State& state) {
  test_images::Picture title{640, 420, std::vector<std::uint32_t>(640 * 420, 0xFF406080u)};
  const std::vector<std::uint8_t> bmp = test_images::EncodeBmp(title);
  const int handle = kit::LoadImageFromMemory(bmp.data(), bmp.size(), "title");
  for (auto _ : state) {
    // This draw is opaque, with no colour key.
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
      // Iteration runs are recorded until a median for that name is seen, and the last one
      // recorded wins. Among aggregates, only the median is taken. With three repetitions, the
      // median replaces the iteration time, and the name is then locked against later iteration
      // runs.
      if (run.run_type == Run::RT_Iteration ? !median_.count(run.run_name.str()) : run.aggregate_name == "median") {
        // None of the draw benchmarks sets a unit, so every time is in the same default unit and
        // the ratios compare like with like.
        times_[run.run_name.str()] = run.GetAdjustedRealTime();
        if (run.run_type == Run::RT_Aggregate) median_.insert(run.run_name.str());
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nSDL time / kit time per colour-keyed sprite (above 1: the kit is faster)\n");
    std::printf("%10s %14s %14s\n", "sprite", "SDL no RLE", "SDL with RLE");
    // These strings must match the Arg values registered for the three sprite benchmarks.
    for (const char* size : {"32", "48", "64", "96"}) Row(size, "KitDraw/", "SdlBlitKey/", "SdlBlitKeyRle/");
    for (const AssetFrame& frame : kAssetFrames) Row(frame.name, "KitDrawAsset/", "SdlBlitKeyAsset/", "SdlBlitKeyRleAsset/");
  }

 private:
  void Row(const std::string& name, const char* kitPrefix, const char* sdlPrefix, const char* rlePrefix) {
    const double kit = times_[kitPrefix + name];
    // map::operator[] gives 0 for a name that never ran, for example one filtered out. That case
    // skips the row instead of dividing by zero.
    if (kit <= 0) return;
    std::printf("%10s %14.2f %14.2f\n", name.c_str(), times_[sdlPrefix + name] / kit, times_[rlePrefix + name] / kit);
  }
  // Keyed by the full run name, such as "KitDraw/32".
  std::map<std::string, double> times_;
  std::set<std::string> median_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (const AssetFrame& frame : kAssetFrames) {
    // Each frame is bound as an extra argument. The prefixes must match the ones Finalize looks
    // up.
    benchmark::RegisterBenchmark((std::string("KitDrawAsset/") + frame.name).c_str(), KitDrawAsset, frame);
    benchmark::RegisterBenchmark((std::string("SdlBlitKeyAsset/") + frame.name).c_str(), SdlBlitAsset, frame, false);
    benchmark::RegisterBenchmark((std::string("SdlBlitKeyRleAsset/") + frame.name).c_str(), SdlBlitAsset, frame, true);
  }
  RatioReporter reporter;
  // The custom reporter stands in for the default console output, so the ratio table follows the
  // usual one.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
