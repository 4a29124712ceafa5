// sound.cpp - sound handles with their playback buffers, and the mixer in SDL's audio callback.
//
// The game thread never waits on the audio thread: each buffer's wish (stop, play once, loop) is one
// atomic word the game overwrites and the mixer picks up at its next pass. Loading decodes the first
// piece; a background thread decodes the rest of longer sounds (the music), many times faster than
// it plays, into chunks that never move, published by an atomic frame count. Samples are freed only
// once the decoding thread has stopped and the device is closed.
#include "kit.h"
#include "internal.h"
#include "sound_internal.h"
#include "testing.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <thread>

namespace kit {
namespace {

constexpr std::uint32_t kStop = 0, kOnce = 1, kLoop = 2, kFromStart = 4, kSeqStep = 8;

constexpr int kChunkShift = 16;
constexpr std::int64_t kChunkFrames = std::int64_t{1} << kChunkShift;
constexpr std::size_t kMaxChunks = static_cast<std::size_t>((kMaxFrames + kChunkFrames - 1) / kChunkFrames);

// Decoded samples, written by one thread at a time and read by the mixer up to `ready`.
class PcmStore final : public PcmOut {
 public:
  PcmStore() = default;
  PcmStore(const PcmStore&) = delete;
  PcmStore& operator=(const PcmStore&) = delete;
  ~PcmStore() override { kit::ReturnLoadBudget(budget_); }

  bool Append(const std::int16_t* samples, std::size_t frames) override {
    while (frames > 0) {
      const std::size_t chunk = static_cast<std::size_t>(written_ >> kChunkShift);
      if (chunk >= kMaxChunks) return false;
      if (!chunks_[chunk]) {
        constexpr std::int64_t kChunkBytes = kChunkFrames * kOutputChannels * sizeof(std::int16_t);
        if (!kit::TakeLoadBudget(kChunkBytes)) {
          char why[160];
          kit::DescribeLoadBudget(kChunkBytes, why, sizeof why);
          std::snprintf(refusal_, sizeof refusal_, "decoded to %.1f s, then refused: %s",
                        double(written_) / kOutputRate, why);
          return false;
        }
        budget_ += kChunkBytes;
        chunks_[chunk].reset(new (std::nothrow) std::int16_t[kChunkFrames * kOutputChannels]);
        if (!chunks_[chunk]) return false;
      }
      const std::int64_t offset = written_ & (kChunkFrames - 1);
      const std::size_t n = std::min(frames, static_cast<std::size_t>(kChunkFrames - offset));
      std::memcpy(chunks_[chunk].get() + offset * kOutputChannels, samples, n * kOutputChannels * sizeof(std::int16_t));
      samples += n * kOutputChannels;
      frames -= n;
      written_ += static_cast<std::int64_t>(n);
    }
    ready.store(written_, std::memory_order_release);
    return true;
  }
  const char* Refusal() const override { return refusal_[0] ? refusal_ : "out of memory"; }
  std::int64_t written() const { return written_; }
  // Frames from `at` on that lie in one chunk, at most `want`.
  const std::int16_t* Frames(std::int64_t at, std::int64_t want, std::int64_t& got) const {
    got = std::min(want, kChunkFrames - (at & (kChunkFrames - 1)));
    return chunks_[static_cast<std::size_t>(at >> kChunkShift)].get() + (at & (kChunkFrames - 1)) * kOutputChannels;
  }

  std::atomic<std::int64_t> ready{0};
  std::atomic<bool> complete{false};  // set after the last `ready`: the sound's length is final

 private:
  std::unique_ptr<std::int16_t[]> chunks_[kMaxChunks];
  std::int64_t written_ = 0;
  std::int64_t budget_ = 0;  // taken from the load budget for the chunks
  char refusal_[224] = {};   // written before the decoder reports the failure, read after
};

struct Voice {
  std::atomic<std::uint32_t> wish{0};  // written by the game: sequence number << 3 | kFromStart | kind
  // The mixer's own state.
  std::uint32_t seen = 0;
  bool playing = false;
  bool loop = false;
  std::int64_t pos = 0;
};

struct Sound {
  PcmStore pcm;
  int bufferCount = 0;
  int next = 0;  // the buffer the next play uses (game thread only)
  std::uint32_t seq = 0;
  std::unique_ptr<Voice[]> voices;
  std::string name;
  std::atomic<const char*> lateError{nullptr};  // set by the decoding thread, logged by the game's
  bool lateErrorLogged = false;
  std::atomic<std::int64_t> finishedOnTurn{0};  // the background's turn that ended its decoding
};

struct Job {
  Sound* sound;
  std::unique_ptr<Decoder> decoder;
};

Sound* g_sounds[kMaxSounds];
std::atomic<int> g_soundCount{0};
SDL_AudioDeviceID g_device = 0;
bool g_ownAudioSubsystem = false;

struct Background {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Job> jobs;
  int busy = 0;  // jobs queued or being decoded
  std::int64_t turns = 0;  // pieces decoded since the thread started (decoding thread only)
  bool cancel = false;
  bool paused = false;  // tests hold the decoding back
  std::thread thread;

  // A process that ends without EndKit must not destroy a running thread (std::terminate).
  ~Background() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      cancel = true;
    }
    changed.notify_all();
    if (thread.joinable()) thread.join();
  }
} g_background;

void DecodeInBackground() {
  Background& bg = g_background;
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(bg.mutex);
      bg.changed.wait(lock, [&] { return bg.cancel || (!bg.paused && !bg.jobs.empty()); });
      if (bg.cancel) return;
      job = std::move(bg.jobs.front());
      bg.jobs.pop_front();
    }
    // One piece at a time, taking turns, so that a short effect never waits behind a whole song.
    const bool more = job.decoder->Step();
    const std::int64_t turn = ++bg.turns;
    bool cancelled = false;
    if (more) {
      std::lock_guard<std::mutex> lock(bg.mutex);
      cancelled = bg.cancel;
      if (!cancelled) {
        bg.jobs.push_back(std::move(job));
        continue;
      }
    }
    // A late fault ends the sound where it happened; it already plays, so the handle stays.
    if (!cancelled && job.decoder->error()) job.sound->lateError.store(job.decoder->error(), std::memory_order_release);
    job.sound->finishedOnTurn.store(turn, std::memory_order_release);
    job.sound->pcm.complete.store(true, std::memory_order_release);
    job.decoder.reset();
    std::lock_guard<std::mutex> lock(bg.mutex);
    --bg.busy;
    bg.changed.notify_all();
  }
}

void StopBackground() {
  Background& bg = g_background;
  {
    std::lock_guard<std::mutex> lock(bg.mutex);
    bg.cancel = true;
  }
  bg.changed.notify_all();
  if (bg.thread.joinable()) bg.thread.join();
  bg.jobs.clear();
  bg.busy = 0;
  bg.turns = 0;
  bg.cancel = false;
  bg.paused = false;
}

Sound* FromHandle(int handle) {
  const int index = handle - 1;
  if (index < 0 || index >= g_soundCount.load(std::memory_order_relaxed)) return nullptr;
  Sound* sound = g_sounds[index];
  if (!sound->lateErrorLogged) {
    if (const char* why = sound->lateError.load(std::memory_order_acquire)) {
      kit::Log("Sound: LoadSoundHandle %s: %s; the sound ends there", sound->name.c_str(), why);
      sound->lateErrorLogged = true;
    }
  }
  return sound;
}

void Wish(Sound& sound, Voice& voice, std::uint32_t what) {
  sound.seq = (sound.seq + 1) & (UINT32_MAX / kSeqStep);
  if (sound.seq == 0) sound.seq = 1;  // 0 is the word's untouched state
  voice.wish.store(sound.seq * kSeqStep | what, std::memory_order_release);
}

void TakeWish(Voice& voice, bool complete, std::int64_t length) {
  const std::uint32_t wish = voice.wish.load(std::memory_order_acquire);
  if (wish == voice.seen) return;
  voice.seen = wish;
  const std::uint32_t kind = wish & 3;
  if (kind == kStop) {
    voice.playing = false;
    return;
  }
  if ((wish & kFromStart) || (complete && voice.pos >= length)) voice.pos = 0;
  voice.loop = kind == kLoop;
  voice.playing = true;
}

void MixVoice(const PcmStore& pcm, bool complete, std::int64_t ready, Voice& voice, std::int32_t* acc, int frames) {
  int done = 0;
  while (done < frames && voice.playing) {
    if (voice.pos >= ready) {
      // Still being decoded: wait there, silent, rather than skip ahead.
      if (!complete) return;
      // A loop goes on with the very next frame: no gap at the seam.
      if (voice.loop && ready > 0) voice.pos = 0;
      else voice.playing = false;
      continue;
    }
    std::int64_t take = 0;
    const std::int16_t* from = pcm.Frames(voice.pos, std::min<std::int64_t>(frames - done, ready - voice.pos), take);
    std::int32_t* to = acc + done * kOutputChannels;
    for (std::int64_t i = 0; i < take * kOutputChannels; ++i) to[i] += from[i];
    voice.pos += take;
    done += static_cast<int>(take);
  }
}

void SDLCALL AudioCallback(void*, Uint8* stream, int len) {
  Mix(reinterpret_cast<std::int16_t*>(stream), len / static_cast<int>(sizeof(std::int16_t) * kOutputChannels));
}

}  // namespace

void Mix(std::int16_t* out, int frames) {
  constexpr int kPass = 512;
  std::int32_t acc[kPass * kOutputChannels];
  const int count = g_soundCount.load(std::memory_order_acquire);
  while (frames > 0) {
    const int n = std::min(frames, kPass);
    std::memset(acc, 0, sizeof(std::int32_t) * n * kOutputChannels);
    for (int s = 0; s < count; ++s) {
      Sound& sound = *g_sounds[s];
      // complete before ready: once complete is seen, ready is the final length.
      const bool complete = sound.pcm.complete.load(std::memory_order_acquire);
      const std::int64_t ready = sound.pcm.ready.load(std::memory_order_acquire);
      for (int b = 0; b < sound.bufferCount; ++b) {
        Voice& voice = sound.voices[b];
        TakeWish(voice, complete, ready);
        if (voice.playing) MixVoice(sound.pcm, complete, ready, voice, acc, n);
      }
    }
    for (int i = 0; i < n * kOutputChannels; ++i) out[i] = static_cast<std::int16_t>(std::clamp(acc[i], -32768, 32767));
    out += n * kOutputChannels;
    frames -= n;
  }
}

int LoadSoundFromMemory(std::vector<std::uint8_t> bytes, int bufferCount, const char* name, LoadBudgetShare held) {
  if (!name) name = "(no name)";
  const int count = g_soundCount.load(std::memory_order_relaxed);
  if (count >= kMaxSounds) {
    kit::Log("Sound: LoadSoundHandle %s: too many sounds (%d)", name, kMaxSounds);
    return -1;
  }
  auto sound = std::make_unique<Sound>();
  const char* why = nullptr;
  std::unique_ptr<Decoder> decoder = OpenDecoder(std::move(bytes), sound->pcm, &why, std::move(held));
  bool more = decoder != nullptr;
  while (more && sound->pcm.written() < kLoadFrames) more = decoder->Step();
  if (decoder && !why) why = decoder->error();
  if (!why && sound->pcm.written() == 0) why = "no audio in file";
  if (why) {
    kit::Log("Sound: LoadSoundHandle %s: %s", name, why);
    return -1;
  }
  sound->bufferCount = std::clamp(bufferCount, 1, kMaxBuffers);
  sound->voices = std::make_unique<Voice[]>(static_cast<std::size_t>(sound->bufferCount));
  sound->name = name;
  if (!more) {
    sound->pcm.complete.store(true, std::memory_order_release);
    decoder.reset();
  }
  Sound* published = sound.release();
  g_sounds[count] = published;
  g_soundCount.store(count + 1, std::memory_order_release);
  if (more) {
    Background& bg = g_background;
    std::lock_guard<std::mutex> lock(bg.mutex);
    if (!bg.thread.joinable()) bg.thread = std::thread(DecodeInBackground);
    bg.jobs.push_back(Job{published, std::move(decoder)});
    ++bg.busy;
    bg.changed.notify_all();
  }
  return count + 1;
}

int LoadSoundFromMemory(const std::uint8_t* data, std::size_t size, int bufferCount, const char* name) {
  return LoadSoundFromMemory(data ? std::vector<std::uint8_t>(data, data + size) : std::vector<std::uint8_t>{},
                             bufferCount, name);
}

bool DeviceOpen() { return g_device != 0; }

void PauseDecoding(bool paused) {
  Background& bg = g_background;
  {
    std::lock_guard<std::mutex> lock(bg.mutex);
    bg.paused = paused;
  }
  bg.changed.notify_all();
}

bool DecodedToTheEnd(int handle) {
  const Sound* sound = FromHandle(handle);
  return sound && sound->pcm.complete.load(std::memory_order_acquire);
}

std::int64_t FinishedOnTurn(int handle) {
  const Sound* sound = FromHandle(handle);
  return sound ? sound->finishedOnTurn.load(std::memory_order_acquire) : 0;
}

void WaitForDecoding() {
  Background& bg = g_background;
  std::unique_lock<std::mutex> lock(bg.mutex);
  bg.changed.wait(lock, [&] { return bg.busy == 0; });
}

void SoundInit() {
  if (g_device) return;
  if (!TheHost().opensAudioDevice) {
    Log("Sound: InitKit: headless start, no audio device; sounds play silently");
    return;
  }
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      Log("Sound: InitKit: no audio (%s); sounds play silently", SDL_GetError());
      return;
    }
    g_ownAudioSubsystem = true;
  }
  SDL_AudioSpec want{};
  want.freq = kOutputRate;
  want.format = AUDIO_S16SYS;
  want.channels = kOutputChannels;
  want.samples = 1024;
  want.callback = AudioCallback;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the device really wants.
  g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!g_device) {
    Log("Sound: InitKit: no audio device (%s); sounds play silently", SDL_GetError());
    return;
  }
  Log("Sound: InitKit: audio device open, %d Hz, %d channels, 16-bit, %d-frame buffer", have.freq, have.channels,
      have.samples);
  SDL_PauseAudioDevice(g_device, 0);
}

void SoundShutdown() {
  StopBackground();
  if (g_device) SDL_CloseAudioDevice(g_device);  // waits for a running callback
  g_device = 0;
  if (g_ownAudioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  g_ownAudioSubsystem = false;
  const int count = g_soundCount.exchange(0);
  for (int s = 0; s < count; ++s) {
    delete g_sounds[s];
    g_sounds[s] = nullptr;
  }
}

int LiveSoundCount() { return kit::g_soundCount.load(std::memory_order_relaxed); }

}  // namespace kit

int LoadSoundHandle(const char* fileName, int bufferCount) {
  if (!fileName) return -1;
  std::vector<std::uint8_t> bytes;
  kit::LoadBudgetShare held;  // the file's bytes, as long as the decoder needs them
  std::string why;
  if (!kit::ReadWholeFile(fileName, bytes, kit::kMaxFileBytes, &why, &held)) {
    kit::Log("Sound: LoadSoundHandle %s: %s", fileName, why.c_str());
    return -1;
  }
  return kit::LoadSoundFromMemory(std::move(bytes), bufferCount, fileName, std::move(held));
}

int PlaySoundHandle(int handle, int playType, int fromStart) {
  using namespace kit;
  Sound* sound = FromHandle(handle);
  if (!sound) return -1;
  TheHost().soundCalled(true, sound->name.c_str(), playType);
  Voice& voice = sound->voices[sound->next];
  sound->next = (sound->next + 1) % sound->bufferCount;
  Wish(*sound, voice, (playType == KIT_PLAY_LOOP ? kLoop : kOnce) | (fromStart ? kFromStart : 0));
  return 0;
}

int StopSoundHandle(int handle) {
  using namespace kit;
  Sound* sound = FromHandle(handle);
  if (!sound) return -1;
  TheHost().soundCalled(false, sound->name.c_str(), 0);
  for (int b = 0; b < sound->bufferCount; ++b) Wish(*sound, sound->voices[b], kStop);
  return 0;
}

void kit::PullAudio(std::int16_t* out, int frames) {
  using namespace kit;
  if (!out || frames <= 0) return;
  // Never two mixers at once: with a device open, its callback waits while the test pulls samples.
  if (g_device) SDL_LockAudioDevice(g_device);
  Mix(out, frames);
  if (g_device) SDL_UnlockAudioDevice(g_device);
}
