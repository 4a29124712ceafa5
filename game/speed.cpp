// speed.cpp - the speed table and its calibration.
#include "speed.h"

float speedTable[SPEED_CODES];

void CalibrateSpeeds() {}
float SpeedOfCode(int) { return 0.0f; }
bool IsHalfMode() { return false; }
