// load_budget_test.cpp - what the kit holds for the files it loads stays within the one load
// budget: a WAV is decoded a piece at a time with SDL's own samples, and the whole game on files of
// any size in every slot stays well under 256 MB resident.
#include <gtest/gtest.h>
#include <SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "kit/sound_internal.h"
#include "tests/support/files.h"
#include "tests/support/replay_runner.h"
#include "tests/support/scratch.h"
#include "tests/support/sound_fixtures.h"

// g++ tells of AddressSanitizer with __SANITIZE_ADDRESS__, clang only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define SHOOTER_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SHOOTER_UNDER_ASAN 1
#endif
#endif

namespace {

namespace fs = std::filesystem;
namespace fx = sound_fixtures;
using Bytes = std::vector<std::uint8_t>;

// SDL's decode of the whole file at once, in the output format: the samples the kit must give.
std::vector<std::int16_t> SdlWhole(const Bytes& wav) {
  SDL_AudioSpec spec;
  Uint8* pcm = nullptr;
  Uint32 bytes = 0;
  if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), int(wav.size())), 1, &spec, &pcm, &bytes)) return {};
  SDL_AudioStream* stream = SDL_NewAudioStream(spec.format, spec.channels, spec.freq, AUDIO_S16SYS, 2, 44100);
  SDL_AudioStreamPut(stream, pcm, int(bytes));
  SDL_AudioStreamFlush(stream);
  std::vector<std::int16_t> out(std::size_t(SDL_AudioStreamAvailable(stream)) / 2);
  out.resize(std::size_t(SDL_AudioStreamGet(stream, out.data(), int(out.size() * 2))) / 2);
  SDL_FreeAudioStream(stream);
  SDL_FreeWAV(pcm);
  return out;
}

TEST(LoadBudget, AWavDecodedInPiecesHasSdlsOwnSamples) {
  const Bytes adpcm = fx::ImaAdpcmWav(fx::Tone(44100 * 10, 1, 44100, 440, 12000), 44100);
  const Bytes pcm = fx::Wav(fx::Music(44100 * 3, 44100), 2, 44100);
  struct Case {
    const char* what;
    Bytes file;
  };
  const Case cases[] = {
      {"IMA ADPCM, many blocks", adpcm},
      {"IMA ADPCM cut inside its last block", Bytes(adpcm.begin(), adpcm.end() - 100)},
      {"16-bit stereo PCM", pcm},
      {"16-bit stereo PCM cut inside a frame", Bytes(pcm.begin(), pcm.end() - 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_GT(c.file.size(), 3u << 16) << "more than one piece";
    std::vector<std::int16_t> pieces;
    ASSERT_EQ(kit::DecodeSound(c.file.data(), c.file.size(), pieces), nullptr);
    const std::vector<std::int16_t> whole = SdlWhole(c.file);
    ASSERT_FALSE(whole.empty());
    ASSERT_EQ(pieces.size(), whole.size());
    EXPECT_TRUE(pieces == whole);
  }
}

// A file of size bytes that holds only its header: the rest reads as zeros and takes no disk.
void WriteSparse(const fs::path& file, const Bytes& header, std::uint64_t size) {
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
  }
  fs::resize_file(file, size);
}

// The head of a mono IMA ADPCM WAV at 44.1 kHz whose data runs to the end of a file of size bytes.
Bytes AdpcmHeader(std::uint64_t size) {
  Bytes b;
  fx::PutTag(b, "RIFF");
  fx::Put32(b, std::uint32_t(size - 8));
  fx::PutTag(b, "WAVE");
  fx::PutTag(b, "fmt ");
  fx::Put32(b, 20);
  fx::Put16(b, 0x11);
  fx::Put16(b, 1);
  fx::Put32(b, 44100);
  fx::Put32(b, 44100 / 505 * 256);
  fx::Put16(b, 256);
  fx::Put16(b, 4);
  fx::Put16(b, 2);
  fx::Put16(b, 505);
  fx::PutTag(b, "data");
  fx::Put32(b, std::uint32_t(size - b.size() - 4));
  return b;
}

// The head of a 24-bit BMP of side x side pixels.
Bytes BmpHeader(int side) {
  const std::uint32_t pixels = std::uint32_t(side) * std::uint32_t(side) * 3;
  Bytes b{'B', 'M'};
  fx::Put32(b, 54 + pixels);
  fx::Put32(b, 0);
  fx::Put32(b, 54);
  fx::Put32(b, 40);
  fx::Put32(b, std::uint32_t(side));
  fx::Put32(b, std::uint32_t(side));
  fx::Put16(b, 1);
  fx::Put16(b, 24);
  for (int i = 0; i < 6; ++i) fx::Put32(b, 0);
  return b;
}

TEST(LoadBudget, FilesOfAnySizeInEverySlotStayUnder256MbResident) {
  const test_support::ScratchDir scratch{"budget"};
  const fs::path dir = scratch.Path() / "game";
  fs::create_directory(dir);
  const test_support::MediaCopy media = test_support::CopyMediaInto(dir);
  const std::vector<fs::path>& pictures = media.pictures;
  const std::vector<fs::path>& sounds = media.sounds;
  ASSERT_EQ(pictures.size(), 10u);
  ASSERT_EQ(sounds.size(), 8u);
  constexpr std::uint64_t kMb = 1u << 20;
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> picture, sound;
    const char* logged;  // a reason the start-up's log must give
    bool decodesInPlay;  // some sounds load, and the background decodes them on
  };
  const Case cases[] = {
      // Each one alone fits the budget; a few of them do not.
      {"48 MB pictures of 4096 x 4096 and 60 MB IMA ADPCM sounds (45 minutes each)",
       [](const fs::path& f) { WriteSparse(f, BmpHeader(4096), 54 + 4096ull * 4096 * 3); },
       [](const fs::path& f) { WriteSparse(f, AdpcmHeader(60 * kMb), 60 * kMb); }, "refused unread", true},
      {"255 MB files everywhere", [](const fs::path& f) { WriteSparse(f, BmpHeader(4096), 255 * kMb); },
       [](const fs::path& f) { WriteSparse(f, AdpcmHeader(255 * kMb), 255 * kMb); },
       "a file of 267386880 bytes, refused unread: 255.0 MB more would pass the 160 MB limit", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const fs::path& f : pictures) c.picture(f);
    for (const fs::path& f : sounds) c.sound(f);
    const test_support::ReplayRun start = test_support::RunPlayReplay(dir, "1", false);
    EXPECT_EQ(start.status, 0) << start.log;
    EXPECT_NE(start.log.find(c.logged), std::string::npos) << start.log;
#if !defined(SHOOTER_UNDER_ASAN)  // its shadow memory and quarantine are no part of the game's
    // Play once the background has decoded the sounds as far as the budget lets it.
    const test_support::ReplayRun run = c.decodesInPlay ? test_support::RunPlayReplay(dir, "1200", true) : start;
    const char* played = c.decodesInPlay ? "1200" : "1";
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_LT(start.peakMb, 256.0) << start.log;
    EXPECT_LT(run.peakMb, 256.0) << run.log;
    std::printf("%s: peak %.1f MB at the first frame, %.1f MB in %s frames of play\n", c.what, start.peakMb,
                run.peakMb, played);
#endif
  }
}

}  // namespace
