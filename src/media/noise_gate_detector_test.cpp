/*
 * Tests the noise gate detector's parameter limits, its removal of DC and its hold count. The
 * expected numbers follow from the detector's own formulas, and the hold test inverts the filter
 * to choose what the envelope sees.
 */
#include "media/noise_gate_detector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(NoiseGateDetectorTest, ParameterChecks) {
  struct Case {
    NoiseGateDetector::Params params;
    bool accepted;
    // 0 ms is raised to 1 sample, 2000 ms at 48000 Hz is 96000, and 1e12 ms is capped at the
    // largest 32-bit value.
    uint32_t hold;
  } cases[] = {
      {{48000, -6.0, 0.0, 1, 1}, true, 1},   {{48000, -130.0, 2000.0, 1, 1}, true, 96000},
      {{48000, -5.9, 10, 1, 1}, false, 0},   {{48000, -130.1, 10, 1, 1}, false, 0},
      {{0, -50, 10, 1, 1}, false, 0},        {{48000, -50, -1, 1, 1}, false, 0},
      {{48000, -50, 10, 0, 1}, false, 0},    {{48000, -50, 10, 1, 0}, false, 0},
      {{48000, kNaN, 10, 1, 1}, false, 0},   {{48000, -50, kNaN, 1, 1}, false, 0},
      {{48000, -50, kInf, 1, 1}, false, 0},  {{48000, -50, 10, kInf, 1}, false, 0},
      {{48000, -50, 10, 1, kNaN}, false, 0}, {{8000, -50, 1e12, 1, 1}, true, 4294967295u},
  };
  for (const Case& c : cases) {
    NoiseGateDetector gate;
    const double threshold = gate.GetThreshold();
    EXPECT_EQ(gate.SetParams(c.params), c.accepted) << c.params.thresholdDb << " " << c.params.holdMs;
    if (c.accepted) {
      EXPECT_EQ(gate.GetHold(), c.hold);
      EXPECT_DOUBLE_EQ(gate.GetThreshold(), std::pow(10.0, c.params.thresholdDb / 20));
    } else {
      // A refused set must leave the default hold and threshold as they were.
      EXPECT_EQ(gate.GetHold(), 48000u);
      EXPECT_EQ(gate.GetThreshold(), threshold);
    }
  }
  EXPECT_NEAR(NoiseGateDetector().GetThreshold(), 0.0031623, 1e-7);
}

TEST(NoiseGateDetectorTest, DcAloneDoesNotHoldTheGateOpen) {
  NoiseGateDetector gate;
  ASSERT_TRUE(gate.SetParams({48000, -40, 10, 0.016927, 28.953}));
  gate.Reset();
  // The first step from 0 to 0.5 passes the filter whole and lifts the envelope to about 0.35, far
  // above the threshold of 0.01.
  EXPECT_TRUE(gate.Process(0.5));
  double peak = 0;
  int openFor = 0;
  for (int i = 0; i < 48000; ++i) {
    openFor += gate.Process(0.5) ? 1 : 0;
    peak = std::max(peak, gate.GetEnvelope());
  }
  EXPECT_GT(peak, 0.4);
  EXPECT_LT(gate.GetEnvelope(), 0.001);
  EXPECT_FALSE(gate.IsOpen());
  // The gate must close at some point within these 48000 samples, one second of constant input.
  EXPECT_LT(openFor, 48000);
}

TEST(NoiseGateDetectorTest, HoldCountsEverySampleBelowSinceOpening) {
  NoiseGateDetector gate;
  // Instant attack and release: the envelope follows the filtered input.
  ASSERT_TRUE(gate.SetParams({48000, -20, 3.0 / 48, 1e-9, 1e-9}));
  gate.Reset();
  // Inputs chosen so that the DC blocker's output is 1, 0, 1, 0, 0.
  const double pole = 1 - 31.41592653589793 / 48000;
  const double wanted[] = {1, 0, 1, 0, 0};
  // The counter goes 3, 2, 2, 1, 0: the loud third sample neither lowers nor refills it.
  const bool open[] = {true, true, true, true, false};  // the third sample below closes it
  double x = 0, y = 0;
  for (int i = 0; i < 5; ++i) {
    // Solves the filter equation for the input that yields the wanted output.
    x = x + wanted[i] - pole * y;
    y = wanted[i];
    EXPECT_EQ(gate.Process(x), open[i]) << i;
  }
  // A NaN sample must zero the envelope and not leave it NaN.
  EXPECT_FALSE(gate.Process(kNaN));
  EXPECT_EQ(gate.GetEnvelope(), 0.0);
  gate.Reset();
  EXPECT_FALSE(gate.IsOpen());
  EXPECT_EQ(gate.GetEnvelope(), 0.0);
}

}  // namespace
