// sound.cpp - sound handles (WAV, MP3, Ogg Vorbis) and the mixer in SDL's audio callback.
#include "kit.h"
#include "internal.h"
#include "testing.h"

#include <cstring>

namespace kit {
void SoundInit() {}
void SoundShutdown() {}
int LiveSoundCount() { return 0; }
}  // namespace kit

int LoadSoundHandle(const char*, int) { return -1; }
int PlaySoundHandle(int, int, int) { return -1; }
int StopSoundHandle(int) { return -1; }

void kit_testing::MixAudio(std::int16_t* out, int frames) { std::memset(out, 0, sizeof(std::int16_t) * 2 * frames); }
