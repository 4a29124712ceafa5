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

std::FILE* logFile = nullptr;  // stderr when AppLog.txt cannot be the kit's own, or cannot be written
bool logLost = false;          // a write to AppLog.txt failed: the rest of this start's log goes to stderr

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

// A line did not reach AppLog.txt (a full disk, a file size limit): stderr says so once, with the
// line, and takes the rest of the log.
void LogLost(int error, const char* line) {
  std::fprintf(stderr, "shooter: AppLog.txt cannot be written (%s); the log goes to stderr\n%s\n",
               std::strerror(error ? error : EIO), line);
  logLost = true;
  if (logFile && logFile != stderr) std::fclose(logFile);
  if (logFile) logFile = stderr;
}

}  // namespace

namespace kit {

void OpenLog() {
  if (logFile && logFile != stderr) std::fclose(logFile);
  logLost = false;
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
  std::FILE* out = logFile ? logFile : logLost ? stderr : OpenLogFile(false);
  if (!out) out = stderr;
  std::va_list args;
  va_start(args, format);
  errno = 0;
  std::vfprintf(out, format, args);
  va_end(args);
  std::fputc('\n', out);
  if (out == stderr) {
    std::fflush(out);
  } else if (out == logFile) {
    if (std::fflush(out) != 0 || std::ferror(out)) LogLost(errno, lastLogLine);
  } else if (const bool failed = std::ferror(out) != 0; std::fclose(out) != 0 || failed) {
    LogLost(errno, lastLogLine);
  }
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
