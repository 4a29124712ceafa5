// speed.h - the per-frame speed table, filled once at start-up from the measured refresh period.
#pragma once

constexpr int SPEED_CODES = 19;

extern float speedTable[SPEED_CODES];  // entry n - 1: speed of code n, in pixels per frame

void CalibrateSpeeds();      // Times 30 presents of the front screen and fills speedTable.
void FillSpeedTable(float totalMs);  // Fills speedTable from the total of the 30 intervals (0 ms: the speeds of 60 Hz).
float SpeedOfCode(int code); // 1..19: entry code-1; negative: negated; 0: 0. Codes beyond +-19 are clamped to +-19.
bool IsHalfMode();           // 10 / speed of code 10 >= 1.5: a display slower than about 40 Hz.
