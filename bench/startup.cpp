// startup.cpp - from the start of WinMain to the first title frame on the screen, without the
// calibration (under the virtual clock its 30 presents do not wait), with the real C_MEDIA; and the
// peak resident memory (VmHWM) of a process that has played a whole game: title, play on the real
// stage until the game is lost, the game-over scene and back to the title.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "game/scenes.h"
#include "kit/kit.h"
#include "kit/testing.h"

namespace {

long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
  return -1;
}

void ToSources() {
  if (chdir(SHOOTER_SOURCE_DIR) != 0) std::perror("chdir");
}

// Registered first, so that the peak is that of one whole game and nothing else.
void WholeGamePeakMemory(benchmark::State& state) {
  ToSources();
  for (auto _ : state) {
    currentScene = 1;
    kit_testing::Reset();
    kit_testing::Configure(kit_testing::Options{});
    // Space on the title, then fire held at the start row until the game is lost, five seconds of
    // game over and the title again.
    int phase = 0;
    kit_testing::SetClockHook([&](std::uint32_t ms) {
      if (phase == 0 && ms >= 600) kit_testing::SetKeyDown(KIT_KEY_SPACE, true), phase = 1;
      if (phase == 1 && ms >= 620) kit_testing::SetKeyDown(KIT_KEY_SPACE, false), phase = 2;
      if (phase == 2 && ms >= 700) kit_testing::SetKeyDown(KIT_KEY_SPACE, true), phase = 3;
      if (phase == 3 && currentScene == 3) kit_testing::SetKeyDown(KIT_KEY_SPACE, false), phase = 4;
      if (phase == 4 && currentScene == 1) kit_testing::RequestClose();
      if (ms > 600000) kit_testing::RequestClose();
    });
    WinMain(nullptr, nullptr, nullptr, 0);
  }
  kit_testing::Reset();
  state.counters["VmHWM_MB"] = StatusKb("VmHWM:") / 1024.0;
}
BENCHMARK(WholeGamePeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

void StartToTitle(benchmark::State& state) {
  ToSources();
  for (auto _ : state) {
    currentScene = 1;
    kit_testing::Reset();
    kit_testing::Configure(kit_testing::Options{});
    using Clock = std::chrono::steady_clock;
    Clock::time_point start = Clock::now(), shown{};
    kit_testing::SetPresentHook([&] {
      if (shown == Clock::time_point{}) shown = Clock::now();  // the title's own present
      kit_testing::RequestClose();
    });
    WinMain(nullptr, nullptr, nullptr, 0);
    state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
  }
  kit_testing::Reset();
}
BENCHMARK(StartToTitle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
