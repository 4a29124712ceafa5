// input_file.cpp - the fuzz input file, one per process, under /dev/shm when there is one.
#include "input_file.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

static char path[256];

static void RemoveFuzzInput() { unlink(path); }

const char* WriteFuzzInput(const std::uint8_t* data, std::size_t size) {
  if (path[0] == '\0') {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::snprintf(path, sizeof path, "%s/shooter-fuzz-%d.dat", dir, static_cast<int>(getpid()));
    std::atexit(RemoveFuzzInput);
  }
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0) {
    std::perror(path);
    std::abort();
  }
  return path;
}
