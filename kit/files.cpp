// files.cpp - the kit's file layer: path resolution, whole-file reads and the text line reader.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "internal.h"
#include "kit.h"

namespace {

constexpr int kMaxOpenFiles = 16;
std::FILE* openFiles[kMaxOpenFiles] = {};  // handle h is slot h - 1

std::FILE* FileOf(int handle) { return handle >= 1 && handle <= kMaxOpenFiles ? openFiles[handle - 1] : nullptr; }

bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Opens a regular file for reading, or gives nullptr and why. The open does not wait (a FIFO would
// block until a writer came) and the file type is checked before a byte is read.
std::FILE* OpenRegular(const char* path, std::string& why) {
  const int fd = open(kit::ResolvePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = std::string("cannot open: ") + std::strerror(errno);
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "not a regular file";
    close(fd);
    return nullptr;
  }
  std::FILE* f = fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0 ? fdopen(fd, "rb") : nullptr;
  if (!f) {
    why = std::string("cannot open: ") + std::strerror(errno);
    close(fd);
  }
  return f;
}

// Takes from the share the bytes a buffer grows by; false, with why, when the budget has no room.
bool TakeForBuffer(kit::LoadBudgetShare* share, std::size_t from, std::size_t to, std::size_t fileBytes,
                   std::string& why) {
  if (!share || to <= from) return true;
  if (share->Take(std::int64_t(to - from))) return true;
  char budget[160];
  kit::DescribeLoadBudget(std::int64_t(to - from), budget, sizeof budget);
  why = "a file of " + std::to_string(fileBytes) + " bytes, refused unread: " + budget;
  return false;
}

bool ReadAll(const char* path, std::vector<std::uint8_t>& out, std::size_t maxBytes, std::string& why,
             kit::LoadBudgetShare* share) {
  out.clear();
  if (!path) {
    why = "no file name";
    return false;
  }
  std::FILE* f = OpenRegular(path, why);
  if (!f) return false;
  const std::string tooLarge = "larger than " + std::to_string(maxBytes) + " bytes";
  // Straight into one buffer of the size the file gives, one byte over to see its end: growing it
  // a piece at a time copied a music file several times over. A file that grows meanwhile is read on.
  struct stat st;
  std::size_t expected = 65536;
  if (fstat(fileno(f), &st) == 0 && st.st_size > 0) {
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
      why = tooLarge;
      std::fclose(f);
      return false;
    }
    expected = static_cast<std::size_t>(st.st_size);
  }
  bool ok = true;
  std::size_t got = 0;
  const std::size_t first = std::min(expected, maxBytes) + 1;
  if (!TakeForBuffer(share, 0, first, expected, why)) {
    std::fclose(f);
    return false;
  }
  out.resize(first);
  for (;;) {
    if (got == out.size()) {
      if (got > maxBytes) {
        why = tooLarge;
        ok = false;
        break;
      }
      const std::size_t grown = std::min(got * 2, maxBytes + 1);
      if (!TakeForBuffer(share, got, grown, got, why)) {
        ok = false;
        break;
      }
      out.resize(grown);
    }
    const std::size_t n = std::fread(out.data() + got, 1, out.size() - got, f);
    if (n == 0) break;
    got += n;
  }
  if (ok && std::ferror(f)) {
    why = std::string("cannot read: ") + std::strerror(errno);
    ok = false;
  }
  std::fclose(f);
  if (ok) {
    out.resize(got);
  } else {
    out.clear();
    out.shrink_to_fit();
    if (share) share->Release();
  }
  return ok;
}

}  // namespace

namespace kit {

std::string ResolvePath(const char* path) {
  std::string out = path ? path : "";
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

bool ReadWholeFile(const char* path, std::vector<std::uint8_t>& out, std::size_t maxBytes, std::string* why,
                   LoadBudgetShare* share) {
  std::string reason;
  if (ReadAll(path, out, maxBytes, reason, share)) return true;
  if (why)
    *why = reason;
  else
    kit::Log("Files: read %s: %s", path ? path : "(null)", reason.c_str());
  return false;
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
    kit::Log("Files: OpenReadFile %s: too many open files (%d)", path ? path : "(null)", kMaxOpenFiles);
    return 0;
  }
  if (!path) return 0;
  std::string why;
  std::FILE* f = OpenRegular(path, why);
  if (!f) {
    kit::Log("Files: OpenReadFile %s: %s", path, why.c_str());
    return 0;
  }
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
