// sound_test.cpp - decoding WAV, MP3 and Ogg Vorbis, and the mixer's playback buffers, without a
// sound card: samples are pulled from the mixer directly.
#include <SDL.h>
#include <gtest/gtest.h>

#include "kit/internal.h"
#include "kit/kit.h"
#include "kit/sound_internal.h"
#include "kit/testing.h"
#include "tests/support/files.h"
#include "tests/support/headless_kit.h"
#include "tests/support/sound_fixtures.h"
#include "tests/support/scratch.h"

#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fx = sound_fixtures;

double Rms(const std::vector<std::int16_t>& pcm, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += double(pcm[i]) * pcm[i];
  return std::sqrt(sum / double(to - from));
}

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override { kit::SoundShutdown(); }
  void TearDown() override { kit::SoundShutdown(); }

  // A mono 44.1 kHz WAV of the given samples, loaded with three buffers.
  static int Load(const std::vector<std::int16_t>& samples, int buffers = 3) {
    const Bytes wav = fx::Wav(samples, 1, 44100);
    return kit::LoadSoundFromMemory(wav.data(), wav.size(), buffers, "test.wav");
  }
  static int LoadLevel(int level, int frames, int buffers = 3) {
    return Load(std::vector<std::int16_t>(static_cast<std::size_t>(frames), static_cast<std::int16_t>(level)), buffers);
  }
  // The left channel of the next frames of output (checking the right one matches).
  static std::vector<int> Pull(int frames) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2, 12345);
    kit_testing::MixAudio(out.data(), frames);
    std::vector<int> left(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
      left[i] = out[2 * i];
      EXPECT_EQ(out[2 * i], out[2 * i + 1]) << "frame " << i;
    }
    return left;
  }
  static void ExpectAll(const std::vector<int>& got, int level, const char* what) {
    for (std::size_t i = 0; i < got.size(); ++i) {
      if (got[i] != level) {
        ADD_FAILURE() << what << ": frame " << i << " is " << got[i] << ", expected " << level;
        return;
      }
    }
  }
};

TEST_F(SoundTest, OncePlaysToItsEndThenSilence) {
  const int h = LoadLevel(1000, 1000);
  ASSERT_GT(h, 0);
  ExpectAll(Pull(300), 0, "before play");
  EXPECT_EQ(PlaySoundHandle(h, KIT_PLAY_ONCE, 1), 0);
  ExpectAll(Pull(1000), 1000, "playing");
  ExpectAll(Pull(500), 0, "after the end");
}

TEST_F(SoundTest, LoopWrapsWithoutAGap) {
  std::vector<std::int16_t> ramp(700);
  for (int i = 0; i < 700; ++i) ramp[i] = static_cast<std::int16_t>(i * 10 + 1);
  const int h = Load(ramp);
  PlaySoundHandle(h, KIT_PLAY_LOOP, 1);
  // Odd pull sizes so that seams fall inside and at the edges of mixer passes.
  std::vector<int> got;
  for (int n : {333, 700, 1, 1500, 77}) {
    const std::vector<int> part = Pull(n);
    got.insert(got.end(), part.begin(), part.end());
  }
  for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], ramp[i % 700]) << "frame " << i;
}

TEST_F(SoundTest, FourthStartRestartsTheFirstBuffer) {
  const int h = LoadLevel(1000, 1000);
  for (int i = 0; i < 3; ++i) {
    PlaySoundHandle(h, KIT_PLAY_ONCE, 1);
    Pull(100);
  }
  // Buffers 1..3 are 300, 200 and 100 frames in; the fourth start takes buffer 1 back to its start.
  PlaySoundHandle(h, KIT_PLAY_ONCE, 1);
  ExpectAll(Pull(800), 3000, "three buffers, not four");
  ExpectAll(Pull(100), 2000, "second buffer ended");
  ExpectAll(Pull(100), 1000, "third buffer ended");
  ExpectAll(Pull(100), 0, "restarted first buffer ended");
}

TEST_F(SoundTest, StopSilencesEveryBuffer) {
  const int h = LoadLevel(1000, 500);
  for (int i = 0; i < 3; ++i) PlaySoundHandle(h, KIT_PLAY_LOOP, 1);
  ExpectAll(Pull(200), 3000, "three loops");
  EXPECT_EQ(StopSoundHandle(h), 0);
  ExpectAll(Pull(1200), 0, "stopped");
  // Stopped and started again before the mixer ran: the start wins.
  StopSoundHandle(h);
  PlaySoundHandle(h, KIT_PLAY_ONCE, 1);
  ExpectAll(Pull(500), 1000, "started after the stop");
}

TEST_F(SoundTest, SoundsAddUpAndSaturate) {
  const int a = LoadLevel(1000, 400);
  const int b = LoadLevel(-300, 400);
  PlaySoundHandle(a, KIT_PLAY_ONCE, 1);
  PlaySoundHandle(b, KIT_PLAY_ONCE, 1);
  ExpectAll(Pull(400), 700, "two sounds");

  const int loud = LoadLevel(20000, 400);
  const int low = LoadLevel(-20000, 400);
  for (int i = 0; i < 3; ++i) PlaySoundHandle(loud, KIT_PLAY_ONCE, 1);
  ExpectAll(Pull(400), 32767, "positive overflow");
  for (int i = 0; i < 3; ++i) PlaySoundHandle(low, KIT_PLAY_ONCE, 1);
  ExpectAll(Pull(400), -32768, "negative overflow");
}

TEST_F(SoundTest, InvalidHandlesDoNothing) {
  const int h = LoadLevel(1000, 400);
  for (int bad : {-1, 0, h + 1, 1 << 30}) {
    EXPECT_EQ(PlaySoundHandle(bad, KIT_PLAY_LOOP, 1), -1) << bad;
    EXPECT_EQ(StopSoundHandle(bad), -1) << bad;
  }
  ExpectAll(Pull(400), 0, "nothing played");
  // Handles die with the kit's sound.
  kit::SoundShutdown();
  EXPECT_EQ(kit::LiveSoundCount(), 0);
  EXPECT_EQ(PlaySoundHandle(h, KIT_PLAY_ONCE, 1), -1);
}

TEST_F(SoundTest, NotFromStartResumesWhereTheBufferStopped) {
  std::vector<std::int16_t> ramp(1000);
  for (int i = 0; i < 1000; ++i) ramp[i] = static_cast<std::int16_t>(i + 1);
  const int h = Load(ramp, 1);
  PlaySoundHandle(h, KIT_PLAY_ONCE, 1);
  Pull(250);
  StopSoundHandle(h);
  Pull(50);
  PlaySoundHandle(h, KIT_PLAY_ONCE, 0);
  EXPECT_EQ(Pull(1)[0], 251);
  PlaySoundHandle(h, KIT_PLAY_ONCE, 1);
  EXPECT_EQ(Pull(1)[0], 1);
  // A buffer that played to its end starts again from the start.
  Pull(1200);
  PlaySoundHandle(h, KIT_PLAY_ONCE, 0);
  EXPECT_EQ(Pull(1)[0], 1);
}

// ---- decoding -----------------------------------------------------------------------------------

struct DecodeCase {
  const char* name;
  Bytes (*make)();
  std::int64_t frames;  // expected output frames at 44.1 kHz
  std::int64_t slack;   // allowed difference (resampling, codec delay)
  double rms;           // expected level of the middle part
  double tolerance;     // of the level, as a fraction (lame's encoding comes out about 5% quieter)
};

// Half a second of a 440 Hz sine at peak 16000 (RMS 11314), in each format.
constexpr int kPeak = 16000;
const double kSineRms = kPeak / std::sqrt(2.0);

const DecodeCase kDecodeCases[] = {
    {"wav stereo 44k", [] { return fx::Wav(fx::Tone(22050, 2, 44100, 440, kPeak), 2, 44100); }, 22050, 0, kSineRms, 0.03},
    {"wav mono 22k", [] { return fx::Wav(fx::Tone(11025, 1, 22050, 440, kPeak), 1, 22050); }, 22050, 64, kSineRms, 0.03},
    {"wav stereo 48k", [] { return fx::Wav(fx::Tone(24000, 2, 48000, 440, kPeak), 2, 48000); }, 22050, 64, kSineRms, 0.03},
    // 22 blocks of 505 samples at 22.05 kHz: 11110 frames, 22220 at 44.1 kHz.
    {"wav ima adpcm 22k", [] { return fx::ImaAdpcmWav(fx::Tone(11110, 1, 22050, 440, kPeak), 22050); }, 22220, 64, kSineRms, 0.03},
    {"mp3 stereo 44k", [] { return fx::Mp3(fx::Tone(22050, 2, 44100, 440, kPeak), 2, 44100); }, 22050, 0, kSineRms, 0.08},
    {"mp3 mono 22k", [] { return fx::Mp3(fx::Tone(11025, 1, 22050, 440, kPeak), 1, 22050, 64); }, 22050, 64, kSineRms, 0.08},
    {"ogg stereo 44k", [] { return fx::Ogg(fx::Tone(22050, 2, 44100, 440, kPeak), 2, 44100); }, 22050, 0, kSineRms, 0.03},
    {"ogg mono 48k", [] { return fx::Ogg(fx::Tone(24000, 1, 48000, 440, kPeak), 1, 48000); }, 22050, 64, kSineRms, 0.03},
};

Bytes Fixture(const std::string& name) {
  for (const DecodeCase& c : kDecodeCases)
    if (name == c.name) return c.make();
  ADD_FAILURE() << "no fixture " << name;
  return {};
}

TEST(SoundDecode, EachFormatDecodesToItsLengthAndLevel) {
  for (const DecodeCase& c : kDecodeCases) {
    SCOPED_TRACE(c.name);
    const Bytes file = c.make();
    ASSERT_FALSE(file.empty());
    std::vector<std::int16_t> pcm;
    const char* error = kit::DecodeSound(file.data(), file.size(), pcm);
    ASSERT_EQ(error, nullptr) << error;
    const std::int64_t frames = static_cast<std::int64_t>(pcm.size() / 2);
    EXPECT_NEAR(frames, c.frames, c.slack);
    EXPECT_NEAR(Rms(pcm, pcm.size() / 4, pcm.size() * 3 / 4), c.rms, c.rms * c.tolerance);
    // Both channels carry the tone.
    std::vector<std::int16_t> right;
    for (std::size_t i = 1; i < pcm.size(); i += 2) right.push_back(pcm[i]);
    EXPECT_NEAR(Rms(right, right.size() / 4, right.size() * 3 / 4), c.rms, c.rms * c.tolerance);
  }
}

TEST(SoundDecode, DamagedFilesAreRefused) {
  kit::SoundShutdown();
  const Bytes wav = Fixture("wav stereo 44k");
  const Bytes mp3 = Fixture("mp3 stereo 44k");
  const Bytes ogg = Fixture("ogg stereo 44k");
  auto cut = [](const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + std::min(n, b.size())); };
  auto garble = [](Bytes b, std::size_t from, std::size_t to) {
    std::mt19937 noise(3);
    for (std::size_t i = from; i < std::min(to, b.size()); ++i) b[i] = static_cast<std::uint8_t>(noise());
    return b;
  };
  Bytes noise(5000);
  std::mt19937 gen(11);
  for (auto& byte : noise) byte = static_cast<std::uint8_t>(gen());
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"random bytes", noise},
      {"wav header only", cut(wav, 40)},
      {"wav garbled format", garble(wav, 12, 44)},
      {"mp3 first bytes", cut(mp3, 3)},
      {"mp3 garbled after its first header", garble(mp3, 4, mp3.size())},
      {"ogg capture pattern only", cut(ogg, 4)},
      {"ogg garbled headers, end intact", garble(ogg, 30, ogg.size() / 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kit::LoadSoundFromMemory(c.bytes.data(), c.bytes.size(), 3, c.name), -1);
  }
  EXPECT_EQ(kit::LiveSoundCount(), 0);
}

TEST(SoundDecode, FormatComesFromTheBytes) {
  using kit::Format;
  const Bytes wav = Fixture("wav stereo 44k");
  const Bytes mp3 = Fixture("mp3 stereo 44k");
  const Bytes ogg = Fixture("ogg stereo 44k");
  const std::uint8_t id3[] = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0};
  const std::uint8_t text[] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '};
  EXPECT_EQ(kit::DetectFormat(wav.data(), wav.size()), Format::Wav);
  EXPECT_EQ(kit::DetectFormat(mp3.data(), mp3.size()), Format::Mp3);
  EXPECT_EQ(kit::DetectFormat(ogg.data(), ogg.size()), Format::Ogg);
  EXPECT_EQ(kit::DetectFormat(id3, sizeof id3), Format::Mp3);
  EXPECT_EQ(kit::DetectFormat(text, sizeof text), Format::Unknown);
}

// Music is longer than what loading decodes at once: the rest comes from the background, and the
// buffers play the same samples as a whole decode, seam and all.
TEST(SoundDecode, LongSoundsFinishDecodingInTheBackground) {
  kit::SoundShutdown();
  const int seconds = 4;
  const Bytes mp3 = fx::Mp3(fx::Music(seconds * 44100, 44100), 2, 44100);
  std::vector<std::int16_t> whole;
  ASSERT_EQ(kit::DecodeSound(mp3.data(), mp3.size(), whole), nullptr);
  ASSERT_EQ(whole.size(), std::size_t{2} * seconds * 44100);

  const int h = kit::LoadSoundFromMemory(mp3.data(), mp3.size(), 3, "music.mp3");
  ASSERT_GT(h, 0);
  PlaySoundHandle(h, KIT_PLAY_LOOP, 1);
  // What loading decoded plays at once.
  constexpr std::ptrdiff_t loaded = 2 * kit::kLoadFrames;
  std::vector<std::int16_t> got(loaded);
  kit_testing::MixAudio(got.data(), static_cast<int>(kit::kLoadFrames));
  EXPECT_TRUE(std::equal(got.begin(), got.end(), whole.begin()));
  kit::WaitForDecoding();
  const std::size_t rest = whole.size() - got.size();
  got.resize(whole.size() + 2 * 1000);
  kit_testing::MixAudio(got.data() + loaded, static_cast<int>((got.size() - loaded) / 2));
  EXPECT_TRUE(std::equal(whole.begin() + loaded, whole.end(), got.begin() + loaded)) << rest;
  EXPECT_TRUE(std::equal(got.begin() + static_cast<std::ptrdiff_t>(whole.size()), got.end(), whole.begin()))
      << "the loop starts again with no gap";
  kit::SoundShutdown();
}

// When the decoding lags behind playback, the buffer waits in silence at the decoded edge, then
// goes on from there: it neither skips ahead nor ends early.
TEST(SoundDecode, PlaybackWaitsForALaggingDecoder) {
  kit::SoundShutdown();
  const Bytes mp3 = fx::Mp3(fx::Music(3 * 44100, 44100), 2, 44100);
  std::vector<std::int16_t> whole;
  ASSERT_EQ(kit::DecodeSound(mp3.data(), mp3.size(), whole), nullptr);
  kit::PauseDecoding(true);
  const int h = kit::LoadSoundFromMemory(mp3.data(), mp3.size(), 3, "music.mp3");
  ASSERT_GT(h, 0);
  PlaySoundHandle(h, KIT_PLAY_ONCE, 1);
  std::vector<std::int16_t> got(2 * 2 * 44100);
  kit_testing::MixAudio(got.data(), 2 * 44100);
  // The decoded part, then silence.
  std::size_t edge = 0;
  while (edge < got.size() && got[edge] == whole[edge]) ++edge;
  edge -= edge % 2;
  ASSERT_GE(edge, std::size_t{2} * kit::kLoadFrames) << "loading decoded less than it promises";
  ASSERT_LT(edge, got.size()) << "loading decoded less than two seconds";
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(edge), whole.begin()));
  EXPECT_TRUE(std::all_of(got.begin() + static_cast<std::ptrdiff_t>(edge), got.end(), [](std::int16_t v) { return v == 0; }));
  kit::PauseDecoding(false);
  kit::WaitForDecoding();
  std::vector<std::int16_t> rest(whole.size() - edge + 2 * 500);
  kit_testing::MixAudio(rest.data(), static_cast<int>(rest.size() / 2));
  EXPECT_TRUE(std::equal(whole.begin() + static_cast<std::ptrdiff_t>(edge), whole.end(), rest.begin()));
  EXPECT_TRUE(std::all_of(rest.end() - 2 * 500, rest.end(), [](std::int16_t v) { return v == 0; })) << "played once";
  kit::SoundShutdown();
}

// A long effect at the output rate loads only its first piece; the rest comes from the background
// and every sample is the one SDL gives for the whole file converted at once.
TEST(SoundDecode, AWavAtTheOutputRateLoadsAPieceAndPlaysEverySample) {
  kit::SoundShutdown();
  std::mt19937 noise(5);
  std::vector<std::int16_t> mono(3 * 44100 + 77);
  for (auto& v : mono) v = static_cast<std::int16_t>(static_cast<int>(noise() % 60001) - 30000);
  const Bytes wav = fx::Wav(mono, 1, 44100);
  SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_S16SYS, 1, 44100, AUDIO_S16SYS, 2, 44100);
  ASSERT_NE(stream, nullptr);
  ASSERT_EQ(SDL_AudioStreamPut(stream, mono.data(), static_cast<int>(mono.size() * 2)), 0);
  ASSERT_EQ(SDL_AudioStreamFlush(stream), 0);
  std::vector<std::int16_t> whole(mono.size() * 2);
  ASSERT_EQ(SDL_AudioStreamGet(stream, whole.data(), static_cast<int>(whole.size() * 2)), static_cast<int>(whole.size() * 2));
  SDL_FreeAudioStream(stream);

  kit::PauseDecoding(true);
  const int h = kit::LoadSoundFromMemory(wav.data(), wav.size(), 1, "long.wav");
  ASSERT_GT(h, 0);
  PlaySoundHandle(h, KIT_PLAY_ONCE, 1);
  std::vector<std::int16_t> got(whole.size() + 2 * 500);
  const std::ptrdiff_t loaded = 2 * kit::kLoadFrames;
  kit_testing::MixAudio(got.data(), 44100);
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + loaded, whole.begin()));
  EXPECT_TRUE(std::all_of(got.begin() + loaded, got.begin() + 2 * 44100, [](std::int16_t v) { return v == 0; }))
      << "loading decoded more than its first piece";
  kit::PauseDecoding(false);
  kit::WaitForDecoding();
  kit_testing::MixAudio(got.data() + loaded, static_cast<int>((got.size() - loaded) / 2));
  EXPECT_TRUE(std::equal(whole.begin(), whole.end(), got.begin()));
  EXPECT_TRUE(std::all_of(got.end() - 2 * 500, got.end(), [](std::int16_t v) { return v == 0; })) << "played once";
  kit::SoundShutdown();
}

// The background decodes in turns, a piece of each sound at a time: an effect loaded after a long
// song is whole long before the song is. The decoder's own record of the turn on which each ended
// tells the order, whatever the threads' timing.
TEST(SoundDecode, AShortSoundDoesNotWaitBehindALongOne) {
  kit::SoundShutdown();
  const Bytes song = fx::Wav(std::vector<std::int16_t>(2 * 60 * 44100, 1000), 2, 44100);
  const Bytes effect = fx::Wav(std::vector<std::int16_t>(2 * 44100, 1000), 2, 44100);
  kit::PauseDecoding(true);
  const int longOne = kit::LoadSoundFromMemory(song.data(), song.size(), 1, "song.wav");
  const int shortOne = kit::LoadSoundFromMemory(effect.data(), effect.size(), 1, "effect.wav");
  ASSERT_GT(longOne, 0);
  ASSERT_GT(shortOne, 0);
  ASSERT_FALSE(kit::DecodedToTheEnd(shortOne)) << "the effect must need the background for this test";
  EXPECT_EQ(kit::FinishedOnTurn(shortOne), 0);
  kit::PauseDecoding(false);
  kit::WaitForDecoding();
  ASSERT_TRUE(kit::DecodedToTheEnd(shortOne));
  ASSERT_TRUE(kit::DecodedToTheEnd(longOne));
  const std::int64_t effectEnded = kit::FinishedOnTurn(shortOne);
  const std::int64_t songEnded = kit::FinishedOnTurn(longOne);
  EXPECT_GT(effectEnded, 0);
  EXPECT_LT(effectEnded, songEnded);
  kit::SoundShutdown();
}

// Shutting down while music is still being decoded stops the decoding and frees everything.
TEST(SoundDecode, ShutdownDuringBackgroundDecoding) {
  kit::SoundShutdown();
  const Bytes mp3 = fx::Mp3(fx::Music(6 * 44100, 44100), 2, 44100);
  for (int i = 0; i < 3; ++i) EXPECT_GT(kit::LoadSoundFromMemory(mp3.data(), mp3.size(), 3, "music.mp3"), 0);
  kit::SoundShutdown();
  EXPECT_EQ(kit::LiveSoundCount(), 0);
}

// A program that ends without EndKit while music still decodes must exit normally, not abort on a
// running thread.
TEST(SoundDecodeDeathTest, ExitWhileDecodingInTheBackground) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Bytes mp3 = fx::Mp3(fx::Music(6 * 44100, 44100), 2, 44100);
  EXPECT_EXIT(
      {
        kit::PauseDecoding(true);  // keeps the decoding thread busy at exit
        kit::LoadSoundFromMemory(mp3.data(), mp3.size(), 3, "music.mp3");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// ---- through the kit ----------------------------------------------------------------------------

// Each test runs in a scratch folder of its own (test_main), so the AppLog.txt read here is this test's.
std::string ReadLog() { return test_support::ReadFile("AppLog.txt"); }

TEST(SoundKit, LoadsFilesByContentAndEndKitReleasesThem) {
  test_support::ScratchDir scratch{"sound"};
  const std::string dir = scratch.Path().string();
  // Names that lie about the format: only the bytes count.
  scratch.Write("music.wav", Fixture("mp3 stereo 44k"));
  scratch.Write("effect.mp3", Fixture("wav stereo 44k"));
  scratch.Write("loop.ogg", Fixture("ogg stereo 44k"));
  scratch.Write("broken.wav", Bytes{'R', 'I', 'F', 'F', 1, 2, 3});

  test_support::HeadlessKit kit;
  ASSERT_TRUE(kit.Started());
  EXPECT_NE(ReadLog().find("sounds play silently"), std::string::npos) << "no device is reported";
  const int music = LoadSoundHandle((dir + "\\music.wav").c_str(), 3);  // the game's separator
  const int effect = LoadSoundHandle((dir + "/effect.mp3").c_str(), 3);
  const int loop = LoadSoundHandle((dir + "/loop.ogg").c_str(), 3);
  EXPECT_GT(music, 0);
  EXPECT_GT(effect, 0);
  EXPECT_GT(loop, 0);
  EXPECT_EQ(LoadSoundHandle((dir + "/missing.wav").c_str(), 3), -1);
  EXPECT_EQ(LoadSoundHandle((dir + "/broken.wav").c_str(), 3), -1);
  EXPECT_EQ(LoadSoundHandle(nullptr, 3), -1);
  EXPECT_EQ(kit_testing::LiveSoundHandles(), 3);
  EXPECT_NE(ReadLog().find("broken.wav"), std::string::npos) << "the failure is logged";

  EXPECT_EQ(PlaySoundHandle(music, KIT_PLAY_LOOP, 1), 0);
  std::vector<std::int16_t> out(2 * 4410);
  kit_testing::MixAudio(out.data(), 4410);
  EXPECT_GT(Rms(out, 0, out.size()), 5000) << "the loop plays";
  kit.End();
  EXPECT_EQ(kit_testing::LiveSoundHandles(), 0);
  EXPECT_EQ(PlaySoundHandle(music, KIT_PLAY_ONCE, 1), -1);
}

// A real device (SDL's dummy driver here) runs the mixer on its own thread while the game plays,
// stops and pulls; the sanitizer builds watch this for races on freed or shared data.
TEST(SoundKit, RunsWithAnOpenDevice) {
  kit_testing::Reset();
  ASSERT_FALSE(kit::IsHeadless());
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
  kit::SoundInit();
  EXPECT_TRUE(kit::DeviceOpen());
  const Bytes wav = Fixture("wav stereo 44k");
  const Bytes mp3 = fx::Mp3(fx::Music(3 * 44100, 44100), 2, 44100);
  const int effect = kit::LoadSoundFromMemory(wav.data(), wav.size(), 3, "tone.wav");
  const int music = kit::LoadSoundFromMemory(mp3.data(), mp3.size(), 3, "music.mp3");  // still decoding
  ASSERT_GT(effect, 0);
  ASSERT_GT(music, 0);
  PlaySoundHandle(music, KIT_PLAY_LOOP, 1);
  for (int i = 0; i < 20; ++i) {
    PlaySoundHandle(effect, i % 2 ? KIT_PLAY_LOOP : KIT_PLAY_ONCE, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (i % 5 == 4) StopSoundHandle(effect);
  }
  std::int16_t out[2 * 256];
  kit_testing::MixAudio(out, 256);
  kit::SoundShutdown();
  EXPECT_FALSE(kit::DeviceOpen());
  EXPECT_EQ(kit::LiveSoundCount(), 0);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// A machine whose audio cannot start still loads and plays, silently.
TEST(SoundKit, NoAudioDriverMeansSilence) {
  kit_testing::Reset();
  const char* saved = std::getenv("SDL_AUDIODRIVER");
  const std::string driver = saved ? saved : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  kit::SoundInit();
  EXPECT_FALSE(kit::DeviceOpen());
  const Bytes wav = Fixture("wav stereo 44k");
  const int h = kit::LoadSoundFromMemory(wav.data(), wav.size(), 3, "tone.wav");
  EXPECT_GT(h, 0);
  EXPECT_EQ(PlaySoundHandle(h, KIT_PLAY_LOOP, 1), 0);
  EXPECT_EQ(StopSoundHandle(h), 0);
  kit::SoundShutdown();
  if (saved) setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
  else unsetenv("SDL_AUDIODRIVER");
  EXPECT_NE(ReadLog().find("sounds play silently"), std::string::npos);
}

}  // namespace
