/*
 * Checks how the Opus settings are written to JSON and read back, which values count as valid for
 * a channel count, and how cloning, comparison and text output behave. Most tests feed JSON text
 * to FromJson and then look at fields or ask IsValidForChannels. A missing or unusable value does
 * not fail the read: it shows up as a default, or as a stored number that the validity check
 * refuses.
 */
#include "media/opus_parameters.h"

#include <gtest/gtest.h>

#include "media/audio_format.h"
#include "testing/json_text.h"

namespace media {
namespace {

using media_test::Json;
using media_test::Text;

TEST(OpusParametersTest, DefaultsSerialiseToTheFullKeySet) {
  JSON::Value json;
  OpusAudioCodecParameters().ToJson(json);
  EXPECT_EQ(Text(json),
            L"{\"Application\":\"Voip\",\"Bandwidth\":\"Full\",\"Bitrate\":\"Auto\",\"Complexity\":9,"
            L"\"DTX\":false,\"FEC\":false,\"FrameSize\":\"10\",\"MaxEncodedLength\":1472,"
            L"\"Multistream\":{\"ChannelMapping\":[],\"CoupledStreams\":0,\"Streams\":0},"
            L"\"PacketsLossPercents\":0,\"VBR\":true,\"VbrConstraint\":false}");
}

// The constructor gives DTX off, VBR on and a 10 ms frame, while a read without those keys gives
// DTX on, VBR off and OpusFrameDefault. The values set first prove that missing keys reset the
// fields instead of keeping them.
TEST(OpusParametersTest, ReaderDefaultsDifferFromTheConstructor) {
  OpusAudioCodecParameters p;
  p.MaxEncodedLength = 100;
  p.Complexity = 2;
  ASSERT_TRUE(p.FromJson(Json(L"{\"Multistream\":{}}")));
  EXPECT_EQ(p.FrameSize, OpusFrameDefault);
  EXPECT_TRUE(p.DTX);
  EXPECT_FALSE(p.VBR);
  EXPECT_EQ(p.Complexity, 9);
  EXPECT_EQ(p.MaxEncodedLength, 1472u);
  EXPECT_EQ(p.Application, OpusAppVoip);
  EXPECT_EQ(p.Bandwidth, OpusBandFull);
  EXPECT_EQ(p.Bitrate, kOpusBitrateAuto);

  OpusAudioCodecParameters original;
  JSON::Value json;
  original.ToJson(json);
  OpusAudioCodecParameters back;
  // Not the default, so the comparison below holds only if the reader replaces it.
  back.Complexity = 1;
  ASSERT_TRUE(back.FromJson(json));
  EXPECT_TRUE(back.IsEqual(original));
}

// A missing "Multistream" or an unreadable "Bitrate" takes the codec's default; the rest is read.
TEST(OpusParametersTest, MissingOrUnreadableKeysTakeTheDefaults) {
  struct Case {
    const wchar_t* json;
    int32_t complexity, bitrate;
    uint32_t streams;
  } cases[] = {
      {L"{}", 9, kOpusBitrateAuto, 0},
      {L"{\"Complexity\":3}", 3, kOpusBitrateAuto, 0},
      {L"{\"Complexity\":3,\"Bitrate\":\"64000\"}", 3, 64000, 0},
      {L"{\"Bitrate\":\"fast\",\"Multistream\":{\"Streams\":2}}", 9, kOpusBitrateAuto, 2},
      {L"{\"Bitrate\":\"\",\"Complexity\":4}", 4, kOpusBitrateAuto, 0},
      {L"{\"Bitrate\":\"99999999999\",\"Multistream\":7}", 9, kOpusBitrateAuto, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.json, c.json + wcslen(c.json)));
    OpusAudioCodecParameters p;
    // With 5 in place beforehand, an expected 0 can only come from the reader.
    p.Streams = 5;
    ASSERT_TRUE(p.FromJson(Json(c.json)));
    EXPECT_EQ(p.Complexity, c.complexity);
    EXPECT_EQ(p.Bitrate, c.bitrate);
    EXPECT_EQ(p.Streams, c.streams);
    EXPECT_TRUE(p.ChannelMapping.empty());
    EXPECT_EQ(p.FrameSize, OpusFrameDefault);
  }
}

// Quoted text is read as its leading number: "12abc" gives 12 and " -7" gives -7, while the bare
// number 64000 is not text and falls back to Auto. Valid are Auto and 6000 to 510000, both ends
// included; Max is read as -1 but refused.
TEST(OpusParametersTest, BitrateTextsAndValidity) {
  struct Case {
    const wchar_t* bitrate;
    int32_t value;
    bool valid;
  } cases[] = {
      {L"\"Max\"", -1, false},        {L"\"Auto\"", -1000, true}, {L"\"64000\"", 64000, true},
      {L"\"12abc\"", 12, false},      {L"\" -7\"", -7, false},    {L"64000", -1000, true},
      {L"\"6000\"", 6000, true},      {L"\"5999\"", 5999, false}, {L"\"510000\"", 510000, true},
      {L"\"510001\"", 510001, false},
  };
  for (const Case& c : cases) {
    OpusAudioCodecParameters p;
    ASSERT_TRUE(p.FromJson(Json(std::wstring(L"{\"Multistream\":{},\"Bitrate\":") + c.bitrate + L"}")));
    EXPECT_EQ(p.Bitrate, c.value);
    EXPECT_EQ(p.IsValidForChannels(2), c.valid) << c.value;
  }
  OpusAudioCodecParameters p;
  p.Complexity = 10;
  EXPECT_TRUE(p.IsValidForChannels(1));
  p.Complexity = 11;
  EXPECT_FALSE(p.IsValidForChannels(1));
  p.Complexity = -1;
  EXPECT_FALSE(p.IsValidForChannels(1));
  EXPECT_EQ(OpusBitrateToString(-1), L"Max");
  EXPECT_EQ(OpusBitrateToString(32000), L"32000");
}

// In the accepted rows streams plus coupled streams make 3 and the mapping holds 0, 1 and 2 once
// each, reversed order included. {0, 1, 1} fails because index 2 is left out, and 1/2 because more
// streams are coupled than exist.
TEST(OpusParametersTest, MultistreamRulesForThreeChannels) {
  struct Case {
    uint32_t streams, coupled;
    std::vector<uint8_t> mapping;
    bool valid;
  } cases[] = {
      {2, 1, {0, 1, 2}, true},        {2, 1, {0, 1, 1}, false}, {2, 1, {0, 1, 255}, false},
      {2, 1, {0, 1}, false},          {1, 2, {0, 1, 2}, false}, {0, 0, {0, 1, 2}, false},
      {2, 1, {2, 1, 0}, true},        {2, 1, {0, 1, 3}, false}, {3, 0, {0, 1, 2}, true},
      {3, 0, {255, 255, 255}, false},
  };
  for (const Case& c : cases) {
    OpusAudioCodecParameters p;
    p.Streams = c.streams;
    p.CoupledStreams = c.coupled;
    p.ChannelMapping = c.mapping;
    EXPECT_EQ(p.IsValidForChannels(3), c.valid) << c.streams << "/" << c.coupled;
    EXPECT_EQ(p.IsValid(AudioFormat(OPUS, 48000, 3)), c.valid);
    EXPECT_TRUE(p.IsValidForChannels(2));  // multistream fields are ignored up to two channels
  }
  OpusAudioCodecParameters wide;
  wide.Streams = 254;
  wide.ChannelMapping.assign(255, 255);
  EXPECT_FALSE(wide.IsValidForChannels(255));
  wide.Streams = 0xFFFFFFFF;
  wide.CoupledStreams = 2;  // the stream sum must not wrap around
  wide.ChannelMapping = {0, 1, 2};
  EXPECT_FALSE(wide.IsValidForChannels(3));
}

// Reading stops at "x", so the 2 behind it is dropped although it is a usable number.
TEST(OpusParametersTest, ChannelMappingKeepsTheElementsBeforeABadOne) {
  OpusAudioCodecParameters p;
  ASSERT_TRUE(p.FromJson(Json(L"{\"Multistream\":{\"Streams\":2,\"ChannelMapping\":[0,1,\"x\",2]}}")));
  EXPECT_EQ(p.Streams, 2u);
  EXPECT_EQ(p.ChannelMapping, (std::vector<uint8_t>{0, 1}));
  // The object still holds two streams and two entries from the first read; a Multistream that is
  // not an object clears both.
  ASSERT_TRUE(p.FromJson(Json(L"{\"Multistream\":7}")));
  EXPECT_EQ(p.Streams, 0u);
  EXPECT_TRUE(p.ChannelMapping.empty());
}

TEST(OpusParametersTest, EqualityCloneAndFrameSizes) {
  OpusAudioCodecParameters a;
  a.ChannelMapping = {0, 1};
  auto clone = a.Clone();
  EXPECT_TRUE(clone->IsEqual(a));
  // Same length, one entry changed, so IsEqual has to compare the elements of the mapping.
  clone->AsOpus()->ChannelMapping = {0, 2};
  EXPECT_FALSE(clone->IsEqual(a));
  EXPECT_EQ(a.AsMp2(), nullptr);
  EXPECT_EQ(a.AsOpus(), &a);

  EXPECT_EQ(OpusFrameSizeToMicroseconds(OpusFrameDefault), -1);
  EXPECT_EQ(OpusFrameSizeToMicroseconds(OpusFrame2_5), 2500);
  EXPECT_EQ(OpusFrameSizeToMicroseconds(OpusFrame120), 120000);
  EXPECT_EQ(OpusFrameSizeToMicroseconds(4999), -1);
  EXPECT_EQ(a.FrameSizeToMicroseconds(), 10000);

  // Names match exactly; one that names nothing runs its setting's default.
  ASSERT_TRUE(a.FromJson(Json(L"{\"Multistream\":{},\"Application\":\"voip\",\"FrameSize\":\"7\"}")));
  EXPECT_EQ(a.Application, OpusAppVoip);
  EXPECT_EQ(a.FrameSize, OpusFrameDefault);
  // Dtx=On is the reader's default, as the JSON has no DTX key. The unit is appended to the frame
  // size's name, hence "Defaultms".
  EXPECT_EQ(
      a.ToString(),
      L"App=Voip, BandW=Full, Frame=Defaultms, Loss=0%, Dtx=On, Bitrate=Auto, Buffer=1472, Complexity=9");
}

}  // namespace
}  // namespace media
