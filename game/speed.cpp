// speed.cpp - the speed table and its calibration from the display's refresh period.
#include "speed.h"

#include <cstdint>

#include "kit/kit.h"

float speedTable[SPEED_CODES];

namespace {
constexpr int CALIBRATION_PRESENTS = 30;
constexpr double REFERENCE_PERIOD_MS = 16.67;  // one refresh at 60 Hz: a speed of code n is n pixels there
}  // namespace

void FillSpeedTable(float totalMs) {
  float average = totalMs / CALIBRATION_PRESENTS;
  // No present waited (the window was already closed): there is nothing to divide by, so take the
  // speeds of a 60 Hz display rather than infinities.
  if (average <= 0.0f) average = static_cast<float>(REFERENCE_PERIOD_MS);
  for (int n = 1; n <= SPEED_CODES; ++n) {
    speedTable[n - 1] = static_cast<float>(static_cast<double>(n) / average * REFERENCE_PERIOD_MS);
  }
}

void CalibrateSpeeds() {
  // With the front screen as target each present only waits for the next vertical blank, so every
  // interval is one refresh period with none of the game's drawing in it.
  std::uint32_t t0 = GetMillisecondCount(0);
  float total = 0.0f;
  for (int i = 0; i < CALIBRATION_PRESENTS; ++i) {
    PresentScreen();
    std::uint32_t t = GetMillisecondCount(0);
    total = total + static_cast<float>(t - t0);  // modulo 2^32: a wrap of the counter is harmless
    t0 = t;
  }
  FillSpeedTable(total);
}

float SpeedOfCode(int code) {
  // Data files may hold codes outside the table; they move at the fastest speed of their sign.
  if (code > SPEED_CODES) code = SPEED_CODES;
  if (code < -SPEED_CODES) code = -SPEED_CODES;
  if (code > 0) return speedTable[code - 1];
  if (code < 0) return -speedTable[-code - 1];
  return 0.0f;
}

bool IsHalfMode() { return 10.0 / static_cast<double>(speedTable[9]) >= 1.5; }
