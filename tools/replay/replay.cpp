// replay.cpp - shooter-replay: the real game run headless from an input script.
//
//   shooter-replay --input SCRIPT [--seed N] [--hz R] [--frames N] [--trace FILE] [--shot FRAME:FILE.png]...
//                  [--decoded-by FRAME]
//
// --decoded-by FRAME: at the first present of frame FRAME of the loop or later (the start-up's
// presents count as frame 1), the runner waits until the background has decoded every sound as far
// as it goes; what the game does next no longer depends on how fast that thread ran.
//
// SCRIPT lines are "MS KEY KEY ...": from virtual millisecond MS on, exactly these keys are held
// ("-" for none). "close" closes the window at MS. "#" starts a comment.
//
// Exits with the game's own code, or 2 when the arguments or the script are refused, or the trace or
// a screenshot cannot be written (a frame the run never shows included).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "game/entity.h"
#include "game/scenes.h"
#include "game/stagemap.h"
#include "kit/kit.h"
#include "kit/testing.h"

namespace {

struct ScriptLine {
  std::uint32_t ms = 0;
  std::vector<int> keys;  // KIT_KEY_* codes
  int padBits = 0;
  bool close = false;
};

struct Shot {
  std::uint32_t frame;
  std::string file;
  bool written = false;  // the title's frame number stays while it waits: the first present is the shot
};

struct Args {
  std::string input;
  std::uint32_t seed = 1;
  int hz = 60;
  long long frames = -1;
  std::string trace;
  std::vector<Shot> shots;
  long long decodedBy = -1;
};

int Usage(const char* why) {
  std::fprintf(stderr,
               "shooter-replay: %s\n"
               "usage: shooter-replay --input SCRIPT [--seed N] [--hz R] [--frames N] [--trace FILE] "
               "[--shot FRAME:FILE.png]... [--decoded-by FRAME]\n",
               why);
  return 2;
}

bool ParseUnsigned(const std::string& text, unsigned long long max, unsigned long long& out) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtoull(text.c_str(), &end, 10);
  return errno == 0 && *end == 0 && out <= max;
}

bool ParseArgs(int argc, char** argv, Args& args, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (i + 1 >= argc) {
      error = flag + " needs a value";
      return false;
    }
    const std::string value = argv[++i];
    unsigned long long n = 0;
    if (flag == "--input") {
      args.input = value;
    } else if (flag == "--seed") {
      if (!ParseUnsigned(value, 0xFFFFFFFFull, n)) return error = "bad --seed " + value, false;
      args.seed = static_cast<std::uint32_t>(n);
    } else if (flag == "--hz") {
      if (!ParseUnsigned(value, 1000, n) || n == 0) return error = "bad --hz " + value, false;
      args.hz = static_cast<int>(n);
    } else if (flag == "--frames") {
      if (!ParseUnsigned(value, 0xFFFFFFFFull, n)) return error = "bad --frames " + value, false;
      args.frames = static_cast<long long>(n);
    } else if (flag == "--decoded-by") {
      if (!ParseUnsigned(value, 0xFFFFFFFFull, n)) return error = "bad --decoded-by " + value, false;
      args.decodedBy = static_cast<long long>(n);
    } else if (flag == "--trace") {
      args.trace = value;
    } else if (flag == "--shot") {
      const std::size_t colon = value.find(':');
      if (colon == std::string::npos || colon + 1 == value.size() ||
          !ParseUnsigned(value.substr(0, colon), 0xFFFFFFFFull, n))
        return error = "bad --shot " + value + " (FRAME:FILE.png)", false;
      args.shots.push_back({static_cast<std::uint32_t>(n), value.substr(colon + 1)});
    } else {
      error = "unknown option " + flag;
      return false;
    }
  }
  if (args.input.empty()) {
    error = "--input SCRIPT is required";
    return false;
  }
  return true;
}

// Far beyond any real script (hours of input); what is larger is not a script.
constexpr std::size_t kMaxScriptBytes = 16u << 20;

// The whole script, from a regular file only: a FIFO would block the runner and a device such as
// /dev/zero never ends.
bool LoadScript(const std::string& path, std::string& text, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read the script " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "the script " + path + " is not a regular file";
    close(fd);
    return false;
  }
  char chunk[65536];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot read the script " + path + ": " + std::strerror(errno);
      break;
    }
    if (n == 0) break;
    if (text.size() + static_cast<std::size_t>(n) > kMaxScriptBytes) {
      error = "the script " + path + " is larger than " + std::to_string(kMaxScriptBytes) + " bytes";
      break;
    }
    text.append(chunk, static_cast<std::size_t>(n));
  }
  close(fd);
  return error.empty();
}

// Reads the script; on a fault, error names its line.
bool ReadScript(const std::string& path, std::vector<ScriptLine>& lines, std::string& error) {
  std::string whole;
  if (!LoadScript(path, whole, error)) return false;
  std::istringstream in(whole);
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    const std::string where = path + ":" + std::to_string(number) + ": ";
    if (const std::size_t hash = text.find('#'); hash != std::string::npos) text.erase(hash);
    std::istringstream words(text);
    std::string word;
    if (!(words >> word)) continue;  // blank or comment only
    ScriptLine line;
    unsigned long long ms = 0;
    if (!ParseUnsigned(word, 0xFFFFFFFFull, ms)) {
      error = where + "expected a millisecond count, got \"" + word + "\"";
      return false;
    }
    line.ms = static_cast<std::uint32_t>(ms);
    if (!lines.empty() && line.ms < lines.back().ms) {
      error = where + "the milliseconds go backwards";
      return false;
    }
    bool none = false;
    int count = 0;
    while (words >> word) {
      ++count;
      if (word == "-") none = true;
      else if (word == "up") line.keys.push_back(KIT_KEY_UP);
      else if (word == "down") line.keys.push_back(KIT_KEY_DOWN);
      else if (word == "left") line.keys.push_back(KIT_KEY_LEFT);
      else if (word == "right") line.keys.push_back(KIT_KEY_RIGHT);
      else if (word == "space") line.keys.push_back(KIT_KEY_SPACE);
      else if (word == "escape") line.keys.push_back(KIT_KEY_ESCAPE);
      else if (word == "pad-up") line.padBits |= KIT_PAD_UP;
      else if (word == "pad-down") line.padBits |= KIT_PAD_DOWN;
      else if (word == "pad-left") line.padBits |= KIT_PAD_LEFT;
      else if (word == "pad-right") line.padBits |= KIT_PAD_RIGHT;
      else if (word == "pad-fire") line.padBits |= KIT_PAD_BUTTON10;
      else if (word == "close") line.close = true;
      else {
        error = where + "unknown key \"" + word + "\"";
        return false;
      }
    }
    if (count == 0) {
      error = where + "no keys (write - for none)";
      return false;
    }
    if (none && count > 1) {
      error = where + "\"-\" stands alone";
      return false;
    }
    lines.push_back(std::move(line));
  }
  return true;
}

// Writes a float so that it reads back as the same 32-bit value.
void PutFloat(std::string& out, float v) {
  char buf[32];
  if (std::isfinite(v))
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  else
    std::snprintf(buf, sizeof buf, "null");
  out += buf;
}

void PutJsonString(std::string& out, const std::string& s) {
  out += '"';
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

void PutTable(std::string& out, const char* name, const Entity* table, int count) {
  out += ",\"";
  out += name;
  out += "\":[";
  bool first = true;
  for (int i = 0; i < count; ++i) {
    if (table[i].life <= 0) continue;
    if (!first) out += ',';
    first = false;
    out += '[' + std::to_string(i) + ',';
    PutFloat(out, table[i].x);
    out += ',';
    PutFloat(out, table[i].y);
    out += ']';
  }
  out += ']';
}

// The sound calls since the previous present, as the JSON items of the next row's "sounds".
std::string soundCalls;

void RecordSound(const kit_testing::SoundCall& call) {
  if (!soundCalls.empty()) soundCalls += ',';
  soundCalls += call.play ? "[\"play\"," : "[\"stop\",";
  PutJsonString(soundCalls, call.file);
  // Any type but a loop plays once.
  if (call.play) soundCalls += call.playType == KIT_PLAY_LOOP ? ",\"loop\"" : ",\"once\"";
  soundCalls += ']';
}

std::string TraceLine() {
  std::string out = "{\"frame\":" + std::to_string(frameCounter);
  out += ",\"ms\":" + std::to_string(kit_testing::PeekMillisecondCount());
  out += ",\"scene\":" + std::to_string(currentScene);
  out += ",\"ship\":[";
  PutFloat(out, ship.x);
  out += ',';
  PutFloat(out, ship.y);
  out += "],\"scrollX\":" + std::to_string(scrollX);
  out += ",\"bossLife\":" + std::to_string(enemies[0].life);
  PutTable(out, "enemies", enemies, ENEMY_SLOTS);
  PutTable(out, "bullets", bullets, BULLET_SLOTS);
  PutTable(out, "shots", shots, SHOT_SLOTS);
  out += ",\"explosion\":" + std::to_string(explosion.life);
  out += ",\"hitFlash\":" + std::to_string(hitFlash.life);
  out += ",\"text\":";
  PutJsonString(out, kit_testing::OnScreenTextUtf8());
  out += ",\"sounds\":[" + soundCalls + "]}\n";
  soundCalls.clear();
  return out;
}

std::vector<ScriptLine> script;
std::size_t applied = 0;       // script lines whose time has come
std::uint32_t lastEventMs = 0;
bool closeAsked = false;

// A script that never ends the game would leave the title's wait polling for ever.
constexpr std::uint32_t kIdleLimitMs = 600000;

void ApplyScript(std::uint32_t now) {
  std::size_t next = applied;
  while (next < script.size() && script[next].ms <= now) {
    if (script[next].close) closeAsked = true;
    ++next;
  }
  if (next != applied) {
    applied = next;
    const ScriptLine& held = script[applied - 1];
    kit_testing::ReleaseAllInput();
    for (int key : held.keys) kit_testing::SetKeyDown(key, true);
    kit_testing::SetPadBits(held.padBits);
  }
  if (closeAsked) kit_testing::RequestClose();
  if (applied == script.size() && now - lastEventMs > kIdleLimitMs && !closeAsked) {
    std::fprintf(stderr, "shooter-replay: the script ended %u virtual ms ago; closing the window\n", kIdleLimitMs);
    closeAsked = true;
    kit_testing::RequestClose();
  }
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  std::string error;
  if (!ParseArgs(argc, argv, args, error)) return Usage(error.c_str());
  if (!ReadScript(args.input, script, error)) {
    std::fprintf(stderr, "shooter-replay: %s\n", error.c_str());
    return 2;
  }
  lastEventMs = script.empty() ? 0 : script.back().ms;

  std::FILE* trace = nullptr;
  if (!args.trace.empty()) {
    trace = std::fopen(args.trace.c_str(), "w");
    if (!trace) {
      std::fprintf(stderr, "shooter-replay: cannot write %s: %s\n", args.trace.c_str(), std::strerror(errno));
      return 2;
    }
  }

  kit_testing::Options options;
  options.virtualClock = true;
  options.hz = args.hz;
  options.seed = args.seed;
  kit_testing::Configure(options);
  kit_testing::SetClockHook(ApplyScript);
  if (trace) kit_testing::SetSoundHook(RecordSound);
  bool shotFailed = false;
  int traceError = 0;  // errno of the first failed write
  kit_testing::SetPresentHook([&] {
    if (args.decodedBy >= 0 && static_cast<long long>(frameCounter) + 1 >= args.decodedBy) {
      kit_testing::WaitForSoundDecoding();
      args.decodedBy = -1;
    }
    if (trace && std::fputs(TraceLine().c_str(), trace) == EOF && traceError == 0) traceError = errno ? errno : EIO;
    for (Shot& shot : args.shots) {
      if (shot.frame != frameCounter || shot.written) continue;
      shot.written = true;
      if (!kit_testing::WriteBackBufferPng(shot.file.c_str())) {
        std::fprintf(stderr, "shooter-replay: cannot write %s\n", shot.file.c_str());
        shotFailed = true;
      }
    }
    // The frame being shown is number frameCounter + 1 of the frame loop.
    if (args.frames >= 0 && static_cast<long long>(frameCounter) + 1 >= args.frames) kit_testing::RequestClose();
  });
  ApplyScript(options.startMs);
  if (args.frames == 0) kit_testing::RequestClose();

  const int result = WinMain(nullptr, nullptr, nullptr, 0);
  if (trace) {
    if (std::fflush(trace) != 0 && traceError == 0) traceError = errno ? errno : EIO;
    if (std::fclose(trace) != 0 && traceError == 0) traceError = errno ? errno : EIO;
    if (traceError != 0)
      std::fprintf(stderr, "shooter-replay: cannot write the trace %s: %s\n", args.trace.c_str(),
                   std::strerror(traceError));
  }
  for (const Shot& shot : args.shots) {
    if (shot.written) continue;
    std::fprintf(stderr, "shooter-replay: frame %u was never shown; %s not written\n", shot.frame, shot.file.c_str());
    shotFailed = true;
  }
  if (shotFailed) std::fprintf(stderr, "shooter-replay: some screenshots were not written\n");
  // A replay whose record is lost has not done its job, whatever the game returned.
  return traceError != 0 || shotFailed ? 2 : result;
}
