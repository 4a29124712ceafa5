// replay_runner.h - shooter-replay run from a test: how it ended, what it said, the trace it wrote,
// the log it left, its time and its peak memory (those two for a report, never for a verdict).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/trace.h"

namespace test_support {

struct ReplayRun {
  int status = -1;            // its exit code; -1 when it did not exit by itself
  bool hung = false;          // killed at the hang guard
  std::string errors;         // its stderr
  std::string log;            // the AppLog.txt it left in its folder
  std::vector<Frame> trace;   // the trace, when one was asked for
  double seconds = 0;
  double peakMb = 0;
};

// SHOOTER_REPLAY_TOOL with the arguments, run in dir (stdout to dir/replay-out.txt). With a trace
// file, --trace names it and the rows are read back.
ReplayRun RunReplay(const std::filesystem::path& dir, const std::vector<std::string>& arguments,
                    const std::filesystem::path& trace = {});

// The game in dir played for the given frames: fire starts a game, and again after each game over,
// so every frame counts as play (the title's wait alone would run out the runner's clock in a moment
// of real time). decoded: wait for the background decoding at the first present.
ReplayRun RunPlayReplay(const std::filesystem::path& dir, const char* frames, bool decoded);

}  // namespace test_support
