// soak.cpp - shooter-soak: one run of the real WinMain through GAMES games (default 1000), each lost
// at once to an enemy homing in from the right edge. Compares the resident memory and the kit's live
// handles after the first tenth of the games with those at the end; exits 1 when either grew.
//
//   shooter-soak [GAMES]      (run where C_MEDIA holds map.dat and zako01.pat)
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "game/scenes.h"
#include "kit/kit.h"
#include "kit/testing.h"

namespace {

long StatusKb(const char* field) {  // a "VmRSS:"-style line of /proc/self/status, in kB
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
  return -1;
}

struct Sample {
  int games;
  long rssKb, peakKb;
  int images, sounds;
};

Sample Take(int games) {
  return {games, StatusKb("VmRSS:"), StatusKb("VmHWM:"), kit_testing::LiveImageHandles(),
          kit_testing::LiveSoundHandles()};
}

void Print(const char* when, const Sample& s) {
  std::printf("%-6s after %4d games: VmRSS %6ld kB, VmHWM %6ld kB, live images %d, live sounds %d\n", when,
              s.games, s.rssKb, s.peakKb, s.images, s.sounds);
}

}  // namespace

int main(int argc, char** argv) {
  const int games = argc > 1 ? std::atoi(argv[1]) : 1000;
  if (games < 10) {
    std::fprintf(stderr, "usage: shooter-soak [GAMES >= 10]\n");
    return 2;
  }
  const int early = games / 10;

  kit_testing::Options options;
  options.virtualClock = true;
  options.hz = 60;
  kit_testing::Configure(options);

  // Space pressed for 20 ms, then released for 50, over and over while the title is up: the title's
  // wait sees a release, a press and a release whenever it starts.
  bool down = false;
  std::uint32_t changedAt = 0;
  kit_testing::SetClockHook([&](std::uint32_t ms) {
    if (currentScene != 1) {
      if (down) kit_testing::SetKeyDown(KIT_KEY_SPACE, false);
      down = false;
      return;
    }
    if (ms - changedAt >= (down ? 20u : 50u)) {
      down = !down;
      changedAt = ms;
      kit_testing::SetKeyDown(KIT_KEY_SPACE, down);
    }
  });

  int started = 0;
  int lastScene = 1;
  Sample first{}, last{};
  kit_testing::SetPresentHook([&] {
    if (currentScene == 2 && lastScene != 2) {
      ++started;
      if (started == early + 1) {
        // The music is still being decoded in the background for a while after the start: the
        // early sample is taken once it is whole, however fast that thread ran.
        kit_testing::WaitForSoundDecoding();
        first = Take(early);
      }
      if (started == games + 1) {
        last = Take(games);
        kit_testing::RequestClose();
      }
    }
    lastScene = currentScene;
  });

  const int result = WinMain(nullptr, nullptr, nullptr, 0);
  if (result != 0 || started <= games) {
    std::fprintf(stderr, "shooter-soak: WinMain returned %d after %d games\n", result, started);
    return 1;
  }
  Print("early", first);
  Print("end", last);
  bool ok = true;
  // A little slack for the allocator's own bookkeeping; a leak per game would be far above it.
  if (last.rssKb - first.rssKb > 1024 || last.peakKb - first.peakKb > 1024) {
    std::fprintf(stderr, "shooter-soak: memory grew by %ld kB resident, %ld kB peak\n", last.rssKb - first.rssKb,
                 last.peakKb - first.peakKb);
    ok = false;
  }
  if (last.images != first.images || last.sounds != first.sounds) {
    std::fprintf(stderr, "shooter-soak: live handles changed\n");
    ok = false;
  }
  std::printf("shooter-soak: %d games, %s\n", games, ok ? "no growth" : "GROWTH");
  return ok ? 0 : 1;
}
