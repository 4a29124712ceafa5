// files.cpp - the kit's file layer: path resolution, whole-file reads and the text line reader.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "internal.h"
#include "kit.h"

namespace {

constexpr int kMaxOpenFiles = 16;
std::FILE* openFiles[kMaxOpenFiles] = {};  // handle h is slot h - 1

std::FILE* FileOf(int handle) { return handle >= 1 && handle <= kMaxOpenFiles ? openFiles[handle - 1] : nullptr; }

bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Opens a regular file for reading; anything else is logged and refused. The open does not wait
// (a FIFO would block until a writer came) and the file type is checked before a byte is read.
std::FILE* OpenRegular(const char* path, const char* what) {
  if (!path) return nullptr;
  const std::string resolved = kit::ResolvePath(path);
  const int fd = open(resolved.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    kit::Log("%s: cannot open %s: %s", what, resolved.c_str(), std::strerror(errno));
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    kit::Log("%s: %s is not a file", what, resolved.c_str());
    close(fd);
    return nullptr;
  }
  std::FILE* f = fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0 ? fdopen(fd, "rb") : nullptr;
  if (!f) {
    kit::Log("%s: cannot open %s: %s", what, resolved.c_str(), std::strerror(errno));
    close(fd);
  }
  return f;
}

}  // namespace

namespace kit {

std::string ResolvePath(const char* path) {
  std::string out = path ? path : "";
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

bool ReadWholeFile(const char* path, std::vector<std::uint8_t>& out, std::size_t maxBytes) {
  out.clear();
  std::FILE* f = OpenRegular(path, "ReadWholeFile");
  if (!f) return false;
  bool ok = true;
  std::uint8_t chunk[65536];
  for (;;) {
    const std::size_t n = std::fread(chunk, 1, sizeof chunk, f);
    if (n == 0) break;
    if (out.size() + n > maxBytes) {
      kit::Log("ReadWholeFile: %s is larger than %zu bytes", ResolvePath(path).c_str(), maxBytes);
      ok = false;
      break;
    }
    out.insert(out.end(), chunk, chunk + n);
  }
  if (ok && std::ferror(f)) {
    kit::Log("ReadWholeFile: cannot read %s: %s", ResolvePath(path).c_str(), std::strerror(errno));
    ok = false;
  }
  std::fclose(f);
  if (!ok) out.clear();
  return ok;
}

void FilesShutdown() {
  for (std::FILE*& f : openFiles) {
    if (f) std::fclose(f);
    f = nullptr;
  }
}

}  // namespace kit

int OpenReadFile(const char* path) {
  int slot = 0;
  while (slot < kMaxOpenFiles && openFiles[slot]) ++slot;
  if (slot == kMaxOpenFiles) {
    kit::Log("OpenReadFile: too many open files for %s", path ? path : "(null)");
    return 0;
  }
  std::FILE* f = OpenRegular(path, "OpenReadFile");
  if (!f) return 0;
  openFiles[slot] = f;
  return slot + 1;
}

int ReadFileLine(char* buffer, int size, int file) {
  std::FILE* f = FileOf(file);
  // A buffer of fewer than two bytes holds no byte of a line; nothing can be read into it.
  if (!f || !buffer || size < 2) return -1;
  const std::size_t taken = std::fread(buffer, 1, static_cast<std::size_t>(size - 1), f);
  if (taken == 0) return -1;
  auto* bytes = reinterpret_cast<unsigned char*>(buffer);
  std::size_t length = taken;    // bytes of the line
  std::size_t consumed = taken;  // bytes the next call starts after
  for (std::size_t i = 0; i < taken; ++i) {
    const unsigned char c = bytes[i];
    if (c == 0) {  // a NUL ends the line; the rest of what was taken is skipped
      length = i;
      break;
    }
    if (IsLeadByte(c)) {
      if (i + 1 == taken) {
        // The second byte was not taken: leave the lead byte for the next call, unless it is the
        // only byte, which must be handed out or the reader would never move on.
        if (i > 0) length = consumed = i;
        break;
      }
      if (bytes[i + 1] == 0) {  // no valid second byte: the NUL still ends the line
        length = i + 1;
        break;
      }
      ++i;
      continue;
    }
    if (c == '\r' && i + 1 < taken && bytes[i + 1] == '\n') {
      length = i;
      consumed = i + 2;
      break;
    }
  }
  bytes[length] = 0;
  if (consumed < taken) std::fseek(f, static_cast<long>(consumed) - static_cast<long>(taken), SEEK_CUR);
  return static_cast<int>(length);
}

int CloseReadFile(int file) {
  std::FILE* f = FileOf(file);
  if (f) {
    std::fclose(f);
    openFiles[file - 1] = nullptr;
  }
  return 0;
}
