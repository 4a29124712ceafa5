// hostile_load_test.cpp - the whole start-up on hostile pictures and sounds of up to 1 MB each, in
// every slot: shooter-replay runs the game on them within a bounded time and memory, and the log
// says why each refused file was refused.
#include <gtest/gtest.h>
#include <png.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <chrono>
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

#include <jpeglib.h>  // needs size_t and FILE declared first

#include "tests/sound_fixtures.h"
#include "tests/support/scratch.h"

extern char** environ;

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

void Be32(Bytes& b, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(std::uint8_t(v >> shift));
}

std::uint32_t Crc32(const Bytes& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::uint8_t b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return crc ^ 0xFFFFFFFFu;
}

// A chunk with its CRC, or with a claimed length that the bytes after it do not hold.
void Chunk(Bytes& png, const char* type, const Bytes& body, std::uint32_t claimed = 0) {
  Be32(png, claimed ? claimed : std::uint32_t(body.size()));
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), body.begin(), body.end());
  png.insert(png.end(), typed.begin(), typed.end());
  Be32(png, Crc32(typed));
}

// 92 bytes: a 1 x 1 picture whose next chunk claims 2^31 - 1 bytes.
Bytes ClaimingPng(const char* type) {
  Bytes png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes ihdr;
  Be32(ihdr, 1);
  Be32(ihdr, 1);
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  Chunk(png, "IHDR", ihdr);
  Be32(png, 0x7FFFFFFF);
  png.insert(png.end(), type, type + 4);
  png.resize(92, 'x');
  return png;
}

// A 1-bit picture of 5792 x 5792 in a few KB: alternate pixels lit, the most runs a picture can have.
Bytes HugeOneBitPng() {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out, [](png_structp p, png_bytep data, png_size_t n) {
        auto* bytes = static_cast<Bytes*>(png_get_io_ptr(p));
        bytes->insert(bytes->end(), data, data + n);
      },
      nullptr);
  png_set_compression_level(png, 9);
  constexpr int kSide = 5792;
  png_set_IHDR(png, info, kSide, kSide, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  Bytes even(kSide / 8, 0xAA), odd(kSide / 8, 0x55);
  for (int y = 0; y < kSide; ++y) png_write_row(png, (y % 2 ? odd : even).data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A flat 5792 x 5792 progressive JPEG without subsampling: its decoder holds every coefficient
// (200 MB) until the last scan.
Bytes HugeProgressiveJpeg() {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = 5792;
  cinfo.image_height = 5792;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  for (int i = 0; i < cinfo.num_components; ++i) cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
  jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<std::uint8_t> row(5792 * 3, 0x60);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// 1 MB of 8-bit mono at 1 kHz: sixteen minutes, which the output format makes 44 times larger.
Bytes LongWav() {
  Bytes wav(1u << 20, 0x80);
  for (std::size_t i = 44; i < wav.size(); ++i) wav[i] = std::uint8_t(128 + 100 * ((i / 4) % 2));
  const std::uint32_t data = std::uint32_t(wav.size() - 44);
  auto le32 = [&wav](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) wav[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
  };
  std::memcpy(wav.data(), "RIFF\0\0\0\0WAVEfmt ", 16);
  le32(4, std::uint32_t(wav.size() - 8));
  le32(16, 16);
  wav[20] = 1, wav[21] = 0, wav[22] = 1, wav[23] = 0;  // PCM, mono
  le32(24, 1000);
  le32(28, 1000);
  wav[32] = 1, wav[33] = 0, wav[34] = 8, wav[35] = 0;
  std::memcpy(wav.data() + 36, "data", 4);
  le32(40, data);
  return wav;
}

// About 1 MB of the lowest-rate MP3 there is (8 kbps at 8 kHz): over ten minutes of sound.
Bytes LongMp3() {
  const Bytes piece = sound_fixtures::Mp3(sound_fixtures::Music(8000 * 8, 8000), 1, 8000, 8);
  Bytes out;
  while (!piece.empty() && out.size() + piece.size() <= (1u << 20)) out.insert(out.end(), piece.begin(), piece.end());
  return out;
}

struct ReplayRun {
  int status = -1;
  double seconds = 0;
  double peakMb = 0;
  std::string log;
};

// shooter-replay in dir for the given frames of play; its wall time and peak resident memory.
ReplayRun Replay(const fs::path& dir, const char* frames) {
  // Fire starts a game, and again after each game over, so every frame counts as play: the title's
  // wait alone would run out the runner's clock in a moment of real time.
  std::ofstream script(dir / "script.txt");
  script << "0 -\n";
  for (int ms = 1100; ms < 2000000; ms += 10000) script << ms << " space\n" << ms + 100 << " -\n";
  script.close();
  const std::string binary = SHOOTER_BINARY_DIR "/tools/replay/shooter-replay";
  const std::string scriptPath = (dir / "script.txt").string();
  const char* argv[] = {binary.c_str(), "--input", scriptPath.c_str(), "--frames", frames, nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ReplayRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, binary.c_str(), &actions, nullptr, const_cast<char**>(argv), environ) != 0) return run;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.peakMb = double(usage.ru_maxrss) / 1024;
  std::ifstream log(dir / "AppLog.txt");
  run.log.assign(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
  return run;
}

void Write(const fs::path& file, const Bytes& bytes) {
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(HostileLoad, EveryPictureAndSoundSlotHostileStaysWithinTimeAndMemory) {
  const test_support::ScratchDir scratch{"hostile"};
  const fs::path dir = scratch.Path() / "game";
  fs::create_directory(dir);
  fs::copy(test_support::SourceMedia(), dir / "C_MEDIA");
  std::vector<fs::path> pictures, sounds;
  for (const auto& entry : fs::directory_iterator(dir / "C_MEDIA")) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".bmp" || ext == ".jpg") pictures.push_back(entry.path());
    if (ext == ".wav" || ext == ".mp3") sounds.push_back(entry.path());
  }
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
    for (std::size_t i = 0; i < pictures.size(); ++i) Write(pictures[i], c.picture(i));
    for (const fs::path& sound : sounds) Write(sound, sound.extension() == ".mp3" ? longMp3 : longWav);
    // Start-up to the first frame of play, an outer bound far above what it takes (the build may
    // be unoptimised or sanitized, and the machine is shared).
    fs::remove(dir / "AppLog.txt");
    const ReplayRun start = Replay(dir, "1");
    EXPECT_EQ(start.status, 0) << start.log;
    EXPECT_LT(start.seconds, 5.0) << start.log;
    EXPECT_NE(start.log.find(c.logged), std::string::npos) << start.log;
    // Play until the background has decoded the long sounds as far as the budget lets it. The
    // virtual clock never waits, so on a fast build twenty seconds of play can end before the
    // decoder gets there: play longer until it does.
    ReplayRun run;
    for (const char* frames : {"1200", "4800", "19200"}) {
      fs::remove(dir / "AppLog.txt");
      run = Replay(dir, frames);
      if (run.status != 0 || run.log.find("MB limit for decoded pictures and sounds") != std::string::npos) break;
    }
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_NE(run.log.find("MB limit for decoded pictures and sounds"), std::string::npos) << run.log;
#if !defined(SHOOTER_UNDER_ASAN)  // its shadow memory and quarantine are no part of the game's
    EXPECT_LT(run.peakMb, 256.0) << run.log;
#endif
    const std::size_t at = start.log.find(c.logged);
    const std::string reason = at == std::string::npos ? "" : start.log.substr(at, start.log.find('\n', at) - at);
    std::printf("%s: start-up %.2f s; play %.2f s, peak %.1f MB; %s\n", c.what, start.seconds, run.seconds,
                run.peakMb, reason.c_str());
  }
}

}  // namespace
