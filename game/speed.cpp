// speed.cpp - the speed table and its calibration from the display's refresh period.
#include "speed.h"

#include <cstdint>

#include "kit/kit.h"

float speedTable[SPEED_CODES];

void FillSpeedTable(float totalMs) {
  for (int n = 1; n <= SPEED_CODES; ++n) speedTable[n - 1] = CalibratedSpeed(n, totalMs);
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

float SpeedOfCode(int code) { return SpeedOfCodeIn(speedTable, code); }

bool IsHalfMode() { return 10.0 / static_cast<double>(speedTable[9]) >= 1.5; }
