// replay_runner.cpp - the replay tool through the process helper.
#include "tests/support/replay_runner.h"

#include "tests/support/files.h"
#include "tests/support/process.h"

#include <string>

namespace test_support {

ReplayRun RunReplay(const std::filesystem::path& dir, const std::vector<std::string>& arguments,
                    const std::filesystem::path& trace) {
  Command command;
  // SHOOTER_REPLAY_TOOL is the tool's path, used as argv[0].
  command.argv = {SHOOTER_REPLAY_TOOL};
  command.argv.insert(command.argv.end(), arguments.begin(), arguments.end());
  // The trace path is passed as given; because the tool runs in dir, a relative path is resolved
  // there.
  if (!trace.empty()) command.argv.insert(command.argv.end(), {"--trace", trace.string()});
  command.dir = dir;
  command.out = dir / "replay-out.txt";
  command.err = dir / "replay-stderr.txt";
  const std::filesystem::path log = dir / "AppLog.txt";
  std::error_code ignored;
  // Removing any old log first means the text read back belongs to this run only; a missing file
  // is not an error.
  std::filesystem::remove(log, ignored);  // only this run's
  const Ended end = Run(command);
  ReplayRun run;
  run.status = end.status;
  run.hung = end.hung;
  run.seconds = end.seconds;
  run.peakMb = end.peakMb;
  run.errors = ReadFile(command.err);
  run.log = ReadFile(log);
  // A relative trace is read back from dir, where the tool wrote it.
  if (!trace.empty()) run.trace = ReadTrace(trace.is_absolute() ? trace : dir / trace);
  return run;
}

ReplayRun RunPlayReplay(const std::filesystem::path& dir, const char* frames, bool decoded) {
  std::string script = "0 -\n";
  // Presses space at 1100 ms and every 10000 ms after that, each followed 100 ms later by a - line
  // (1100, 1200, 11100, 11200 and so on), which makes 200 presses below 2000000 ms.
  for (int ms = 1100; ms < 2000000; ms += 10000) script += std::to_string(ms) + " space\n" + std::to_string(ms + 100) + " -\n";
  WriteFile(dir / "script.txt", script);
  std::vector<std::string> arguments = {"--input", "script.txt", "--frames", frames};
  if (decoded) arguments.insert(arguments.end(), {"--decoded-by", "1"});
  return RunReplay(dir, arguments);
}

}  // namespace test_support
