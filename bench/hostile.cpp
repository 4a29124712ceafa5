// hostile.cpp - start-up to the first title frame (as bench-startup's StartToTitle) with every
// picture and sound slot hostile, beside the same start on the real C_MEDIA in the same run: the
// pictures of each kind the hostile start-up test uses, and sounds of a quarter of an hour.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/scenes.h"
#include "kit/kit.h"
#include "kit/testing.h"
#include "tests/support/hostile_media.h"

namespace {

namespace fs = std::filesystem;
namespace hm = hostile_media;

// A folder holding a copy of the real C_MEDIA with the given slots made hostile; removed at exit.
class Media {
 public:
  explicit Media(int kind) {
    char pattern[] = "/tmp/shooter-bench-hostile-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    dir_ = pattern;
    fs::copy(fs::path(SHOOTER_SOURCE_DIR) / "C_MEDIA", dir_ / "C_MEDIA");
    if (kind == 0) return;  // the real files
    const hm::Bytes longWav = hm::LongWav(), longMp3 = hm::LongMp3();
    const hm::Bytes huge = kind == 2 ? hm::HugeOneBitPng() : hm::Bytes{};
    const hm::Bytes progressive = kind == 3 ? hm::HugeProgressiveJpeg() : hm::Bytes{};
    const char* claims[] = {"tEXt", "zTXt", "iTXt", "sPLT", "pCAL", "sCAL"};
    std::size_t i = 0;
    for (const auto& entry : fs::directory_iterator(dir_ / "C_MEDIA")) {
      const std::string ext = entry.path().extension().string();
      const hm::Bytes* bytes = nullptr;
      hm::Bytes claim;
      if (ext == ".bmp" || ext == ".jpg") {
        claim = hm::ClaimingPng(claims[i++ % 6]);
        bytes = kind == 1 ? &claim : kind == 2 ? &huge : &progressive;
      }
      if (ext == ".wav") bytes = &longWav;
      if (ext == ".mp3") bytes = &longMp3;
      if (bytes)
        std::ofstream(entry.path(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
    }
  }
  ~Media() { fs::remove_all(dir_); }
  const fs::path& Path() const { return dir_; }

 private:
  fs::path dir_;
};

const char* const kKinds[] = {"real C_MEDIA", "92-byte PNGs claiming 2 GB", "1-bit 5792 x 5792 PNGs",
                              "progressive 5792 x 5792 JPEGs"};

void StartToTitle(benchmark::State& state) {
  const Media media(static_cast<int>(state.range(0)));
  if (chdir(media.Path().c_str()) != 0) std::perror("chdir");
  for (auto _ : state) {
    currentScene = 1;
    kit_testing::Reset();
    kit_testing::Configure(kit_testing::Options{});
    using Clock = std::chrono::steady_clock;
    Clock::time_point start = Clock::now(), shown{};
    kit_testing::SetPresentHook([&] {
      if (shown == Clock::time_point{}) shown = Clock::now();
      kit_testing::RequestClose();
    });
    WinMain(nullptr, nullptr, nullptr, 0);
    state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
  }
  kit_testing::Reset();
  state.SetLabel(kKinds[state.range(0)]);
  if (chdir(SHOOTER_SOURCE_DIR) != 0) std::perror("chdir");
}
BENCHMARK(StartToTitle)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
