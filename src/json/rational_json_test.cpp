/*
 * Checks the ratio conversion both ways: a round trip, the refusal of other shapes, and the
 * exception for an element too large for 32 bits.
 */
#include "json/rational_json.h"

#include <gtest/gtest.h>

#include "json/parsing_builder.h"
#include "json/value.h"

namespace {

TEST(RationalJson, WritesTwoUnsignedIntegersAndReadsThemBack) {
  JSON::Value v;
  v[L"stale"] = 1;  // the value is cleared first
  cmn::RationalToJson({30000, 1001}, v);
  EXPECT_EQ(v.ToString(), L"[30000,1001]");
  cmn::Rational r;
  ASSERT_TRUE(cmn::RationalFromJson(r, v));
  EXPECT_EQ(r.numerator, 30000u);
  EXPECT_EQ(r.denominator, 1001u);
}

TEST(RationalJson, RefusesOtherShapesAndKeepsTheRatio) {
  // Each text is valid JSON, so the refusal comes from the checks on type, element count and
  // element type.
  for (const wchar_t* text : {L"[1]", L"[1,2,3]", L"[1,\"2\"]", L"[1.5,2]", L"{\"a\":1}", L"7"}) {
    JSON::Value v;
    ASSERT_TRUE(JSON::ParseText(text, v)) << text;
    cmn::Rational r{5, 7};
    EXPECT_FALSE(cmn::RationalFromJson(r, v)) << text;
    EXPECT_EQ(r.numerator, 5u);
    EXPECT_EQ(r.denominator, 7u);
  }
}

TEST(RationalJson, ElementAboveThirtyTwoBitsThrows) {
  JSON::Value v;
  // 4294967296 is 2^32, one more than uint32_t holds, but still an Integer, so it passes the type
  // check and fails in GetUInt32.
  ASSERT_TRUE(JSON::ParseText(L"[4294967296,1]", v));
  cmn::Rational r{5, 7};
  EXPECT_THROW(cmn::RationalFromJson(r, v), JSON::Exception);
  EXPECT_EQ(r.numerator, 5u);
}

}  // namespace
