// fuzz_line_reader.cpp - the kit's line reader over any bytes, with the buffer sizes the game uses:
// never a byte past the buffer, always a terminated line of the length it reports, always progress.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "input_file.h"
#include "kit/kit.h"

static void Check(bool holds) {
  if (!holds) std::abort();
}

// The map's count line, its narrowest and widest rows, and the pattern lines.
static const int SIZES[] = {3, 4, 10, 100, 315, 1023};
static constexpr int SIZE_COUNT = sizeof SIZES / sizeof SIZES[0];

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the order of buffer sizes; the rest is the file.
  unsigned pick = data[0];
  const char* path = WriteFuzzInput(data + 1, size - 1);
  const int file = OpenReadFile(path);
  Check(file != 0);

  // Each call consumes at least one byte, so the file must run out within this many calls.
  const std::size_t maxCalls = size + 1;
  std::size_t calls = 0;
  for (;;) {
    Check(calls++ <= maxCalls);
    const int bufferSize = SIZES[pick % SIZE_COUNT];
    pick = pick * 5 + 1;
    // Exactly the buffer's bytes on the heap, so that AddressSanitizer sees one byte too many.
    std::vector<char> buffer(static_cast<std::size_t>(bufferSize), '\x5a');
    const int length = ReadFileLine(buffer.data(), bufferSize, file);
    if (length == -1) {
      for (char c : buffer) Check(c == '\x5a');  // left as it was
      break;
    }
    Check(length >= 0 && length < bufferSize);
    Check(buffer[static_cast<std::size_t>(length)] == '\0');
    Check(std::strlen(buffer.data()) == static_cast<std::size_t>(length));
  }
  CloseReadFile(file);
  return 0;
}
