// process.h - starting a program from a test: its folder, environment and output files, and how it
// ended. Waiting has a hang guard only, far above any real run; no verdict depends on time.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace test_support {

struct Command {
  std::vector<std::string> argv;         // argv[0] is the program's path
  std::filesystem::path dir;             // working directory; empty: the test's own
  std::vector<std::string> env;          // "NAME=value" set, "-NAME" removed, over the test's own
  std::filesystem::path out = "/dev/null";  // where stdout and stderr go
  std::filesystem::path err = "/dev/null";  // the same path as out: both in one file
};

struct Ended {
  int status = -1;      // the exit code; -1 when it did not exit by itself (killed, never started)
  int signal = 0;       // the signal that ended it, if one did
  bool hung = false;    // still running at the hang guard, and killed
  double seconds = 0;   // wall time from start to end, for a report (never for a verdict)
  double peakMb = 0;    // the child's peak resident memory
};

// A running child. Destroying one that still runs kills it.
class Process {
 public:
  explicit Process(const Command& command);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool Started() const { return pid_ > 0; }
  bool Running();  // not yet ended (reaps it when it has)
  // Waits for the end; kills it and says hung when it outlives the hang guard.
  Ended Wait(double hangGuardSeconds = kHangGuardSeconds);
  void Signal(int signal);

  static constexpr double kHangGuardSeconds = 300;

 private:
  pid_t pid_ = -1;
  double startedAt_ = 0;
  bool ended_ = false;
  Ended result_;
};

// A fork of this process that runs setUp, tells whether it worked, and stays, holding what setUp
// took (a lock, a socket), until Finish: another instance of the game, or another user.
class ForkedChild {
 public:
  ForkedChild() = default;
  ~ForkedChild() { Finish(); }
  ForkedChild(const ForkedChild&) = delete;
  ForkedChild& operator=(const ForkedChild&) = delete;

  void Start(const std::function<bool()>& setUp);  // fails the test when the child could not set up
  void Finish();  // lets the child end and waits for it; what it held goes with it

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
};

// Starts the command and waits for its end.
Ended Run(const Command& command);

// Waits until check() holds, checking again and again while still is true; false when the hang
// guard ran out first. A bound only: what the test then asserts is decided by the state it sees.
bool PollUntil(const std::function<bool()>& check, const std::function<bool()>& still = {},
               double hangGuardSeconds = Process::kHangGuardSeconds);

}  // namespace test_support
