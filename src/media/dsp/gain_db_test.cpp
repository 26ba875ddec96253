/*
 * Checks the decibel conversions against fixed points and against each other.
 */
#include "media/gain_db.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(GainDb, SilenceFloorAndExactPoints) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Zero, negative gains and NaN have no finite logarithm, so all must give the floor of -740.
  for (float gain : {0.0f, -0.0f, -1.0f, nan, -std::numeric_limits<float>::infinity()})
    EXPECT_EQ(dsp::GainToDb(gain), -740.0f) << gain;
  EXPECT_EQ(dsp::GainToDb(1.0f), 0.0f);
  EXPECT_EQ(dsp::DbToGain(0.0), 1.0);
  EXPECT_EQ(dsp::DbToGainF(0.0f), 1.0f);
}

TEST(GainDb, ConversionsAgree) {
  EXPECT_NEAR(dsp::DbToGainF(-6.0f), 0.501187f, 1e-6f);
  EXPECT_NEAR(dsp::DbToGain(-6.0), 0.5011872336, 1e-9);
  EXPECT_NEAR(dsp::DbToGain(20.0), 10.0, 1e-12);
  // Round trip: 20 * log10(10^(db / 20)) gives db back.
  for (float db : {-60.0f, -20.0f, -3.0f, 6.0f, 12.0f})
    EXPECT_NEAR(dsp::GainToDb(dsp::DbToGainF(db)), db, 1e-4f) << db;
}

}  // namespace
