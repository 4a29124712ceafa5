// sound.cpp - sound handles with their playback buffers, and the mixer in SDL's audio callback.
//
// The game thread never waits on the audio thread: each buffer's wish (stop, play once, loop) is one
// atomic word the game overwrites and the mixer picks up at its next pass. Decoded samples never
// change after a handle is published, and are freed only once the device is closed.
#include "kit.h"
#include "internal.h"
#include "sound_internal.h"
#include "testing.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

namespace kit::sound {
namespace {

constexpr std::uint32_t kStop = 0, kOnce = 1, kLoop = 2, kFromStart = 4, kSeqStep = 8;

struct Voice {
  std::atomic<std::uint32_t> wish{0};  // written by the game: sequence number << 3 | kFromStart | kind
  // The mixer's own state.
  std::uint32_t seen = 0;
  bool playing = false;
  bool loop = false;
  std::int64_t pos = 0;
};

struct Sound {
  std::vector<std::int16_t> pcm;  // stereo frames, output format
  std::int64_t frames = 0;
  int bufferCount = 0;
  int next = 0;  // the buffer the next play uses (game thread only)
  std::uint32_t seq = 0;
  std::unique_ptr<Voice[]> voices;
};

Sound* g_sounds[kMaxSounds];
std::atomic<int> g_soundCount{0};
SDL_AudioDeviceID g_device = 0;
bool g_ownAudioSubsystem = false;

Sound* FromHandle(int handle) {
  const int index = handle - 1;
  if (index < 0 || index >= g_soundCount.load(std::memory_order_relaxed)) return nullptr;
  return g_sounds[index];
}

void Wish(Sound& sound, Voice& voice, std::uint32_t what) {
  sound.seq = (sound.seq + 1) & (UINT32_MAX / kSeqStep);
  if (sound.seq == 0) sound.seq = 1;  // 0 is the word's untouched state
  voice.wish.store(sound.seq * kSeqStep | what, std::memory_order_release);
}

void TakeWish(Voice& voice, std::int64_t frames) {
  const std::uint32_t wish = voice.wish.load(std::memory_order_acquire);
  if (wish == voice.seen) return;
  voice.seen = wish;
  const std::uint32_t kind = wish & 3;
  if (kind == kStop) {
    voice.playing = false;
    return;
  }
  if ((wish & kFromStart) || voice.pos >= frames) voice.pos = 0;
  voice.loop = kind == kLoop;
  voice.playing = true;
}

void MixVoice(const Sound& sound, Voice& voice, std::int32_t* acc, int frames) {
  int done = 0;
  while (done < frames && voice.playing) {
    const int take = static_cast<int>(std::min<std::int64_t>(frames - done, sound.frames - voice.pos));
    const std::int16_t* from = sound.pcm.data() + voice.pos * kOutputChannels;
    std::int32_t* to = acc + done * kOutputChannels;
    for (int i = 0; i < take * kOutputChannels; ++i) to[i] += from[i];
    voice.pos += take;
    done += take;
    if (voice.pos >= sound.frames) {
      // A loop goes on with the very next frame: no gap at the seam.
      if (voice.loop) voice.pos = 0;
      else voice.playing = false;
    }
  }
}

void SDLCALL AudioCallback(void*, Uint8* stream, int len) {
  Mix(reinterpret_cast<std::int16_t*>(stream), len / static_cast<int>(sizeof(std::int16_t) * kOutputChannels));
}

}  // namespace

void Mix(std::int16_t* out, int frames) {
  constexpr int kChunk = 512;
  std::int32_t acc[kChunk * kOutputChannels];
  const int count = g_soundCount.load(std::memory_order_acquire);
  while (frames > 0) {
    const int n = std::min(frames, kChunk);
    std::memset(acc, 0, sizeof(std::int32_t) * n * kOutputChannels);
    for (int s = 0; s < count; ++s) {
      Sound& sound = *g_sounds[s];
      for (int b = 0; b < sound.bufferCount; ++b) {
        Voice& voice = sound.voices[b];
        TakeWish(voice, sound.frames);
        if (voice.playing) MixVoice(sound, voice, acc, n);
      }
    }
    for (int i = 0; i < n * kOutputChannels; ++i) out[i] = static_cast<std::int16_t>(std::clamp(acc[i], -32768, 32767));
    out += n * kOutputChannels;
    frames -= n;
  }
}

int LoadSoundFromMemory(const std::uint8_t* data, std::size_t size, int bufferCount, const char* name) {
  const int count = g_soundCount.load(std::memory_order_relaxed);
  if (count >= kMaxSounds) {
    kit::Log("LoadSoundHandle: %s: too many sounds (%d)", name, kMaxSounds);
    return -1;
  }
  auto sound = std::make_unique<Sound>();
  if (const char* why = DecodeSound(data, size, sound->pcm)) {
    kit::Log("LoadSoundHandle: %s: %s", name, why);
    return -1;
  }
  sound->frames = static_cast<std::int64_t>(sound->pcm.size() / kOutputChannels);
  sound->bufferCount = std::clamp(bufferCount, 1, kMaxBuffers);
  sound->voices = std::make_unique<Voice[]>(static_cast<std::size_t>(sound->bufferCount));
  g_sounds[count] = sound.release();
  g_soundCount.store(count + 1, std::memory_order_release);
  return count + 1;
}

}  // namespace kit::sound

namespace kit {

void SoundInit() {
  using namespace kit::sound;
  if (g_device) return;
  if (IsHeadless()) {
    Log("Sound: headless start, no audio device; sounds play silently");
    return;
  }
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      Log("Sound: no audio (%s); sounds play silently", SDL_GetError());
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
    Log("Sound: no audio device (%s); sounds play silently", SDL_GetError());
    return;
  }
  SDL_PauseAudioDevice(g_device, 0);
}

void SoundShutdown() {
  using namespace kit::sound;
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

int LiveSoundCount() { return kit::sound::g_soundCount.load(std::memory_order_relaxed); }

}  // namespace kit

int LoadSoundHandle(const char* fileName, int bufferCount) {
  if (!fileName) return -1;
  std::vector<std::uint8_t> bytes;
  if (!kit::ReadWholeFile(fileName, bytes, kit::sound::kMaxFileBytes)) return -1;
  return kit::sound::LoadSoundFromMemory(bytes.data(), bytes.size(), bufferCount, fileName);
}

int PlaySoundHandle(int handle, int playType, int fromStart) {
  using namespace kit::sound;
  Sound* sound = FromHandle(handle);
  if (!sound) return -1;
  Voice& voice = sound->voices[sound->next];
  sound->next = (sound->next + 1) % sound->bufferCount;
  Wish(*sound, voice, (playType == KIT_PLAY_LOOP ? kLoop : kOnce) | (fromStart ? kFromStart : 0));
  return 0;
}

int StopSoundHandle(int handle) {
  using namespace kit::sound;
  Sound* sound = FromHandle(handle);
  if (!sound) return -1;
  for (int b = 0; b < sound->bufferCount; ++b) Wish(*sound, sound->voices[b], kStop);
  return 0;
}

void kit_testing::MixAudio(std::int16_t* out, int frames) {
  using namespace kit::sound;
  if (!out || frames <= 0) return;
  // Never two mixers at once: with a device open, its callback waits while the test pulls samples.
  if (g_device) SDL_LockAudioDevice(g_device);
  Mix(out, frames);
  if (g_device) SDL_UnlockAudioDevice(g_device);
}
