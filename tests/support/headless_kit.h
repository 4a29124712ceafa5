// headless_kit.h - the kit started headless for one scope (virtual clock, scripted input, no window
// or sound card), and back to a normal start when the scope ends.
#pragma once

#include "kit/testing.h"

namespace test_support {

class HeadlessKit {
 public:
  enum Start { kNow, kByTheGame };
  // kNow: from a normal state, configures the headless start with the options and runs InitKit
  // (see Started). kByTheGame: configures it and leaves the start and the end to the game's
  // WinMain; the hooks already set stay.
  explicit HeadlessKit(const kit_testing::Options& options = {}, Start start = kNow);
  ~HeadlessKit();  // EndKit if this started the kit and it still runs, then kit_testing::Reset
  HeadlessKit(const HeadlessKit&) = delete;
  HeadlessKit& operator=(const HeadlessKit&) = delete;

  bool Started() const { return started_; }  // InitKit returned 0
  void End();  // EndKit now, for a test of what the end leaves behind

 private:
  bool started_ = false;
};

}  // namespace test_support
