// fuzz_sound.cpp - the sound loader over any bytes: format detection, the cut-file checks, the
// decoders' memory callbacks and the conversion to the output format, then the handle and mixer.
// A refused file leaves nothing behind; an accepted one decodes to whole stereo frames and loads.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kit/internal.h"
#include "kit/kit.h"
#include "kit/sound_internal.h"

static void Check(bool holds) {
  if (!holds) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<std::int16_t> pcm;
  const char* error = kit::DecodeSound(data, size, pcm);
  if (error) {
    Check(pcm.empty());
  } else {
    Check(!pcm.empty() && pcm.size() % kit::kOutputChannels == 0);
    Check(static_cast<std::int64_t>(pcm.size() / kit::kOutputChannels) <= kit::kMaxFrames);
  }

  // The same bytes as a handle, and playing it is safe. Loading decodes only the first piece, so
  // a file damaged later still gives a handle (the sound ends where the damage is); but a file
  // the decoder takes whole always does.
  const int handle = kit::LoadSoundFromMemory(data, size, 3, "fuzz");
  if (error == nullptr) Check(handle > 0);
  if (handle > 0) {
    PlaySoundHandle(handle, KIT_PLAY_LOOP, 1);
    PlaySoundHandle(handle, KIT_PLAY_ONCE, 1);
    std::int16_t out[2 * 1500];
    kit::Mix(out, 1500);
    kit::WaitForDecoding();
    kit::Mix(out, 1500);
    StopSoundHandle(handle);
  }
  kit::SoundShutdown();
  Check(kit::LiveSoundCount() == 0);
  Check(kit::LoadBudgetInUse() == 0);  // every decoded chunk gave its share back
  return 0;
}
