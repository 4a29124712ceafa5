// sound_internal.h - the sound module's inner parts, open to its tests, benchmark and fuzz harness:
// decoding from bytes, loading from memory and the mixer that SDL's audio callback runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kit::sound {

constexpr int kOutputRate = 44100;
constexpr int kOutputChannels = 2;
constexpr std::size_t kMaxFileBytes = 64u << 20;                       // larger sound files are refused
constexpr std::int64_t kMaxFrames = std::int64_t{kOutputRate} * 600;  // ten minutes of output per sound
constexpr int kMaxSounds = 1024;
constexpr int kMaxBuffers = 32;

enum class Format { Unknown, Wav, Mp3, Ogg };
Format DetectFormat(const std::uint8_t* data, std::size_t size);

// Decodes a whole WAV, MP3 or Ogg Vorbis file into interleaved stereo int16 at 44.1 kHz.
// nullptr on success, else a short reason; out is then empty.
const char* DecodeSound(const std::uint8_t* data, std::size_t size, std::vector<std::int16_t>& out);

// LoadSoundHandle without the file layer: a new handle, or -1 (logged with name).
int LoadSoundFromMemory(const std::uint8_t* data, std::size_t size, int bufferCount, const char* name);

// Mixes the next frames of every playing buffer into out (stereo int16), as the audio callback does.
void Mix(std::int16_t* out, int frames);

}  // namespace kit::sound
