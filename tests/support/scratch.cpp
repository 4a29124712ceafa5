// scratch.cpp - scratch folders made by mkdtemp and removed only by the object that made them.
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/files.h"

namespace test_support {

ScratchDir::ScratchDir(const std::string& tag) {
  const char* tmp = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp.
  const std::string root = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  std::string pattern = root + "/shooter-" + tag + "-XXXXXX";
  // mkdtemp rewrites the XXXXXX in place, so it needs a writable, null-terminated copy of the
  // pattern.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    std::perror(("mkdtemp " + pattern).c_str());
    std::abort();
  }
  path_ = buffer.data();
}

ScratchDir::~ScratchDir() {
  // HasFailure looks at the test that is running now, so a failure in it keeps the folder when
  // keepOnFailure is set.
  if (keepOnFailure && ::testing::Test::HasFailure()) {
    std::fprintf(stderr, "kept for a look: %s\n", path_.c_str());
    return;
  }
  std::error_code ignored;  // symbolic links inside are removed, never followed
  // The error_code form never throws, so a folder that cannot be removed does not end the run from
  // inside a destructor.
  std::filesystem::remove_all(path_, ignored);
}

// Joins name to the folder path and returns the file's full path for the code under test.
std::string ScratchDir::Write(const std::string& name, const std::string& bytes) const {
  const std::string full = File(name);
  WriteFile(full, bytes);
  return full;
}

std::string ScratchDir::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
  // Passes the same bytes through the string overload.
  return Write(name, std::string(bytes.begin(), bytes.end()));
}

// SHOOTER_SOURCE_DIR gives the root of the checkout.
std::filesystem::path SourceMedia() { return std::filesystem::path(SHOOTER_SOURCE_DIR) / "C_MEDIA"; }

MediaCopy CopyMediaInto(const std::filesystem::path& dir) {
  std::filesystem::copy(SourceMedia(), dir / "C_MEDIA");
  MediaCopy media;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "C_MEDIA")) {
    const std::string ext = entry.path().extension().string();
    // Extensions are matched exactly, case included, so .BMP or .JPG files are not listed; the
    // order is that of the directory iterator, which is unspecified.
    if (ext == ".bmp" || ext == ".jpg") media.pictures.push_back(entry.path());
    if (ext == ".wav" || ext == ".mp3") media.sounds.push_back(entry.path());
  }
  return media;
}

}  // namespace test_support
