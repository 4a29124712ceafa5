// hostile_load_test.cpp - the whole start-up on hostile pictures and sounds of up to 1 MB each, in
// every slot: shooter-replay runs the game on them within a bounded memory, and the log says why
// each refused file was refused. (How long that start takes is measured by bench/hostile.cpp.)
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/hostile_media.h"
#include "tests/support/replay_runner.h"
#include "tests/support/scratch.h"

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
using Bytes = std::vector<std::uint8_t>;
using namespace hostile_media;

TEST(HostileLoad, EveryPictureAndSoundSlotHostileStaysWithinMemory) {
  const test_support::ScratchDir scratch{"hostile"};
  const fs::path dir = scratch.Path() / "game";
  fs::create_directory(dir);
  const test_support::MediaCopy media = test_support::CopyMediaInto(dir);
  const std::vector<fs::path>& pictures = media.pictures;
  const std::vector<fs::path>& sounds = media.sounds;
  ASSERT_EQ(pictures.size(), 10u);
  const Bytes huge = HugeOneBitPng();
  ASSERT_LT(huge.size(), 1u << 20);
  const Bytes progressive = HugeProgressiveJpeg();
  ASSERT_LT(progressive.size(), 1u << 20);
  const Bytes longWav = LongWav();
  const Bytes longMp3 = LongMp3();
  ASSERT_GT(longMp3.size(), 900000u);

  const char* claims[] = {"tEXt", "zTXt", "iTXt", "sPLT", "pCAL", "sCAL"};
  struct Case {
    const char* what;
    std::function<Bytes(std::size_t)> picture;
    const char* logged;  // a reason the log must give
  };
  const Case cases[] = {
      {"92-byte PNGs whose text chunk claims 2 GB", [&](std::size_t i) { return ClaimingPng(claims[i % 6]); },
       "claims 2147483647 bytes, the file has 47 left"},
      {"1-bit 5792 x 5792 PNGs", [&](std::size_t) { return huge; }, "MB limit for decoded pictures and sounds"},
      {"progressive 5792 x 5792 JPEGs", [&](std::size_t) { return progressive; }, "JPEG: decoding 5792 x 5792 needs more than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (std::size_t i = 0; i < pictures.size(); ++i) test_support::WriteFile(pictures[i], c.picture(i));
    for (const fs::path& sound : sounds) test_support::WriteFile(sound, sound.extension() == ".mp3" ? longMp3 : longWav);
    // Start-up to the first frame of play.
    const test_support::ReplayRun start = test_support::RunPlayReplay(dir, "1", false);
    EXPECT_EQ(start.status, 0) << start.log;
    EXPECT_NE(start.log.find(c.logged), std::string::npos) << start.log;
    // Play once the background has decoded the long sounds as far as the budget lets it: the game
    // logs a sound's late fault when it next plays it (the music at the start of the game).
    const test_support::ReplayRun run = test_support::RunPlayReplay(dir, "1200", true);
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_NE(run.log.find("MB limit for decoded pictures and sounds"), std::string::npos) << run.log;
#if !defined(SHOOTER_UNDER_ASAN)  // its shadow memory and quarantine are no part of the game's
    EXPECT_LT(run.peakMb, 256.0) << run.log;
#endif
    const std::size_t at = start.log.find(c.logged);
    const std::string reason = at == std::string::npos ? "" : start.log.substr(at, start.log.find('\n', at) - at);
    std::printf("%s: peak %.1f MB; %s\n", c.what, run.peakMb, reason.c_str());
  }
}

}  // namespace
