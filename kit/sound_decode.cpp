// sound_decode.cpp - WAV (SDL), MP3 (libmpg123) and Ogg Vorbis (libvorbisfile) decoded from memory
// into the mixer's one format, converted here once so the mixer only adds samples.
#include "sound_internal.h"

#include <SDL.h>
#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kit {
namespace {

// Takes decoded PCM of any rate and channel count and hands it on as output-format frames. A stream
// may change format midway (chained Ogg, odd MP3s); each run is converted on its own.
class PcmSink {
 public:
  explicit PcmSink(PcmOut& out) : out_(out) {}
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
    runInputFrames_ = 0;
    runOutputFrames_ = 0;
    if (format != AUDIO_S16SYS || channels != kOutputChannels || rate != kOutputRate) {
      stream_ = SDL_NewAudioStream(format, static_cast<Uint8>(channels), rate, AUDIO_S16SYS, kOutputChannels, kOutputRate);
      if (!stream_) return Fail("unsupported sample format");
    }
    return true;
  }

  bool Put(const void* data, std::size_t bytes) {
    if (error_) return false;
    if (!hasFormat_) return Fail("samples before any format");
    if (bytes == 0) return true;
    if (!stream_) return Emit(static_cast<const std::int16_t*>(data), bytes / (sizeof(std::int16_t) * kOutputChannels));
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
  std::size_t FrameBytes() const { return static_cast<std::size_t>(SDL_AUDIO_BITSIZE(format_) / 8 * channels_); }

  bool Emit(const std::int16_t* samples, std::size_t frames) {
    if (frames == 0) return true;
    if (totalFrames_ + static_cast<std::int64_t>(frames) > kMaxFrames) return Fail("longer than ten minutes");
    if (!out_.Append(samples, frames)) return Fail(out_.Refusal());
    totalFrames_ += static_cast<std::int64_t>(frames);
    return true;
  }

  // SDL's resampler keeps back the tail of its input even when flushed: it is fed silence at the
  // end of a run, and what comes out beyond the run's exact converted length is dropped.
  bool EndRun() {
    if (error_) return false;
    if (!stream_) return true;
    std::vector<std::uint8_t> silence(FrameBytes() * 4096, format_ == AUDIO_U8 ? 0x80 : 0);
    if (SDL_AudioStreamPut(stream_, silence.data(), static_cast<int>(silence.size())) != 0) return Fail("conversion failed");
    const bool ok = Drain(true);
    FreeStream();
    return ok;
  }

  bool Drain(bool flush) {
    if (flush && SDL_AudioStreamFlush(stream_) != 0) return Fail("conversion failed");
    const std::int64_t due = (runInputFrames_ * kOutputRate + rate_ / 2) / rate_;
    for (;;) {
      const int available = SDL_AudioStreamAvailable(stream_);
      if (available <= 0) return true;
      scratch_.resize(static_cast<std::size_t>(available) / sizeof(std::int16_t));
      const int got = SDL_AudioStreamGet(stream_, scratch_.data(), available);
      if (got < 0) return Fail("conversion failed");
      if (got == 0) return true;
      const std::int64_t frames = std::min<std::int64_t>(got / (sizeof(std::int16_t) * kOutputChannels), due - runOutputFrames_);
      if (frames > 0 && !Emit(scratch_.data(), static_cast<std::size_t>(frames))) return false;
      runOutputFrames_ += std::max<std::int64_t>(frames, 0);
    }
  }
  void FreeStream() {
    if (stream_) SDL_FreeAudioStream(stream_);
    stream_ = nullptr;
  }

  PcmOut& out_;
  SDL_AudioStream* stream_ = nullptr;
  std::vector<std::int16_t> scratch_;
  SDL_AudioFormat format_ = 0;
  int channels_ = 0;
  int rate_ = 0;
  bool hasFormat_ = false;
  std::int64_t runInputFrames_ = 0;
  std::int64_t runOutputFrames_ = 0;
  std::int64_t totalFrames_ = 0;
  const char* error_ = nullptr;
};

// The file's bytes as a seekable source for the decoders' callbacks.
struct MemorySource {
  std::vector<std::uint8_t> bytes;
  std::size_t pos = 0;

  std::size_t Read(void* to, std::size_t n) {
    n = std::min(n, bytes.size() - pos);
    if (n) std::memcpy(to, bytes.data() + pos, n);
    pos += n;
    return n;
  }
  // The new position, or -1 when it would fall outside the file.
  std::int64_t Seek(std::int64_t offset, int whence) {
    const std::int64_t size = static_cast<std::int64_t>(bytes.size());
    std::int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<std::int64_t>(pos);
    else if (whence == SEEK_END) base = size;
    else if (whence != SEEK_SET) return -1;
    if (offset < -base || offset > size - base) return -1;
    pos = static_cast<std::size_t>(base + offset);
    return static_cast<std::int64_t>(pos);
  }
};

// The shared part of the three decoders: the bytes, the sink, and the budget held for both.
class DecoderBase : public Decoder {
 public:
  DecoderBase(std::vector<std::uint8_t> bytes, PcmOut& out, LoadBudgetShare held)
      : held_(std::move(held)), sink_(out) {
    source_.bytes = std::move(bytes);
  }
  const char* error() const override { return error_ ? error_ : sink_.error(); }

 protected:
  bool Fail(const char* why) {
    if (!error_) error_ = why;
    return false;
  }
  // The end of the stream: the sink gives up what it still holds.
  bool End() {
    sink_.Finish();
    return false;
  }
  LoadBudgetShare held_;  // given back after the buffers below are gone
  MemorySource source_;
  PcmSink sink_;
  const char* error_ = nullptr;
};

// SDL allocates what a chunk claims, so a claim beyond the end of a cut file is cut back to what
// is there (the RIFF size with it), and the sound plays as far as its data goes.
void FitChunksToFile(std::uint8_t* data, std::size_t size) {
  auto put32 = [data](std::size_t at, std::size_t v) {
    for (int i = 0; i < 4; ++i) data[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
  };
  auto get32 = [data](std::size_t at) {
    return std::size_t{data[at]} | std::size_t{data[at + 1]} << 8 | std::size_t{data[at + 2]} << 16 |
           std::size_t{data[at + 3]} << 24;
  };
  if (get32(4) > size - 8) put32(4, size - 8);
  std::size_t at = 12;
  while (size - at >= 8) {
    const std::size_t length = get32(at + 4);
    if (length > size - at - 8) {
      put32(at + 4, size - at - 8);
      return;
    }
    at += 8 + length;
    if (at >= size) return;
    at += length & 1;  // chunks are padded to even sizes (a missing last pad byte is forgiven)
    if (at >= size) return;
  }
}

std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
void PutLe32(std::vector<std::uint8_t>& out, std::size_t at, std::size_t v) {
  for (int i = 0; i < 4; ++i) out[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

// SDL decodes a whole WAV at once, into a copy many times the file's size. It is handed instead
// one piece of the data at a time, cut on the format's blocks (each block of ADPCM starts afresh),
// as a small WAV of its own with the file's format chunk: the same samples, a piece at a time.
class WavDecoder final : public DecoderBase {
 public:
  using DecoderBase::DecoderBase;
  const char* Open() {
    std::vector<std::uint8_t>& bytes = source_.bytes;
    FitChunksToFile(bytes.data(), bytes.size());
    // SDL uses the first format chunk and the first data chunk, which must come after it.
    std::size_t at = 12;
    std::size_t fmt = 0;
    std::size_t fmtBytes = 0;
    bool found = false;
    while (bytes.size() - at >= 8) {
      const std::size_t length = Le32(&bytes[at + 4]);
      if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && fmt == 0) {
        fmt = at + 8;
        fmtBytes = length;
      } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
        if (fmt == 0) return "not a readable WAV file";
        dataAt_ = at + 8;
        dataEnd_ = dataAt_ + length;
        found = true;
        break;
      }
      if (length > bytes.size() - at - 8) break;
      at += 8 + length + (length & 1);
      if (at > bytes.size()) break;
    }
    if (!found) return "not a readable WAV file";
    // The piece's own header: RIFF, the format chunk as the file has it (SDL reads no more than its
    // first kilobyte), and the data chunk's head.
    const std::size_t kept = std::min<std::size_t>(fmtBytes, 4096);
    header_ = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 0, 0, 0, 0};
    PutLe32(header_, 16, kept);
    header_.insert(header_.end(), bytes.begin() + std::ptrdiff_t(fmt), bytes.begin() + std::ptrdiff_t(fmt + kept));
    if (kept & 1) header_.push_back(0);
    header_.insert(header_.end(), {'d', 'a', 't', 'a', 0, 0, 0, 0});
    const std::size_t blockAlign = fmtBytes >= 14 ? std::max<std::size_t>(1, bytes[fmt + 12] | bytes[fmt + 13] << 8) : 1;
    sourcePiece_ = std::max<std::size_t>(1, kSourcePieceBytes / blockAlign) * blockAlign;
    // A cut file plays its whole frames (an environment setting still wins).
    SDL_SetHintWithPriority(SDL_HINT_WAVE_TRUNCATION, "dropframes", SDL_HINT_DEFAULT);
    SDL_AudioSpec spec;
    if (!DecodePiece(&spec)) return "not a readable WAV file";
    if (!sink_.SetFormat(spec.format, spec.channels, spec.freq)) return sink_.error();
    // A second of the source at most: a low rate grows many times over in the output format, and
    // SDL's converter holds a whole piece of it at once.
    const std::size_t frameBytes = std::max(1, SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels);
    const std::size_t second = std::size_t(std::max(1, spec.freq));
    pieceBytes_ = std::max<std::size_t>(1, std::min((1u << 18) / frameBytes, second)) * frameBytes;
    // At the output rate in mono or stereo each frame converts on its own, so loading can stop
    // after a short first piece without changing a sample. SDL's resampler (and its 5.1 downmix)
    // gives samples that depend on where the pieces are cut: those keep their second-long pieces.
    firstPieceBytes_ = pieceBytes_;
    if (spec.freq == kOutputRate && spec.channels <= 2)
      firstPieceBytes_ = std::min(pieceBytes_, static_cast<std::size_t>(kLoadFrames) * frameBytes);
    return nullptr;
  }
  bool Step() override {
    // A second or so of the source at a time, so that long WAV music loads like the other formats.
    const std::size_t want = at_ == 0 ? firstPieceBytes_ : pieceBytes_;
    while (pcm_.size() - used_ < want && dataAt_ < dataEnd_) {
      if (!DecodePiece(nullptr)) return Fail("damaged WAV data");
    }
    const std::size_t piece = std::min(pcm_.size() - used_, want);
    if (piece == 0) return End();
    if (!sink_.Put(pcm_.data() + used_, piece)) return false;
    used_ += piece;
    at_ += piece;
    return true;
  }

 private:
  static constexpr std::size_t kSourcePieceBytes = 64u << 10;

  // SDL decodes the next piece of the data onto the end of pcm_; spec, when given, gets its format.
  bool DecodePiece(SDL_AudioSpec* spec) {
    const std::size_t take = std::min(sourcePiece_, dataEnd_ - dataAt_);
    std::vector<std::uint8_t> wav(header_);
    wav.insert(wav.end(), source_.bytes.begin() + std::ptrdiff_t(dataAt_),
               source_.bytes.begin() + std::ptrdiff_t(dataAt_ + take));
    PutLe32(wav, 4, wav.size() - 8);
    PutLe32(wav, header_.size() - 4, take);
    dataAt_ += take;
    SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
    if (!rw) return false;
    SDL_AudioSpec got;
    Uint8* pcm = nullptr;
    Uint32 bytes = 0;
    if (!SDL_LoadWAV_RW(rw, 1, &got, &pcm, &bytes)) return false;
    if (used_ > 0) {  // what the sink has taken is not kept
      pcm_.erase(pcm_.begin(), pcm_.begin() + std::ptrdiff_t(used_));
      used_ = 0;
    }
    pcm_.insert(pcm_.end(), pcm, pcm + bytes);
    SDL_FreeWAV(pcm);
    if (spec) *spec = got;
    return true;
  }

  std::vector<std::uint8_t> header_;
  std::size_t dataAt_ = 0;   // where the next piece starts in the file
  std::size_t dataEnd_ = 0;
  std::size_t sourcePiece_ = 0;
  std::vector<std::uint8_t> pcm_;  // decoded by SDL, not yet handed to the sink from used_ on
  std::size_t used_ = 0;
  std::size_t at_ = 0;
  std::size_t pieceBytes_ = 0;
  std::size_t firstPieceBytes_ = 0;
};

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

class Mp3Decoder final : public DecoderBase {
 public:
  using DecoderBase::DecoderBase;
  // What Open says when mpg123 finds no frame: bytes of no known kind may still hold MP3 frames.
  void SetNotFound(const char* why) { notFound_ = why; }
  ~Mp3Decoder() override {
    if (mh_) {
      mpg123_close(mh_);
      mpg123_delete(mh_);
    }
  }
  const char* Open() {
    static const bool initialised = mpg123_init() == MPG123_OK;  // a no-op in newer releases
    if (!initialised) return "mp3 decoder unavailable";
    int err = 0;
    mh_ = mpg123_new(nullptr, &err);
    if (!mh_) return "mp3 decoder unavailable";
    mpg123_param(mh_, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Any of the standard rates as 16-bit; the sink converts to the output format.
    mpg123_format_none(mh_);
    const long* rates = nullptr;
    std::size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (std::size_t i = 0; i < rateCount; ++i) mpg123_format(mh_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
#if MPG123_API_VERSION >= 48
    if (mpg123_reader64(mh_, Mp3Read64, Mp3Seek64, nullptr) != MPG123_OK) return "mp3 reader refused";
#else
    if (mpg123_replace_reader_handle(mh_, Mp3Read, Mp3Seek, nullptr) != MPG123_OK) return "mp3 reader refused";
#endif
    if (mpg123_open_handle(mh_, &source_) != MPG123_OK) return "not a readable MP3 file";
    // mpg123 looks past junk and padding for the first frame, as players do; a cut file plays
    // what it holds, whatever its Xing or Info tag claims.
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(mh_, &rate, &channels, &encoding) != MPG123_OK) return notFound_;
    if (encoding != MPG123_ENC_SIGNED_16) return "unsupported MP3 format";
    if (!sink_.SetFormat(AUDIO_S16SYS, channels, static_cast<int>(rate))) return sink_.error();
    return nullptr;
  }
  bool Step() override {
    unsigned char buffer[32768];
    std::size_t got = 0;
    const int result = mpg123_read(mh_, buffer, sizeof buffer, &got);
    if (got > 0 && !sink_.Put(buffer, got)) return false;
    if (result == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0;
      int encoding = 0;
      if (mpg123_getformat(mh_, &rate, &channels, &encoding) != MPG123_OK || encoding != MPG123_ENC_SIGNED_16)
        return Fail("unsupported MP3 format");
      return sink_.SetFormat(AUDIO_S16SYS, channels, static_cast<int>(rate));
    }
    if (result == MPG123_DONE || result == MPG123_NEED_MORE) return End();
    if (result != MPG123_OK) return Fail("damaged MP3 data");
    return true;
  }

 private:
  mpg123_handle* mh_ = nullptr;
  const char* notFound_ = "no MP3 frame found";
};

std::size_t OggRead(void* to, std::size_t size, std::size_t count, void* handle) {
  if (size == 0 || count == 0) return 0;
  const std::size_t items = std::min(count, SIZE_MAX / size);
  return static_cast<MemorySource*>(handle)->Read(to, items * size) / size;
}
int OggSeek(void* handle, ogg_int64_t offset, int whence) {
  return static_cast<MemorySource*>(handle)->Seek(offset, whence) < 0 ? -1 : 0;
}
long OggTell(void* handle) { return static_cast<long>(static_cast<MemorySource*>(handle)->pos); }

class OggDecoder final : public DecoderBase {
 public:
  using DecoderBase::DecoderBase;
  ~OggDecoder() override {
    if (open_) ov_clear(&vf_);
  }
  const char* Open() {
    const ov_callbacks callbacks{OggRead, OggSeek, nullptr, OggTell};
    // On failure vorbisfile has cleaned up after itself; the bytes stay ours either way.
    if (ov_open_callbacks(&source_, &vf_, nullptr, 0, callbacks) < 0) {
      // A cut file defeats the search for the last page; read as a stream, it plays what it holds.
      source_.pos = 0;
      vf_ = OggVorbis_File{};
      const ov_callbacks stream{OggRead, nullptr, nullptr, nullptr};
      if (ov_open_callbacks(&source_, &vf_, nullptr, 0, stream) < 0) return "not a readable Ogg Vorbis file";
    }
    open_ = true;
    return nullptr;
  }
  bool Step() override {
    char buffer[32768];
    constexpr int kBigEndian = SDL_BYTEORDER == SDL_BIG_ENDIAN;
    int section = 0;
    const long got = ov_read(&vf_, buffer, sizeof buffer, kBigEndian, 2, 1, &section);
    if (got == OV_HOLE) {
      // A gap in the data is survivable; endless gaps are not a sound.
      return ++holes_ <= 1000 || Fail("damaged Ogg data");
    }
    if (got < 0) return Fail("damaged Ogg data");
    if (got == 0) return End();
    if (section != link_) {
      // Each link of a chained file may have its own rate and channels.
      const vorbis_info* info = ov_info(&vf_, section);
      if (!info) return Fail("damaged Ogg data");
      link_ = section;
      if (!sink_.SetFormat(AUDIO_S16SYS, info->channels, static_cast<int>(info->rate))) return false;
    }
    return sink_.Put(buffer, static_cast<std::size_t>(got));
  }

 private:
  OggVorbis_File vf_{};
  bool open_ = false;
  int link_ = -1;
  int holes_ = 0;
};

template <typename T>
std::unique_ptr<Decoder> Open(std::vector<std::uint8_t> bytes, PcmOut& out, const char** error, LoadBudgetShare held) {
  auto decoder = std::make_unique<T>(std::move(bytes), out, std::move(held));
  *error = decoder->Open();
  if (*error) return nullptr;
  return decoder;
}

class VectorOut final : public PcmOut {
 public:
  explicit VectorOut(std::vector<std::int16_t>& v) : v_(v) {}
  bool Append(const std::int16_t* samples, std::size_t frames) override {
    v_.insert(v_.end(), samples, samples + frames * kOutputChannels);
    return true;
  }

 private:
  std::vector<std::int16_t>& v_;
};

}  // namespace

Format DetectFormat(const std::uint8_t* data, std::size_t size) {
  if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0)
    return Format::Wav;
  if (size >= 4 && std::memcmp(data, "OggS", 4) == 0) return Format::Ogg;
  if (size >= 10 && std::memcmp(data, "ID3", 3) == 0) return Format::Mp3;
  if (size >= 4 && IsMp3FrameHeader(data)) return Format::Mp3;
  return Format::Unknown;
}

std::unique_ptr<Decoder> OpenDecoder(std::vector<std::uint8_t> bytes, PcmOut& out, const char** error,
                                     LoadBudgetShare held) {
  *error = nullptr;
  if (bytes.empty()) {
    *error = "empty file";
    return nullptr;
  }
  if (bytes.size() > kMaxFileBytes) {
    *error = "file too large";
    return nullptr;
  }
  if (!held.Take(kDecoderWorkingBytes)) {
    // Only the game's thread opens decoders, and it logs the reason before it opens another.
    static char refusal[224];
    char why[160];
    DescribeLoadBudget(kDecoderWorkingBytes, why, sizeof why);
    std::snprintf(refusal, sizeof refusal, "no room for the decoder: %s", why);
    *error = refusal;
    return nullptr;
  }
  switch (DetectFormat(bytes.data(), bytes.size())) {
    case Format::Wav: return Open<WavDecoder>(std::move(bytes), out, error, std::move(held));
    case Format::Mp3: return Open<Mp3Decoder>(std::move(bytes), out, error, std::move(held));
    case Format::Ogg: return Open<OggDecoder>(std::move(bytes), out, error, std::move(held));
    case Format::Unknown: break;
  }
  auto decoder = std::make_unique<Mp3Decoder>(std::move(bytes), out, std::move(held));
  decoder->SetNotFound("unknown sound format");
  *error = decoder->Open();
  if (*error) return nullptr;
  return decoder;
}

const char* DecodeSound(const std::uint8_t* data, std::size_t size, std::vector<std::int16_t>& out) {
  out.clear();
  VectorOut sink(out);
  const char* error = nullptr;
  std::unique_ptr<Decoder> decoder =
      OpenDecoder(data ? std::vector<std::uint8_t>(data, data + size) : std::vector<std::uint8_t>{}, sink, &error);
  if (decoder) {
    while (decoder->Step()) {
    }
    error = decoder->error();
  }
  if (!error && out.empty()) error = "no audio in file";
  if (error) {
    out.clear();
    out.shrink_to_fit();
  }
  return error;
}

}  // namespace kit
