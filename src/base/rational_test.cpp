/*
 * Checks that fractions compare by value, not field by field, and how they convert and invert.
 */
#include "base/rational.h"

#include <gtest/gtest.h>

namespace {

TEST(RationalTest, CrossProductEqualityInverseAndDouble) {
  EXPECT_EQ((cmn::Rational{1, 2}), (cmn::Rational{2, 4}));
  EXPECT_NE((cmn::Rational{1, 2}), (cmn::Rational{2, 3}));
  // Products need 64 bits.
  EXPECT_EQ((cmn::Rational{0xFFFFFFFFu, 0xFFFFFFFEu}), (cmn::Rational{0xFFFFFFFFu, 0xFFFFFFFEu}));
  // The cross products, 0xFFFFFFFF * 0xFFFFFFFD and 0xFFFFFFFE squared, differ by exactly 1.
  EXPECT_NE((cmn::Rational{0xFFFFFFFFu, 0xFFFFFFFEu}), (cmn::Rational{0xFFFFFFFEu, 0xFFFFFFFDu}));
  // A zero denominator gives 0.0, not infinity.
  EXPECT_EQ(cmn::Rational({3, 0}).ToDouble(), 0.0);
  EXPECT_DOUBLE_EQ(cmn::Rational({1, 4}).ToDouble(), 0.25);
  const cmn::Rational inv = cmn::Rational{3, 7}.Inverse();
  EXPECT_EQ(inv.numerator, 7u);
  EXPECT_EQ(inv.denominator, 3u);
}

}  // namespace
