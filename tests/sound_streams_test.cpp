// sound_streams_test.cpp - sound files as they come from the wild: junk before the first MP3
// frame, streams that change channels or rate midway, files cut short. Compared with mpg123's
// library and vorbisfile used directly.
#include <gtest/gtest.h>
#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kit/sound_internal.h"
#include "tests/support/sound_fixtures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Pcm = std::vector<std::int16_t>;
namespace fx = sound_fixtures;

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Cut(const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + std::min(n, b.size())); }

// mpg123 on its own, told to give 44.1 kHz stereo: what a player makes of the stream.
Pcm Mpg123Stereo(const Bytes& file) {
  Pcm out;
  mpg123_init();
  mpg123_handle* mh = mpg123_new(nullptr, nullptr);
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_STEREO, 0.0);
  mpg123_format_none(mh);
  mpg123_format(mh, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);
  mpg123_open_feed(mh);
  mpg123_feed(mh, file.data(), file.size());
  unsigned char buffer[16384];
  for (;;) {
    std::size_t got = 0;
    const int result = mpg123_read(mh, buffer, sizeof buffer, &got);
    const auto* samples = reinterpret_cast<const std::int16_t*>(buffer);
    out.insert(out.end(), samples, samples + got / 2);
    if (result != MPG123_OK && result != MPG123_NEW_FORMAT) break;
  }
  mpg123_delete(mh);
  return out;
}

// The largest difference between two decodes over the length of the shorter, and their lengths.
int MaxDifference(const Pcm& a, const Pcm& b) {
  int worst = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
  return worst;
}

Pcm Decode(const Bytes& file, const char** error) {
  Pcm pcm;
  *error = kit::DecodeSound(file.data(), file.size(), pcm);
  return pcm;
}

// Zero crossings per second of the left channel over [from, to) frames: twice the tone's pitch.
double Crossings(const Pcm& pcm, std::size_t from, std::size_t to) {
  int count = 0;
  for (std::size_t f = from + 1; f < to; ++f) count += (pcm[2 * f - 2] < 0) != (pcm[2 * f] < 0);
  return count * 44100.0 / double(to - from);
}

TEST(SoundStreams, Mp3AfterJunkOrPaddingLoadsAsMpg123FindsIt) {
  const Bytes mp3 = fx::Mp3(fx::Tone(22050, 2, 44100, 440, 16000), 2, 44100);
  const char* error = nullptr;
  const Pcm plain = Decode(mp3, &error);
  ASSERT_EQ(error, nullptr);
  Bytes junk(300);
  for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = std::uint8_t(i * 37 + 11);
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"zero padding", Join({Bytes(700, 0), mp3})},
      {"junk bytes", Join({junk, mp3})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Pcm pcm = Decode(c.file, &error);
    ASSERT_EQ(error, nullptr) << error;
    const Pcm reference = Mpg123Stereo(c.file);
    ASSERT_FALSE(reference.empty());
    EXPECT_NEAR(double(pcm.size()), double(reference.size()), 2 * 1152.0);
    EXPECT_NEAR(double(pcm.size()), double(plain.size()), 2 * 1152.0);
  }
  // Junk alone is still no sound.
  EXPECT_TRUE(Decode(Join({Bytes(700, 0), junk}), &error).empty());
  EXPECT_NE(error, nullptr);
}

// The kit's decode of file has every sample of mpg123's own (within rounding), and at least
// minFrames of them.
void ExpectSameAsMpg123(const Bytes& file, std::size_t minFrames) {
  const char* error = nullptr;
  const Pcm pcm = Decode(file, &error);
  ASSERT_EQ(error, nullptr) << error;
  const Pcm reference = Mpg123Stereo(file);
  ASSERT_GT(reference.size(), 2 * minFrames);
  EXPECT_EQ(pcm.size(), reference.size());
  EXPECT_LE(MaxDifference(pcm, reference), 2);
}

TEST(SoundStreams, Mp3ThatSwitchesChannelsPlaysEveryFrameRight) {
  // Mono, stereo, mono: each part a tone of its own, all at 44.1 kHz.
  const Bytes file = Join({fx::Mp3(fx::Tone(13230, 1, 44100, 440, 12000), 1, 44100, 64),
                           fx::Mp3(fx::Tone(13230, 2, 44100, 660, 12000), 2, 44100),
                           fx::Mp3(fx::Tone(13230, 1, 44100, 880, 12000), 1, 44100, 64)});
  ExpectSameAsMpg123(file, 3 * 13230);
}

// The frames of an MPEG-1 layer III stream, its Info frame left out.
std::vector<Bytes> Frames(const Bytes& mp3) {
  static const int kKbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
  std::vector<Bytes> frames;
  for (std::size_t at = 0; at + 4 <= mp3.size();) {
    const std::size_t length = 144000 * std::size_t(kKbps[mp3[at + 2] >> 4]) / 44100 + ((mp3[at + 2] >> 1) & 1);
    if (length < 4) break;
    if (at > 0) frames.push_back(Cut(Bytes(mp3.begin() + std::ptrdiff_t(at), mp3.end()), length));
    at += length;
  }
  return frames;
}

TEST(SoundStreams, Mp3ThatSwitchesChannelsEveryFramePlaysEveryFrameRight) {
  const std::vector<Bytes> mono = Frames(fx::Mp3(fx::Tone(22050, 1, 44100, 440, 12000), 1, 44100, 64, false));
  const std::vector<Bytes> stereo = Frames(fx::Mp3(fx::Tone(22050, 2, 44100, 660, 12000), 2, 44100, 128, false));
  ASSERT_GT(mono.size(), 10u);
  Bytes file;
  for (std::size_t i = 0; i < std::min(mono.size(), stereo.size()); ++i) {
    const Bytes& frame = (i % 3 == 0 ? stereo : mono)[i];
    file.insert(file.end(), frame.begin(), frame.end());
  }
  ExpectSameAsMpg123(file, 10 * 1152);
}

TEST(SoundStreams, Mp3ThatSwitchesRateIsConvertedPieceByPiece) {
  // 44.1 kHz stereo at 440 Hz, then 22.05 kHz mono at 880 Hz, each 0.3 s long.
  const Bytes file = Join({fx::Mp3(fx::Tone(13230, 2, 44100, 440, 12000), 2, 44100),
                           fx::Mp3(fx::Tone(6615, 1, 22050, 880, 12000), 1, 22050, 64)});
  const char* error = nullptr;
  const Pcm pcm = Decode(file, &error);
  ASSERT_EQ(error, nullptr) << error;
  const std::size_t frames = pcm.size() / 2;
  // Both parts at the output rate (each with a frame or so of codec delay and the tags' silence).
  EXPECT_NEAR(double(frames), 2 * 13230.0, 4 * 1152.0);
  EXPECT_NEAR(Crossings(pcm, 2000, 11000), 880, 30);
  EXPECT_NEAR(Crossings(pcm, frames - 11000, frames - 2000), 1760, 40);
  for (std::size_t i = 0; i + 1 < pcm.size(); i += 2) ASSERT_EQ(pcm[i], pcm[i + 1]) << "mono is in both channels";
}

TEST(SoundStreams, CutFilesPlayWhatTheyHold) {
  const Pcm tone = fx::Music(2 * 44100, 44100);
  const struct {
    const char* what;
    Bytes file;
    int sameFrames;  // the cut file decodes to the whole file's first frames, this many at least
    int tolerance;   // resampled output may differ in its last bit
  } cases[] = {
      {"wav", fx::Wav(tone, 2, 44100), 50000, 0},
      {"ima adpcm wav at 22 kHz", fx::ImaAdpcmWav(fx::Tone(44100, 1, 22050, 440, 12000), 22050), 40000, 2},
      {"mp3 (its Info tag claims the whole length)", fx::Mp3(tone, 2, 44100), 40000, 0},
      {"ogg", fx::Ogg(tone, 2, 44100), 30000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const char* error = nullptr;
    const Pcm whole = Decode(c.file, &error);
    ASSERT_EQ(error, nullptr) << error;
    const Pcm cut = Decode(Cut(c.file, c.file.size() * 6 / 10), &error);
    ASSERT_EQ(error, nullptr) << (error ? error : "");
    EXPECT_GT(cut.size(), 2u * std::size_t(c.sameFrames));
    EXPECT_LT(cut.size(), whole.size() * 7 / 10);
    EXPECT_LE(MaxDifference(Pcm(cut.begin(), cut.begin() + 2 * c.sameFrames), whole), c.tolerance);
  }
}

// The decoders' own readers agree on what the cut Ogg holds.
TEST(SoundStreams, CutOggMatchesVorbisfile) {
  const Bytes ogg = Cut(fx::Ogg(fx::Tone(44100, 2, 44100, 440, 12000), 2, 44100), 9000);
  const char* error = nullptr;
  const Pcm pcm = Decode(ogg, &error);
  ASSERT_EQ(error, nullptr) << error;
  std::FILE* f = fmemopen(const_cast<std::uint8_t*>(ogg.data()), ogg.size(), "rb");
  ASSERT_NE(f, nullptr);
  OggVorbis_File vf;
  ASSERT_EQ(ov_open_callbacks(f, &vf, nullptr, 0, OV_CALLBACKS_DEFAULT), 0);
  Pcm reference;
  char buffer[8192];
  int section = 0;
  long got;
  while ((got = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &section)) > 0 || got == OV_HOLE) {
    if (got > 0) reference.insert(reference.end(), reinterpret_cast<std::int16_t*>(buffer), reinterpret_cast<std::int16_t*>(buffer + got));
  }
  ov_clear(&vf);  // closes f
  EXPECT_EQ(pcm, reference);
}

// Where the first audio page begins: the two before it hold the headers.
std::size_t ThirdPage(const Bytes& ogg) {
  int pages = 0;
  for (std::size_t at = 0; at + 4 <= ogg.size(); ++at) {
    if (std::memcmp(ogg.data() + at, "OggS", 4) == 0 && ++pages == 3) return at;
  }
  return ogg.size();
}

TEST(SoundStreams, ClaimsBeyondTheEndAreCutBackToTheFile) {
  const Bytes wav = fx::Wav(fx::Tone(4410, 2, 44100, 440, 12000), 2, 44100);
  Bytes huge = wav;
  huge[40] = 0x90, huge[41] = 0xF6, huge[42] = 0xFF, huge[43] = 0xFF;  // the data chunk claims 4 GB
  const Bytes ogg = fx::Ogg(fx::Music(22050, 44100), 2, 44100);
  const char* error = nullptr;
  EXPECT_EQ(Decode(huge, &error), Decode(wav, &error));
  EXPECT_EQ(error, nullptr);
  const Pcm whole = Decode(ogg, &error);
  const Pcm cut = Decode(Cut(ogg, ogg.size() - 1), &error);
  EXPECT_EQ(error, nullptr) << (error ? error : "");
  EXPECT_GT(cut.size(), whole.size() / 2);
  EXPECT_EQ(MaxDifference(cut, whole), 0);
}

TEST(SoundStreams, FilesWithNoAudioAreRefused) {
  const Bytes wav = fx::Wav(fx::Tone(4410, 2, 44100, 440, 12000), 2, 44100);
  const Bytes mp3 = fx::Mp3(fx::Tone(4410, 2, 44100, 440, 12000), 2, 44100);
  const Bytes ogg = fx::Ogg(fx::Tone(4410, 2, 44100, 440, 12000), 2, 44100);
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"wav header, empty data chunk", Cut(wav, 44)},
      {"wav without a data chunk", Cut(wav, 36)},
      {"mp3 Info frame only", Cut(mp3, 417)},
      {"mp3 first header only", Cut(mp3, 4)},
      {"ogg headers only", Cut(ogg, ThirdPage(ogg))},
      {"zeros", Bytes(5000, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const char* error = nullptr;
    EXPECT_TRUE(Decode(c.file, &error).empty());
    EXPECT_NE(error, nullptr);
    EXPECT_EQ(kit::LoadSoundFromMemory(c.file.data(), c.file.size(), 1, c.what), -1);
  }
}

}  // namespace
