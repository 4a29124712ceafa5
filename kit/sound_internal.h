// sound_internal.h - the sound module's own insides (sound.cpp, sound_decode.cpp), open to its tests,
// benchmark and fuzz target; no other kit module includes it: decoding from bytes, loading from
// memory and the mixer that SDL's audio callback runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "internal.h"

namespace kit {

constexpr int kOutputRate = 44100;
constexpr int kOutputChannels = 2;
constexpr std::size_t kMaxFileBytes = 64u << 20;                       // larger sound files are refused
constexpr std::int64_t kMaxFrames = std::int64_t{kOutputRate} * 600;  // ten minutes of output per sound
constexpr int kMaxSounds = 1024;
constexpr int kMaxBuffers = 32;
// Loading decodes at least this much, enough to show the file holds audio (one piece of MP3 or
// Ogg; a resampled WAV's first piece is up to a second); the rest of a longer sound is decoded in the
// background, far faster than it plays, so start-up does not wait for music tracks.
constexpr std::int64_t kLoadFrames = 8192;

enum class Format { Unknown, Wav, Mp3, Ogg };
Format DetectFormat(const std::uint8_t* data, std::size_t size);

// Where a decoder puts its output: interleaved stereo int16 frames at 44.1 kHz.
class PcmOut {
 public:
  virtual ~PcmOut() = default;
  virtual bool Append(const std::int16_t* samples, std::size_t frames) = 0;  // false: no room
  virtual const char* Refusal() const { return "out of memory"; }           // why Append had no room
};

// A decoder over a file's bytes, run a piece at a time.
class Decoder {
 public:
  virtual ~Decoder() = default;
  // Decodes the next piece into the output; false at the end or on an error (see error()).
  virtual bool Step() = 0;
  virtual const char* error() const = 0;
};

// What a decoder's own buffers and its converter's hold at most, taken from the load budget while it lives.
constexpr std::int64_t kDecoderWorkingBytes = std::int64_t{2} << 20;

// Opens a decoder for the bytes' format, or gives nullptr and a short reason in *error. held (the
// budget taken for the bytes) is given back when the decoder goes.
std::unique_ptr<Decoder> OpenDecoder(std::vector<std::uint8_t> bytes, PcmOut& out, const char** error,
                                     LoadBudgetShare held = {});

// Decodes a whole WAV, MP3 or Ogg Vorbis file into interleaved stereo int16 at 44.1 kHz.
// nullptr on success, else a short reason; out is then empty.
const char* DecodeSound(const std::uint8_t* data, std::size_t size, std::vector<std::int16_t>& out);

// LoadSoundHandle without the file layer: a new handle, or -1 (logged with name).
int LoadSoundFromMemory(std::vector<std::uint8_t> bytes, int bufferCount, const char* name, LoadBudgetShare held = {});
int LoadSoundFromMemory(const std::uint8_t* data, std::size_t size, int bufferCount, const char* name);

bool DeviceOpen();  // an audio device is playing the mixer's output

// Holds the background decoding back, or lets it go on (tests of a decoder that lags).
void PauseDecoding(bool paused);

// True once the background has decoded the sound to its end (or it never needed the background).
bool DecodedToTheEnd(int handle);

// The background's turn (counted from 1, a piece of one sound each) on which the sound's decoding
// ended; 0 while it goes on, or when loading decoded it whole.
std::int64_t FinishedOnTurn(int handle);

// Mixes the next frames of every playing buffer into out (stereo int16), as the audio callback does.
void Mix(std::int16_t* out, int frames);

}  // namespace kit
