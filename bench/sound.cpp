// sound.cpp - what the sound costs: the mixer per second of output with 24 buffers playing, and
// loading the game's eight sounds (goal: all eight in at most 100 ms).
//
// The eight are read from C_MEDIA when they are there; otherwise stand-ins of like length are made
// (two MP3 loops of 60 and 90 s, six short WAVs) and the benchmark says so in its context.
// BENCH_SOUND_DIR names another folder holding the eight.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/internal.h"
#include "kit/kit.h"
#include "kit/sound_internal.h"
#include "kit/testing.h"
#include "tests/support/sound_fixtures.h"

namespace {

namespace fx = sound_fixtures;

const char* const kGameSounds[] = {"d02.mp3",   "d06.mp3",   "bom35.wav", "don18_c.wav",
                                   "shoot22.wav", "power33.wav", "hit_p07.wav", "gun11_r.wav"};

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// The folder holding the eight sounds: the real assets, or stand-ins made once per run.
const std::string& SoundFolder() {
  static const std::string folder = [] {
    const char* override = std::getenv("BENCH_SOUND_DIR");  // another copy of the assets
    const std::string real = override ? override : std::string(SHOOTER_SOURCE_DIR) + "/C_MEDIA";
    bool all = true;
    for (const char* name : kGameSounds) all = all && access((real + "/" + name).c_str(), R_OK) == 0;
    if (all) {
      benchmark::AddCustomContext("sounds", real);
      return real;
    }
    char tmpl[] = "/tmp/shooter-bench-sound-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    const std::string dir = tmpl;
    const int rate = 44100;
    WriteFile(dir + "/d02.mp3", fx::Mp3(fx::Music(60 * rate, rate, 1), 2, rate, 128));
    WriteFile(dir + "/d06.mp3", fx::Mp3(fx::Music(90 * rate, rate, 2), 2, rate, 128));
    const double seconds[] = {1.5, 1.0, 0.3, 0.8, 0.4, 0.3};
    for (int i = 0; i < 6; ++i) {
      const int frames = static_cast<int>(seconds[i] * 22050);
      WriteFile(dir + "/" + kGameSounds[2 + i], fx::Wav(fx::Tone(frames, 1, 22050, 300 + 100 * i, 12000), 1, 22050));
    }
    benchmark::AddCustomContext("sounds", "stand-ins (C_MEDIA has no sounds yet): 60 s + 90 s MP3 128 kbit/s, six WAVs");
    return dir;
  }();
  return folder;
}

void BM_LoadGameSounds(benchmark::State& state) {
  const std::string& folder = SoundFolder();
  for (auto _ : state) {
    for (const char* name : kGameSounds) {
      const int handle = LoadSoundHandle((folder + "/" + name).c_str(), 3);
      if (handle < 0) {
        state.SkipWithError((std::string("cannot load ") + name).c_str());
        return;
      }
    }
    state.PauseTiming();
    kit::SoundShutdown();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadGameSounds)->Unit(benchmark::kMillisecond)->UseRealTime();

// Until the background thread has decoded the music to its end as well.
void BM_LoadGameSoundsAndDecodeAll(benchmark::State& state) {
  const std::string& folder = SoundFolder();
  for (auto _ : state) {
    for (const char* name : kGameSounds) LoadSoundHandle((folder + "/" + name).c_str(), 3);
    kit::WaitForDecoding();
    state.PauseTiming();
    kit::SoundShutdown();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadGameSoundsAndDecodeAll)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each sound alone, to see where the time goes.
void BM_LoadOneSound(benchmark::State& state) {
  const char* name = kGameSounds[state.range(0)];
  state.SetLabel(name);
  const std::string path = SoundFolder() + "/" + name;
  for (auto _ : state) {
    benchmark::DoNotOptimize(LoadSoundHandle(path.c_str(), 3));
    state.PauseTiming();
    kit::SoundShutdown();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadOneSound)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->UseRealTime();

// One iteration mixes one second of output: its time is the mixer's cost per second of sound.
void BM_MixOneSecond24Buffers(benchmark::State& state) {
  kit::SoundShutdown();
  for (int s = 0; s < 8; ++s) {
    const auto wav = fx::Wav(fx::Tone(44100 * (s + 1) / 4, 2, 44100, 200 + 50 * s, 6000), 2, 44100);
    const int handle = kit::LoadSoundFromMemory(wav.data(), wav.size(), 3, "bench.wav");
    for (int b = 0; b < 3; ++b) PlaySoundHandle(handle, KIT_PLAY_LOOP, 1);
  }
  std::vector<std::int16_t> out(2 * 1024);
  for (auto _ : state) {
    for (int done = 0; done < 44100; done += 1024) kit_testing::MixAudio(out.data(), 1024);
    benchmark::DoNotOptimize(out.data());
  }
  kit::SoundShutdown();
}
BENCHMARK(BM_MixOneSecond24Buffers)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  SoundFolder();  // before the run, so that the context says which sounds were loaded
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
