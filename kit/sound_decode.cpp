// sound_decode.cpp - WAV (SDL), MP3 (libmpg123) and Ogg Vorbis (libvorbisfile) decoded from memory
// into the mixer's one format, converted once here so the mixer only adds samples.
#include "sound_internal.h"

#include <SDL.h>
#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

namespace kit::sound {
namespace {

// Collects decoded PCM of any rate and channel count as output-format frames. A stream may change
// format midway (chained Ogg, odd MP3s); each run is converted on its own.
class PcmSink {
 public:
  explicit PcmSink(std::vector<std::int16_t>& out) : out_(out) {}
  ~PcmSink() { FreeStream(); }
  PcmSink(const PcmSink&) = delete;
  PcmSink& operator=(const PcmSink&) = delete;

  bool SetFormat(SDL_AudioFormat format, int channels, int rate) {
    if (hasFormat_ && format == format_ && channels == channels_ && rate == rate_) return true;
    if (!EndRun()) return false;
    if (channels < 1 || channels > 8 || rate < 1000 || rate > 384000) return Fail("unsupported channels or rate");
    format_ = format;
    channels_ = channels;
    rate_ = rate;
    hasFormat_ = true;
    direct_ = format == AUDIO_S16SYS && channels == kOutputChannels && rate == kOutputRate;
    runStart_ = out_.size();
    runInputFrames_ = 0;
    if (!direct_) {
      stream_ = SDL_NewAudioStream(format, static_cast<Uint8>(channels), rate, AUDIO_S16SYS, kOutputChannels, kOutputRate);
      if (!stream_) return Fail("unsupported sample format");
    }
    return true;
  }

  bool Put(const void* data, std::size_t bytes) {
    if (!hasFormat_) return Fail("samples before any format");
    if (bytes == 0) return true;
    if (direct_) {
      const std::size_t samples = bytes / sizeof(std::int16_t);
      if (!Room(samples)) return false;
      const std::size_t at = out_.size();
      out_.resize(at + samples);
      std::memcpy(out_.data() + at, data, samples * sizeof(std::int16_t));
      return true;
    }
    if (SDL_AudioStreamPut(stream_, data, static_cast<int>(bytes)) != 0) return Fail("conversion failed");
    runInputFrames_ += static_cast<std::int64_t>(bytes / FrameBytes());
    return Drain(false);
  }

  bool Finish() { return EndRun(); }
  const char* error() const { return error_; }

 private:
  bool Fail(const char* why) {
    if (!error_) error_ = why;
    return false;
  }
  bool Room(std::size_t samples) {
    if ((out_.size() + samples) / kOutputChannels > static_cast<std::size_t>(kMaxFrames)) return Fail("longer than ten minutes");
    return true;
  }
  std::size_t FrameBytes() const { return static_cast<std::size_t>(SDL_AUDIO_BITSIZE(format_) / 8 * channels_); }

  // SDL's resampler keeps back the tail of the input even when flushed: feed it silence, then cut
  // the run to its exact converted length.
  bool EndRun() {
    if (error_) return false;
    if (!stream_) return true;
    std::vector<std::uint8_t> silence(FrameBytes() * 4096, format_ == AUDIO_U8 ? 0x80 : 0);
    if (SDL_AudioStreamPut(stream_, silence.data(), static_cast<int>(silence.size())) != 0) return Fail("conversion failed");
    if (!Drain(true)) return false;
    const std::int64_t frames = (runInputFrames_ * kOutputRate + rate_ / 2) / rate_;
    const std::size_t end = runStart_ + static_cast<std::size_t>(frames) * kOutputChannels;
    if (out_.size() > end) out_.resize(end);
    FreeStream();
    return true;
  }

  bool Drain(bool flush) {
    if (error_) return false;
    if (!stream_) return true;
    if (flush && SDL_AudioStreamFlush(stream_) != 0) return Fail("conversion failed");
    for (;;) {
      const int available = SDL_AudioStreamAvailable(stream_);
      if (available <= 0) return true;
      const std::size_t samples = static_cast<std::size_t>(available) / sizeof(std::int16_t);
      if (!Room(samples)) return false;
      const std::size_t at = out_.size();
      out_.resize(at + samples);
      const int got = SDL_AudioStreamGet(stream_, out_.data() + at, static_cast<int>(samples * sizeof(std::int16_t)));
      if (got < 0) return Fail("conversion failed");
      out_.resize(at + static_cast<std::size_t>(got) / sizeof(std::int16_t));
      if (got == 0) return true;
    }
  }
  void FreeStream() {
    if (stream_) SDL_FreeAudioStream(stream_);
    stream_ = nullptr;
  }

  std::vector<std::int16_t>& out_;
  SDL_AudioStream* stream_ = nullptr;
  SDL_AudioFormat format_ = 0;
  int channels_ = 0;
  int rate_ = 0;
  bool hasFormat_ = false;
  bool direct_ = false;
  std::size_t runStart_ = 0;
  std::int64_t runInputFrames_ = 0;
  const char* error_ = nullptr;
};

// The file's bytes as a seekable source for the decoders' callbacks.
struct MemorySource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;

  std::size_t Read(void* to, std::size_t bytes) {
    const std::size_t n = std::min(bytes, size - pos);
    if (n) std::memcpy(to, data + pos, n);
    pos += n;
    return n;
  }
  // The new position, or -1 when it would fall outside the file.
  std::int64_t Seek(std::int64_t offset, int whence) {
    std::int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<std::int64_t>(pos);
    else if (whence == SEEK_END) base = static_cast<std::int64_t>(size);
    else if (whence != SEEK_SET) return -1;
    if (offset < -base || offset > static_cast<std::int64_t>(size) - base) return -1;
    pos = static_cast<std::size_t>(base + offset);
    return static_cast<std::int64_t>(pos);
  }
};

const char* DecodeWav(const std::uint8_t* data, std::size_t size, std::vector<std::int16_t>& out) {
  // A chunk cut short is a damaged file, not a shorter sound (an environment setting still wins).
  SDL_SetHintWithPriority(SDL_HINT_WAVE_TRUNCATION, "strict", SDL_HINT_DEFAULT);
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (!rw) return "out of memory";
  SDL_AudioSpec spec;
  Uint8* pcm = nullptr;
  Uint32 bytes = 0;
  if (!SDL_LoadWAV_RW(rw, 1, &spec, &pcm, &bytes)) return "not a readable WAV file";
  PcmSink sink(out);
  const bool ok = sink.SetFormat(spec.format, spec.channels, spec.freq) && sink.Put(pcm, bytes) && sink.Finish();
  SDL_FreeWAV(pcm);
  return ok ? nullptr : sink.error();
}

mpg123_ssize_t Mp3Read(void* handle, void* to, std::size_t bytes) {
  return static_cast<mpg123_ssize_t>(static_cast<MemorySource*>(handle)->Read(to, bytes));
}
off_t Mp3Seek(void* handle, off_t offset, int whence) {
  return static_cast<off_t>(static_cast<MemorySource*>(handle)->Seek(offset, whence));
}
#if MPG123_API_VERSION >= 48
int Mp3Read64(void* handle, void* to, std::size_t bytes, std::size_t* got) {
  *got = static_cast<MemorySource*>(handle)->Read(to, bytes);
  return 0;
}
std::int64_t Mp3Seek64(void* handle, std::int64_t offset, int whence) {
  return static_cast<MemorySource*>(handle)->Seek(offset, whence);
}
#endif

bool IsMp3FrameHeader(const std::uint8_t* p) {
  return p[0] == 0xFF && (p[1] & 0xE0) == 0xE0 && ((p[1] >> 3) & 3) != 1 && ((p[1] >> 1) & 3) != 0 &&
         (p[2] >> 4) != 15 && ((p[2] >> 2) & 3) != 3;
}

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Encoders put a Xing or Info tag, with the stream's size, in the first frame; a file shorter than
// that was cut. (mpg123 quietly ends a cut stream, and drops the tag's length when sizes differ.)
bool Mp3CutShort(const std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  if (size >= 10 && std::memcmp(data, "ID3", 3) == 0) {
    at = 10 + (std::size_t{data[6] & 0x7Fu} << 21 | std::size_t{data[7] & 0x7Fu} << 14 |
               std::size_t{data[8] & 0x7Fu} << 7 | std::size_t{data[9] & 0x7Fu});
    if (data[5] & 0x10) at += 10;  // footer
  }
  if (at > size || size - at < 4 || !IsMp3FrameHeader(data + at)) return false;
  const bool mpeg1 = ((data[at + 1] >> 3) & 3) == 3;
  const bool mono = ((data[at + 3] >> 6) & 3) == 3;
  const std::size_t tag = at + 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
  if (tag > size || size - tag < 16) return false;
  if (std::memcmp(data + tag, "Xing", 4) != 0 && std::memcmp(data + tag, "Info", 4) != 0) return false;
  const std::uint32_t flags = BigEndian32(data + tag + 4);
  if (!(flags & 2)) return false;  // no size given
  const std::uint32_t bytes = BigEndian32(data + tag + 8 + ((flags & 1) ? 4 : 0));
  return bytes > size - at;
}

const char* DecodeMp3Stream(mpg123_handle* mh, MemorySource& source, std::vector<std::int16_t>& out) {
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  // Any of the standard rates as 16-bit; the sink converts to the output format.
  mpg123_format_none(mh);
  const long* rates = nullptr;
  std::size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (std::size_t i = 0; i < rateCount; ++i) mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
#if MPG123_API_VERSION >= 48
  if (mpg123_reader64(mh, Mp3Read64, Mp3Seek64, nullptr) != MPG123_OK) return "mp3 reader refused";
#else
  if (mpg123_replace_reader_handle(mh, Mp3Read, Mp3Seek, nullptr) != MPG123_OK) return "mp3 reader refused";
#endif
  if (mpg123_open_handle(mh, &source) != MPG123_OK) return "not a readable MP3 file";

  PcmSink sink(out);
  int channels = 0;
  unsigned char buffer[32768];
  const char* error = nullptr;
  for (;;) {
    std::size_t got = 0;
    const int result = mpg123_read(mh, buffer, sizeof buffer, &got);
    if (got > 0) {
      if (!sink.Put(buffer, got)) break;
    }
    if (result == MPG123_NEW_FORMAT) {
      long rate = 0;
      int encoding = 0;
      if (mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK || encoding != MPG123_ENC_SIGNED_16) {
        error = "unsupported MP3 format";
        break;
      }
      if (!sink.SetFormat(AUDIO_S16SYS, channels, static_cast<int>(rate))) break;
    } else if (result == MPG123_DONE || result == MPG123_NEED_MORE) {
      break;
    } else if (result != MPG123_OK) {
      error = "damaged MP3 data";
      break;
    }
  }
  if (!error && !sink.Finish()) error = sink.error();
  if (!error && sink.error()) error = sink.error();
  mpg123_close(mh);
  return error;
}

const char* DecodeMp3(const std::uint8_t* data, std::size_t size, std::vector<std::int16_t>& out) {
  static const bool initialised = mpg123_init() == MPG123_OK;  // a no-op in newer releases
  if (!initialised) return "mp3 decoder unavailable";
  if (Mp3CutShort(data, size)) return "MP3 file is cut short";
  int err = 0;
  mpg123_handle* mh = mpg123_new(nullptr, &err);
  if (!mh) return "mp3 decoder unavailable";
  MemorySource source{data, size, 0};
  const char* error = DecodeMp3Stream(mh, source, out);
  mpg123_delete(mh);
  return error;
}

std::size_t OggRead(void* to, std::size_t size, std::size_t count, void* handle) {
  if (size == 0 || count == 0) return 0;
  const std::size_t items = std::min(count, (SIZE_MAX / size));
  return static_cast<MemorySource*>(handle)->Read(to, items * size) / size;
}
int OggSeek(void* handle, ogg_int64_t offset, int whence) {
  return static_cast<MemorySource*>(handle)->Seek(offset, whence) < 0 ? -1 : 0;
}
long OggTell(void* handle) { return static_cast<long>(static_cast<MemorySource*>(handle)->pos); }

// Encoders end a stream with a complete end-of-stream page; without one the file was cut.
bool OggEndsCleanly(const std::uint8_t* data, std::size_t size) {
  if (size < 27) return false;
  for (std::size_t at = size - 27 + 1; at-- > 0;) {
    if (std::memcmp(data + at, "OggS", 4) != 0 || data[at + 4] != 0) continue;
    const std::size_t segments = data[at + 26];
    if (at + 27 + segments > size) return false;
    std::size_t body = 0;
    for (std::size_t i = 0; i < segments; ++i) body += data[at + 27 + i];
    return at + 27 + segments + body <= size && (data[at + 5] & 0x04) != 0;
  }
  return false;
}

const char* DecodeOgg(const std::uint8_t* data, std::size_t size, std::vector<std::int16_t>& out) {
  if (!OggEndsCleanly(data, size)) return "Ogg file is cut short";
  MemorySource source{data, size, 0};
  const ov_callbacks callbacks{OggRead, OggSeek, nullptr, OggTell};
  OggVorbis_File vf;
  if (ov_open_callbacks(&source, &vf, nullptr, 0, callbacks) < 0) return "not a readable Ogg Vorbis file";
  PcmSink sink(out);
  const char* error = nullptr;
  int link = -1;
  int holes = 0;
  char buffer[32768];
  constexpr int kBigEndian = SDL_BYTEORDER == SDL_BIG_ENDIAN;
  for (;;) {
    int section = 0;
    const long got = ov_read(&vf, buffer, sizeof buffer, kBigEndian, 2, 1, &section);
    if (got == OV_HOLE) {
      // A gap in the data is survivable; endless gaps are not a sound.
      if (++holes > 1000) {
        error = "damaged Ogg data";
        break;
      }
      continue;
    }
    if (got < 0) {
      error = "damaged Ogg data";
      break;
    }
    if (got == 0) break;
    if (section != link) {
      const vorbis_info* info = ov_info(&vf, section);
      if (!info) {
        error = "damaged Ogg data";
        break;
      }
      link = section;
      if (!sink.SetFormat(AUDIO_S16SYS, info->channels, static_cast<int>(info->rate))) break;
    }
    if (!sink.Put(buffer, static_cast<std::size_t>(got))) break;
  }
  if (!error && !sink.Finish()) error = sink.error();
  if (!error && sink.error()) error = sink.error();
  ov_clear(&vf);
  return error;
}

}  // namespace

Format DetectFormat(const std::uint8_t* data, std::size_t size) {
  if (size >= 12 && (std::memcmp(data, "RIFF", 4) == 0 || std::memcmp(data, "RF64", 4) == 0) &&
      std::memcmp(data + 8, "WAVE", 4) == 0)
    return Format::Wav;
  if (size >= 4 && std::memcmp(data, "OggS", 4) == 0) return Format::Ogg;
  if (size >= 10 && std::memcmp(data, "ID3", 3) == 0) return Format::Mp3;
  if (size >= 4 && IsMp3FrameHeader(data)) return Format::Mp3;
  return Format::Unknown;
}

const char* DecodeSound(const std::uint8_t* data, std::size_t size, std::vector<std::int16_t>& out) {
  out.clear();
  if (!data || size == 0) return "empty file";
  if (size > kMaxFileBytes) return "file too large";
  const char* error = "unknown sound format";
  switch (DetectFormat(data, size)) {
    case Format::Wav: error = DecodeWav(data, size, out); break;
    case Format::Mp3: error = DecodeMp3(data, size, out); break;
    case Format::Ogg: error = DecodeOgg(data, size, out); break;
    case Format::Unknown: break;
  }
  if (!error && out.size() < kOutputChannels) error = "no audio in file";
  if (error) {
    out.clear();
    out.shrink_to_fit();
  }
  return error;
}

}  // namespace kit::sound
