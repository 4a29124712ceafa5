// log.cpp - AppLog.txt, the last error's text, and errors reported to the user.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "internal.h"
#include "kit.h"

namespace {

std::FILE* logFile = nullptr;  // stderr when AppLog.txt cannot be the kit's own

// AppLog.txt for writing, or nullptr when it cannot be the kit's own (and stderr says why).
std::FILE* OpenLogFile(bool truncate) {
  std::string why;
  int fd = kit::OpenOwnFile("AppLog.txt", O_WRONLY | (truncate ? 0 : O_APPEND), why);
  if (fd >= 0 && truncate && ftruncate(fd, 0) != 0) {
    why = std::strerror(errno);
    close(fd);
    fd = -1;
  }
  std::FILE* f = fd >= 0 ? fdopen(fd, truncate ? "w" : "a") : nullptr;
  if (fd >= 0 && !f) {
    why = std::strerror(errno);
    close(fd);
  }
  if (!f) std::fprintf(stderr, "shooter: AppLog.txt is not written (%s); the log goes to stderr\n", why.c_str());
  return f;
}

}  // namespace

namespace kit {

void OpenLog() {
  if (logFile && logFile != stderr) std::fclose(logFile);
  logFile = OpenLogFile(true);
  if (!logFile) logFile = stderr;
}

void CloseLog() {
  if (logFile && logFile != stderr) std::fclose(logFile);
  logFile = nullptr;
}

bool LogGoesToStderr() { return logFile == stderr; }

// What Log wrote last on this thread: right after a call that failed, the reason it failed.
thread_local char lastLogLine[512];

void Log(const char* format, ...) {
  std::va_list copy;
  va_start(copy, format);
  std::vsnprintf(lastLogLine, sizeof lastLogLine, format, copy);
  va_end(copy);
  // Outside the kit's life (a report after EndKit) the line is added to the last start's log.
  std::FILE* out = logFile ? logFile : OpenLogFile(false);
  if (!out) out = stderr;
  std::va_list args;
  va_start(args, format);
  std::vfprintf(out, format, args);
  va_end(args);
  std::fputc('\n', out);
  if (out == logFile || out == stderr)
    std::fflush(out);
  else
    std::fclose(out);
}

}  // namespace kit

const char* GetLastErrorText() { return kit::lastLogLine; }

int ReportError(const char* text) {
  if (!text) return 0;
  std::string utf8 = kit::SjisToUtf8(text);
  std::fprintf(stderr, "%s\n", utf8.c_str());
  if (!kit::LogGoesToStderr()) kit::Log("%s", utf8.c_str());
  return 0;
}
