// speed_test.cpp - the speed table from a measured total, the codes, and the Half Mode threshold.
#include <gtest/gtest.h>

#include <cmath>

#include "game/speed.h"

namespace {

// Within half a unit of the sixth significant digit of the expected value.
void ExpectSixDigits(double expected, double actual, const char* what, float total) {
  // The unit is a power of ten five places below the leading digit; for 19.0038 the floor of log10
  // is 1, so the unit is 1e-4 and the allowed error is 5e-5.
  const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(expected))) - 5);
  EXPECT_LE(std::fabs(actual - expected), unit / 2) << what << " at total " << total << ": " << actual;
}

TEST(SpeedTable, WorkedValuesFromTheTotal) {
  struct Row {
    float total;
    double code1, code4, code10, code19, tenOverCode10;
    bool halfMode;
  };
  // Each row fits code n = n × 500.1 / total, e.g. 500.1 / 250 = 2.0004; Half Mode is off at 750
  // and on from 751.
  const Row rows[] = {
      {250, 2.0004, 8.0016, 20.004, 38.0076, 0.4999, false},
      {484, 1.03326, 4.13306, 10.3326, 19.632, 0.967806, false},
      {500, 1.0002, 4.0008, 10.002, 19.0038, 0.9998, false},
      {750, 0.6668, 2.6672, 6.668, 12.6692, 1.4997, false},
      {751, 0.665912, 2.66365, 6.65912, 12.6523, 1.5017, true},
      {1000, 0.5001, 2.0004, 5.001, 9.5019, 1.9996, true},
  };
  for (const Row& r : rows) {
    // Each pass refills the shared speedTable, so every row is checked against its own total only.
    FillSpeedTable(r.total);
    ExpectSixDigits(r.code1, speedTable[0], "code 1", r.total);
    ExpectSixDigits(r.code4, speedTable[3], "code 4", r.total);
    ExpectSixDigits(r.code10, speedTable[9], "code 10", r.total);
    ExpectSixDigits(r.code19, speedTable[18], "code 19", r.total);
    ExpectSixDigits(r.tenOverCode10, 10.0 / static_cast<double>(speedTable[9]), "10 / code 10", r.total);
    EXPECT_EQ(r.halfMode, IsHalfMode()) << "total " << r.total;
  }
}

TEST(SpeedTable, CodesSignsAndOutOfRange) {
  FillSpeedTable(500);
  EXPECT_EQ(SpeedOfCode(4), speedTable[3]);
  EXPECT_EQ(SpeedOfCode(-4), -speedTable[3]);
  EXPECT_EQ(SpeedOfCode(0), 0.0f);
  EXPECT_EQ(SpeedOfCode(19), speedTable[18]);
  // Codes past 19 clamp to code 19 and keep their sign.
  EXPECT_EQ(SpeedOfCode(25), speedTable[18]);
  EXPECT_EQ(SpeedOfCode(-100), -speedTable[18]);
}

TEST(SpeedTable, NoTimeMeasuredGivesTheSpeedsOf60Hz) {
  // A zero total must not divide by zero: each code n comes out as speed n.
  FillSpeedTable(0);
  for (int n = 1; n <= SPEED_CODES; ++n) {
    EXPECT_TRUE(std::isfinite(speedTable[n - 1]));
    EXPECT_NEAR(speedTable[n - 1], n, 1e-4) << "code " << n;
  }
  EXPECT_FALSE(IsHalfMode());
}

}  // namespace
