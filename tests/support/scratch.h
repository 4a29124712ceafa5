// scratch.h - a fresh folder for one test's files, removed with everything in it afterwards.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

class ScratchDir {
 public:
  // A new folder under $TMPDIR (or /tmp) named shooter-TAG-XXXXXX. If none can be made the process
  // stops: a test must never go on writing to, or later removing, a folder it did not make.
  explicit ScratchDir(const std::string& tag = "test");
  ~ScratchDir();  // removes the folder it made; kept instead when keepOnFailure and the test failed
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  std::string Write(const std::string& name, const std::string& bytes) const;  // full path of the file
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
  std::string Missing() const { return File("missing"); }                    // a path with no file

  bool keepOnFailure = false;  // leave it to look at when the current test has failed

 private:
  std::filesystem::path path_;
};

// The checkout's asset folder, as an absolute path.
std::filesystem::path SourceMedia();

// A copy of the asset folder in dir/C_MEDIA, with the files of its picture and sound slots.
struct MediaCopy {
  std::vector<std::filesystem::path> pictures, sounds;
};
MediaCopy CopyMediaInto(const std::filesystem::path& dir);

}  // namespace test_support
