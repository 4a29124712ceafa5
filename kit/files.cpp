// files.cpp - the kit's file layer: path resolution, whole-file reads and the text line reader.
#include "kit.h"
#include "internal.h"

namespace kit {
std::string ResolvePath(const char* path) { return path; }
bool ReadWholeFile(const char*, std::vector<std::uint8_t>&, std::size_t) { return false; }
}  // namespace kit

int OpenReadFile(const char*) { return 0; }
int ReadFileLine(char*, int, int) { return -1; }
int CloseReadFile(int) { return 0; }
