// speed.h - the per-frame speed table, filled once at start-up from the measured refresh period.
#pragma once

constexpr int SPEED_CODES = 19;
constexpr int CALIBRATION_PRESENTS = 30;
constexpr double REFERENCE_PERIOD_MS = 16.67;  // one refresh at 60 Hz: a speed of code n is n pixels there

extern float speedTable[SPEED_CODES];  // entry n - 1: speed of code n, in pixels per frame

void CalibrateSpeeds();      // Times 30 presents of the front screen and fills speedTable.
void FillSpeedTable(float totalMs);  // Fills speedTable from the total of the 30 intervals (0 ms: the speeds of 60 Hz).
float SpeedOfCode(int code); // 1..19: entry code-1; negative: negated; 0: 0. Codes beyond +-19 are clamped to +-19.
bool IsHalfMode();           // 10 / speed of code 10 >= 1.5: a display slower than about 40 Hz.

// The rules under FillSpeedTable and SpeedOfCode, for any table: the asset generator flies the
// enemies by them too. CalibratedSpeed: the speed of code n (1..19) from the total of the 30 intervals.
inline float CalibratedSpeed(int n, float totalMs) {
  float average = totalMs / CALIBRATION_PRESENTS;
  // No present waited (the window was already closed): there is nothing to divide by, so take the
  // speeds of a 60 Hz display rather than infinities.
  if (average <= 0.0f) average = static_cast<float>(REFERENCE_PERIOD_MS);
  return static_cast<float>(static_cast<double>(n) / average * REFERENCE_PERIOD_MS);
}
inline float SpeedOfCodeIn(const float (&table)[SPEED_CODES], int code) {
  // Data files may hold codes outside the table; they move at the fastest speed of their sign.
  if (code > SPEED_CODES) code = SPEED_CODES;
  if (code < -SPEED_CODES) code = -SPEED_CODES;
  if (code > 0) return table[code - 1];
  if (code < 0) return -table[-code - 1];
  return 0.0f;
}
