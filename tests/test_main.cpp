// test_main.cpp - every suite runs headless (SDL's dummy drivers, no window on screen, no sound card),
// and every test in a scratch folder of its own as working directory, so that what it writes there
// (the kit's AppLog.txt above all) is its alone while other tests run in parallel.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "tests/support/scratch.h"

namespace {

class FolderPerTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    folder_ = std::make_unique<test_support::ScratchDir>("run");
    // The game and the kit's tests read C_MEDIA relative to the working directory.
    std::error_code error;
    std::filesystem::create_directory_symlink(test_support::SourceMedia(), folder_->Path() / "C_MEDIA", error);
    if (error || chdir(folder_->Path().c_str()) != 0) {
      std::perror("cannot enter the test's folder");
      std::abort();
    }
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    if (chdir(SHOOTER_SOURCE_DIR) != 0) std::perror("cannot go back to " SHOOTER_SOURCE_DIR);
    folder_.reset();
  }
  std::unique_ptr<test_support::ScratchDir> folder_;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new FolderPerTest);
  return RUN_ALL_TESTS();
}
