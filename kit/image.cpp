// image.cpp - image handles: loading (BMP, PNG, JPEG), splitting, deriving and drawing.
#include "kit.h"
#include "internal.h"

namespace kit {
void ImagesInit() {}
void ImagesShutdown() {}
int LiveImageCount() { return 0; }
}  // namespace kit

int LoadImageHandle(const char*) { return -1; }
int LoadSplitImageHandles(const char*, int total, int, int, int, int, int* handles) {
  for (int i = 0; i < total; ++i) handles[i] = -1;
  return -1;
}
int DeriveImageHandle(int, int, int, int, int) { return -1; }
int DrawImageAt(int, int, int, int) { return -1; }
