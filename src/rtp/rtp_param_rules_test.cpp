/*
 * Pins the device-type rules down in tables: length limits, allowed codecs, corrected packet
 * lengths, corrected queue delays and error texts. The table-driven tests print the failing input
 * with the message. Expected error masks are written as plain numbers, so changing the value of an
 * error bit breaks these tests.
 */
#include "rtp/rtp_param_rules.h"

#include <gtest/gtest.h>

namespace CorvaneCommon {
namespace {

using media::AudioCodecType;
using Types = std::vector<AudioCodecType>;

// A queue record with an extra field that must pass through unchanged.
struct QueueParams {
  uint32_t RecvDelayMax = 0;
  uint32_t RecvDelay = 0;
  int stretchType = 7;
};

TEST(RtpParamRulesTest, PacketLengthLimitsByDeviceType) {
  // Types 4, 8, 12 and 21 are the edges of the two panel ranges; 9 and 11 lie between them and 28
  // follows the last listed type, so these three must fall back to the 1 ms default.
  struct Case {
    uint32_t type, min, max, queue;
  } cases[] = {
      {3, 10, 20, 9999}, {22, 1, 20, 9999}, {27, 1, 1000, 9999},      {4, 2, 20, 200}, {8, 2, 20, 200},
      {12, 2, 20, 200},  {21, 2, 20, 200},  {1, 1, 1, 9999},          {2, 1, 1, 9999}, {23, 1, 1, 9999},
      {24, 1, 1, 9999},  {25, 1, 1, 9999},  {26, 1, 1, 9999},         {0, 1, 1, 9999}, {9, 1, 1, 9999},
      {11, 1, 1, 9999},  {28, 1, 1, 9999},  {0xFFFFFFFF, 1, 1, 9999},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetMinRtpPacketLengthMs(c.type), c.min) << c.type;
    EXPECT_EQ(GetMaxRtpPacketLengthMs(c.type), c.max) << c.type;
    EXPECT_EQ(GetMaxRtpQueueLengthMs(c.type), c.queue) << c.type;
  }
}

TEST(RtpParamRulesTest, AllowedCodecs) {
  const AudioCodecType P16 = media::PCM16Fixed, P24 = media::PCM24Fixed, P32 = media::PCM32Fixed,
                       F32 = media::PCM32Float, OP = media::OPUS, CP = media::CompressedPCM;
  // The lists are compared whole, so the order of the codecs counts too. Type 22 gains OPUS at
  // version 3 without the wider PCM types, and panel type 6 depends on its class: class 0 keeps it
  // at PCM16Fixed even at version 5.
  struct Case {
    uint32_t type, version, panelClass;
    Types expected;
  } cases[] = {
      {1, 4, 0, {P16, P24, P32, F32, CP}},
      {1, 1, 0, {P16}},
      {22, 3, 0, {P16, OP}},
      {22, 5, 0, {P16, OP}},
      {3, 5, 0, {P16, P24, P32, F32, OP}},
      {3, 2, 0, {P16, P24, P32, F32}},
      {6, 5, 1, {P16, P24, P32, F32, OP, CP}},
      {6, 5, 0, {P16}},
      {6, 1, 0, {P16}},
      {13, 5, 2, {P16, P24, P32, F32}},
      {25, 5, 1, {P16}},
      {26, 5, 0, {P16}},
      {24, 4, 0, {P16, P24, P32, F32, OP, CP}},
      {27, 3, 0, {P16, P24, P32, F32, OP}},
      {9, 5, 0, {P16, P24, P32, F32}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetAllowedRtpAudioCodecTypes(c.type, c.version, c.panelClass), c.expected)
        << c.type << " v" << c.version << " class " << c.panelClass;
}

TEST(RtpParamRulesTest, PacketLengthCorrection) {
  struct Case {
    uint32_t length, type;
    // Empty means the length is accepted and no correction comes back.
    std::optional<uint32_t> corrected;
    uint32_t errors;
  } cases[] = {
      {5, 3, 10, 0x10}, {25, 3, 20, 0x20}, {10, 3, {}, 0},         {20, 3, {}, 0},
      {0, 22, 1, 0x10}, {1000, 27, {}, 0}, {1001, 27, 1000, 0x20}, {2, 1, 1, 0x20},
  };
  for (const Case& c : cases) {
    const auto result = ValidateRtpPacketLength(c.length, c.type);
    ASSERT_EQ(result.has_value(), c.corrected.has_value()) << c.length << " " << c.type;
    if (!result) continue;
    EXPECT_EQ(result->lengthMs, *c.corrected);
    EXPECT_EQ(result->errors, c.errors);
  }
  // 5 ms is below the 10 ms minimum of type 3, so there is a result to dereference.
  EXPECT_EQ(RtpParamsErrorsToString(ValidateRtpPacketLength(5, 3)->errors),
            L"Rtp packet length is less than minimal");
}

TEST(RtpParamRulesTest, QueueCorrection) {
  // A replaced delay is 5 packet lengths and a replaced maximum is 10, the latter cut to the queue
  // limit of the type. With 300/400, 2 ms and type 4, the maximum is first cut to 200 (0x4); that
  // is below 300 (0x2), so the pair becomes 10 and 20 and the mask 0x6. With 1/300 the maximum is
  // just cut to 200 while the delay becomes 10, mask 0x5.
  struct Case {
    uint32_t delay, delayMax, length, type;
    bool corrected;
    uint32_t newDelay, newMax, errors;
  } cases[] = {
      {30, 15, 20, 3, true, 100, 200, 0x2},  {1, 300, 2, 4, true, 10, 200, 0x5},
      {300, 400, 2, 4, true, 10, 20, 0x6},   {50, 100, 20, 3, false, 50, 100, 0},
      {5, 9, 20, 3, true, 100, 200, 0x1},    {10, 5, 50, 4, true, 250, 200, 0x3},
      {20, 200, 2, 4, false, 20, 200, 0},
      // Capped, the maximum ends below a delay that was not corrected: corrected as one below it.
      {2147483647, 2147483647, 10, 3, true, 50, 100, 0x6}, {10000, 10000, 20, 3, true, 100, 200, 0x6},
      {9999, 20000, 10, 3, true, 9999, 9999, 0x4},
  };
  for (const Case& c : cases) {
    // The maximum goes first because QueueParams declares RecvDelayMax before RecvDelay. 42
    // differs from the default of 7, so a result built from a fresh record would be noticed.
    const QueueParams in{c.delayMax, c.delay, 42};
    const auto result = ValidateRtpQueueParams(in, c.length, c.type);
    ASSERT_EQ(result.has_value(), c.corrected) << c.delay << "/" << c.delayMax;
    if (!result) continue;
    SCOPED_TRACE(testing::Message() << c.delay << "/" << c.delayMax);
    EXPECT_EQ(result->params.RecvDelay, c.newDelay);
    EXPECT_EQ(result->params.RecvDelayMax, c.newMax);
    EXPECT_EQ(result->params.stretchType, 42);
    EXPECT_EQ(result->errors, c.errors);
  }
}

TEST(RtpParamRulesTest, ErrorTexts) {
  EXPECT_EQ(RtpParamsErrorsToString(0), L"");
  EXPECT_EQ(RtpParamsErrorsToString(0x2), L"Max receive delay is less than receive delay");
  EXPECT_EQ(RtpParamsErrorsToString(0x5),
            L"Receive delay is less than rtp packet length; Max receive delay is more than rtp queue length");
  // 0x31 is 0x01, 0x10 and 0x20 together, and the texts come in that order.
  EXPECT_EQ(RtpParamsErrorsToString(0x31),
            L"Receive delay is less than rtp packet length; Rtp packet length is less than minimal; "
            L"Rtp packet length is more than maximal");
  EXPECT_EQ(RtpParamsErrorsToString(0x8 | 0x40), L"");
  EXPECT_TRUE(RtpParamsErrorsEmpty(0));
  // 0x40 has no text, yet the mask counts as not empty: the check is on the bits, not on the
  // wording.
  EXPECT_FALSE(RtpParamsErrorsEmpty(0x40));
}

}  // namespace
}  // namespace CorvaneCommon
