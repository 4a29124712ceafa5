// headless_kit.cpp - Configure, InitKit, EndKit and Reset in one place.
#include "tests/support/headless_kit.h"

#include "kit/kit.h"

namespace test_support {

HeadlessKit::HeadlessKit(const kit_testing::Options& options, Start start) {
  if (start == kNow) kit_testing::Reset();  // whatever an earlier test in this process left
  kit_testing::Configure(options);
  if (start == kNow) started_ = InitKit() == 0;
}

HeadlessKit::~HeadlessKit() {
  End();
  kit_testing::Reset();
}

void HeadlessKit::End() {
  if (started_) EndKit();
  started_ = false;
}

}  // namespace test_support
