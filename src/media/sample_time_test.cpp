/*
 * Checks count conversion between time bases, first through ConvertSampleCount with a table of
 * cases, then through the SampleTime and RationalTime methods built on it. The expected values pin
 * down the rounding direction for both signs, the exactness of large products, and what is left
 * behind when a conversion is refused or overflows. Several tests reuse one object, so a later
 * expectation may depend on the count an earlier step stored.
 */
#include "media/sample_time.h"

#include <gtest/gtest.h>

#include <cmath>

#include <limits>

namespace media {
namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

TEST(SampleTimeTest, ConvertSampleCount) {
  // The out column matters for failures too: 0 for a base with a zero term, kMax for an overflow,
  // including that of -kMax. Nearest takes ties away from zero, so 3 halves give 2 and -3 halves
  // give -2. In the kMax row from thirds to halves the product passes 64 bits, yet the quotient
  // fits.
  struct Case {
    int64_t value;
    cmn::Rational from, to;
    Rounding mode;
    bool ok;
    int64_t out;
  } cases[] = {
      {1, {1, 48000}, {1, 1000000}, Rounding::Up, true, 21},
      {-1, {1, 48000}, {1, 1000000}, Rounding::Up, true, -20},
      {441, {1, 44100}, {1, 48000}, Rounding::Down, true, 480},
      {1, {1, 48000}, {1, 44100}, Rounding::Down, true, 0},
      {-1, {1, 48000}, {1, 44100}, Rounding::Down, true, -1},
      {5, {1, 2}, {2, 4}, Rounding::Up, true, 5},
      {3, {1, 2}, {1, 1}, Rounding::Nearest, true, 2},
      {-3, {1, 2}, {1, 1}, Rounding::Nearest, true, -2},
      {3, {1, 2}, {1, 1}, Rounding::TowardZero, true, 1},
      {-3, {1, 2}, {1, 1}, Rounding::TowardZero, true, -1},
      {kMax, {1, 1}, {1, 1000000}, Rounding::Up, false, kMax},
      {-kMax, {1, 1}, {1, 2}, Rounding::Up, false, kMax},
      {kMax, {1, 3}, {1, 2}, Rounding::Down, true, 6148914691236517204},
      {7, {0, 1}, {1, 2}, Rounding::Up, false, 0},
      {7, {1, 1}, {1, 0}, Rounding::Up, false, 0},
      {0, {1, 7}, {1, 9}, Rounding::Up, true, 0},
      // Bases made of large terms: the product is exact.
      {4000000000, {4000000007, 4294967291}, {4294967279, 4000000009}, Rounding::Down, true, 3469446983},
  };
  for (const Case& c : cases) {
    // The odd starting value shows that out is written on each path, failures included.
    int64_t out = 123;
    EXPECT_EQ(ConvertSampleCount(c.value, c.from, c.to, out, c.mode), c.ok) << c.value;
    EXPECT_EQ(out, c.out) << c.value << " " << c.from.numerator << "/" << c.from.denominator;
  }
}

TEST(SampleTimeTest, SampleTimeOperations) {
  EXPECT_EQ(SampleTime(1, 48000).ToMicroseconds(), 21);
  EXPECT_EQ(SampleTime(-1, 48000).ToMicroseconds(), -20);
  // kMax seconds do not fit in microseconds, and the getter turns that failure into 0 instead of
  // the saturated value.
  EXPECT_EQ(SampleTime(kMax, 1).ToMicroseconds(), 0);
  // One sample at 48000 lasts about 0.02 ms, which rounds up to a whole millisecond.
  EXPECT_EQ(SampleTime(1, 48000).ToMilliseconds(), 1);
  EXPECT_EQ(SampleTime(480, 48000).ToMilliseconds(), 10);
  EXPECT_EQ(SampleTime(5, 0).ToMicroseconds(), 0);
  EXPECT_EQ(SampleTime(5, 0).ToMilliseconds(), 0);
  EXPECT_EQ(SampleTime(5, 0).ToSeconds(), 0.0);
  EXPECT_DOUBLE_EQ(SampleTime(24000, 48000).ToSeconds(), 0.5);
  EXPECT_EQ(SampleTime(10, 8000) + SampleCounter(5), SampleTime(15, 8000));

  SampleTime t(0, 48000);
  EXPECT_TRUE(t.SetSeconds(0.5));
  EXPECT_EQ(t.count, 24000);
  // 1e-6 * 48000 is 0.048 of a sample, which truncates to 0 and still counts as success.
  EXPECT_TRUE(t.SetSeconds(1e-6));
  EXPECT_EQ(t.count, 0);
  // A default SampleTime has a zero rate, so it can take neither seconds nor another time.
  SampleTime none;
  EXPECT_FALSE(none.SetSeconds(1.0));

  SampleTime target(0, 48000);
  EXPECT_TRUE(target.Assign(SampleTime(441, 44100)));
  EXPECT_EQ(target, SampleTime(480, 48000));
  EXPECT_TRUE(target.Assign(SampleTime(kMax - 1, 48000)));
  EXPECT_EQ(target.count, kMax - 1);
  // A marker value, to show that the overflowing Assign below leaves count alone.
  target.count = 7;
  EXPECT_FALSE(target.Assign(SampleTime(kMax, 1)));
  EXPECT_EQ(target.count, 7);
  EXPECT_FALSE(target.Assign(SampleTime(1, 0)));
  EXPECT_FALSE(none.Assign(SampleTime(1, 8000)));

  SampleTime fromRational(0, 1000);
  EXPECT_TRUE(fromRational.Assign(RationalTime(3, {1, 25})));
  EXPECT_EQ(fromRational.count, 120);
  EXPECT_FALSE(fromRational.Assign(RationalTime(3, {0, 25})));
}

TEST(SampleTimeTest, RationalTimeOperations) {
  // One frame lasts 33366.67 microseconds, rounded up.
  EXPECT_EQ(RationalTime(1, {1001, 30000}).ToMicroseconds(), 33367);
  EXPECT_EQ(RationalTime(1, {0, 30000}).ToMicroseconds(), 0);
  EXPECT_DOUBLE_EQ(RationalTime(50, {1, 25}).ToSeconds(), 2.0);
  EXPECT_EQ(RationalTime(50, {1, 0}).ToSeconds(), 0.0);

  RationalTime r(0, {1, 50});
  EXPECT_TRUE(r.Assign(RationalTime(3, {1, 25})));
  EXPECT_EQ(r.count, 6);
  // 9 * 2/4 is 4.5 seconds, or 225 units of 1/50.
  EXPECT_TRUE(r.Assign(RationalTime(9, {2, 4})));
  EXPECT_EQ(r.count, 225);
  EXPECT_TRUE(r.Assign(SampleTime(48000, 48000)));
  EXPECT_EQ(r.count, 50);
  EXPECT_FALSE(r.Assign(SampleTime(1, 0)));
  EXPECT_EQ(r.count, 50);
  RationalTime same(0, {2, 4});
  // 1/2 and 2/4 are the same base, so kMax is copied without overflow.
  EXPECT_TRUE(same.Assign(RationalTime(kMax, {1, 2})));
  EXPECT_EQ(same.count, kMax);

  EXPECT_TRUE(r.SetSeconds(0.5));
  EXPECT_EQ(r.count, 25);
  // Clear leaves a base that SetSeconds refuses.
  r.Clear();
  EXPECT_FALSE(r.SetSeconds(0.5));
}

// The media-file cases: rounding up to microseconds, down into a coarser base.
TEST(SampleTimeTest, RationalTimeMediaFileCases) {
  EXPECT_EQ(RationalTime(25, {1, 25}).ToMicroseconds(), 1000000);
  EXPECT_EQ(RationalTime(1, {1, 3}).ToMicroseconds(), 333334);

  RationalTime ms(0, {1, 1000});
  EXPECT_TRUE(ms.Assign(RationalTime(1, {1, 3})));
  EXPECT_EQ(ms.count, 333);
  // Down means toward minus infinity, so -333.33 becomes -334, not -333.
  EXPECT_TRUE(ms.Assign(RationalTime(-1, {1, 3})));
  EXPECT_EQ(ms.count, -334);
  EXPECT_EQ(ms.base, (cmn::Rational{1, 1000}));

  RationalTime frames(0, {1, 25});
  EXPECT_TRUE(frames.Assign(RationalTime(kMax, {2, 50})));  // equal fractions copy, even the largest count
  EXPECT_EQ(frames.count, kMax);
  EXPECT_TRUE(frames.Assign(SampleTime(48000, 48000)));
  EXPECT_EQ(frames.count, 25);
  EXPECT_FALSE(frames.Assign(RationalTime(kMax, {1, 1})));  // overflow: false, count unchanged
  EXPECT_EQ(frames.count, 25);
  EXPECT_FALSE(frames.Assign(RationalTime(1, {1, 0})));
  EXPECT_EQ(frames.count, 25);

  // 0.999 * 25 is 24.975, and SetSeconds truncates where rounding to nearest would give 25.
  EXPECT_TRUE(frames.SetSeconds(0.999));
  EXPECT_EQ(frames.count, 24);
  // The nonzero count shows that a refused SetSeconds does not reset it.
  RationalTime zero(5, {0, 25});
  EXPECT_FALSE(zero.SetSeconds(0.999));
  EXPECT_EQ(zero.count, 5);
  // Never converts out of range: a NaN is refused, a count past 64 bits saturates.
  EXPECT_FALSE(frames.SetSeconds(std::nan("")));
  EXPECT_TRUE(frames.SetSeconds(1e300));
  EXPECT_EQ(frames.count, kMax);
}

}  // namespace
}  // namespace media
