// clock.cpp - the kit's time: the millisecond counter, real or virtual, and the timer that paces
// presents on displays that do not wait.
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "internal.h"
#include "kit.h"

namespace {

struct ClockState {
  bool virtualClock = false;       // headless with a virtual clock: presents move it, nothing sleeps
  std::uint32_t virtualMs = 0;
  std::uint32_t virtualPhase = 0;  // presents since InitKit, modulo the refresh rate
  std::int64_t deadline = 0;       // of the next timer-paced present, CLOCK_MONOTONIC nanoseconds
};

ClockState clk;

}  // namespace

namespace kit {

void ClockStart(bool virtualClock, std::uint32_t startMs) {
  clk = ClockState{};
  clk.virtualClock = virtualClock;
  clk.virtualMs = startMs;
}

void ClockStop() { clk.virtualClock = false; }

void AdvanceVirtualClock(std::uint32_t ms) {
  clk.virtualMs += ms;
  TheHost().clockMoved(clk.virtualMs);
}

// The virtual clock steps by whole milliseconds that add up to exactly one second per hz presents
// (60 Hz: 17, 17, 16, ...).
void AdvanceVirtualFrame() {
  const std::uint32_t hz = static_cast<std::uint32_t>(std::max(1, RefreshRate()));
  const std::uint32_t k = clk.virtualPhase;
  const std::uint32_t step = ((k + 1) * 1000 + hz - 1) / hz - (k * 1000 + hz - 1) / hz;
  clk.virtualPhase = (k + 1) % hz;
  AdvanceVirtualClock(step);
}

void SetVirtualClock(std::uint32_t ms) { clk.virtualMs = ms; }
std::uint32_t VirtualClockNow() { return clk.virtualMs; }

std::int64_t MonotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void StartTimerPacing() { clk.deadline = MonotonicNs(); }

// Sleeps to an absolute deadline, so wake-up latency never adds up, then spins the last stretch
// that the sleep's timer slack could overshoot.
void WaitForFrameDeadline() {
  constexpr std::int64_t kSpinNs = 200000;
  const std::int64_t period = 1000000000 / std::max(1, RefreshRate());
  const std::int64_t now = MonotonicNs();
  clk.deadline = clk.deadline == 0 ? now + period : clk.deadline + period;
  if (now >= clk.deadline) {
    // Late (a long frame): start afresh rather than rush to catch up.
    if (now - clk.deadline > period) clk.deadline = now;
    return;
  }
  const std::int64_t wake = clk.deadline - kSpinNs;
  if (now < wake) {
    const timespec at{static_cast<time_t>(wake / 1000000000), static_cast<long>(wake % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
  }
  while (MonotonicNs() < clk.deadline) {
  }
}

}  // namespace kit

unsigned int GetMillisecondCount(int) { return kit::TheHost().millis(); }
