/*
 * Compares the text and JSON forms of MPEG settings with exact strings, and checks reading,
 * samples per frame, equality and cloning. The expected names appear only when the name tables are
 * loaded, so the library steps must have run before the first test.
 */
#include "media/mpeg_parameters.h"

#include <gtest/gtest.h>

#include "testing/json_text.h"

namespace media {
namespace {

using media_test::Json;
using media_test::Text;

TEST(MpegParametersTest, TextForm) {
  EXPECT_EQ(Mp2AudioCodecParameters().ToString(),
            L"MPEG Undefined Layer2 0Kbps Stereo no padding no emphasis");
  Mp3AudioCodecParameters p;
  p.Version = MpegV1;
  p.BitRate = 128;
  p.Mode = MpegJointStereo;
  p.PaddingBytes = 1;
  p.Flags = 5;
  EXPECT_EQ(p.ToString(),
            L"MPEG V1 Layer3 128Kbps JointStereo padding 1 no emphasis flags[ Copyright CrcProtected ]");
  p.Emphasis = MpegEmphasisCcitt;
  p.Flags = 0;
  EXPECT_EQ(p.ToString(), L"MPEG V1 Layer3 128Kbps JointStereo padding 1 emphasis CCITT_J.17");
}

TEST(MpegParametersTest, JsonRoundTripAndFlags) {
  Mp3AudioCodecParameters p;
  p.Version = MpegV2;
  p.BitRate = 64;
  p.PaddingBytes = 3;
  p.Mode = MpegSingleChannel;
  p.Emphasis = MpegEmphasis50_15;
  p.Flags = MpegCopyright | MpegPrivate;
  JSON::Value json;
  p.ToJson(json);
  // The keys come out in alphabetical order, not in the order ToJson sets them, and the slash is
  // escaped.
  EXPECT_EQ(
      Text(json),
      L"{\"BitRate\":64,\"Emphasis\":\"50\\/15_ms\",\"Flags\":[\"Copyright\",\"Private\"],\"Layer\":\"MP3\","
      L"\"Mode\":\"SingleChannel\",\"PaddingBytes\":3,\"Version\":\"V2\"}");
  Mp3AudioCodecParameters back;
  ASSERT_TRUE(back.FromJson(json));
  EXPECT_EQ(back.ToString(), p.ToString());

  Mp2AudioCodecParameters private8;
  // The highest named bit on its own must land at index 0, which shows that the index counts
  // written names and not bit positions.
  private8.Flags = MpegPrivate;
  JSON::Value one;
  private8.ToJson(one);
  EXPECT_EQ(Text(one[L"Flags"]), L"[\"Private\"]");
  JSON::Value none;
  Mp2AudioCodecParameters().ToJson(none);
  EXPECT_EQ(none.FindItem(L"Flags"), nullptr);
}

TEST(MpegParametersTest, ReadingChecksTheLayer) {
  struct Case {
    const wchar_t* json;
    bool result;
    // The values around 65536 show that the bit rate is not cut to 16 bits.
    uint32_t bitRate;
    uint16_t flags;
  } cases[] = {
      {L"{}", false, 0, 0},
      {L"{\"Layer\":\"MP2\"}", true, 0, 0},
      {L"{\"Layer\":\"MP3\",\"BitRate\":64}", false, 64, 0},
      {L"{\"Layer\":\"MP2\",\"BitRate\":65536}", true, 65536, 0},
      {L"{\"Layer\":\"MP2\",\"BitRate\":65537}", true, 65537, 0},
      {L"{\"Layer\":\"MP2\",\"Flags\":[\"Copyright\",\"Private\"]}", true, 0, 9},
      {L"{\"Layer\":\"MP2\",\"Flags\":[\"Copyright\",\"Bogus\",\"Original\"]}", false, 0, 3},
      {L"{\"Layer\":\"MP2\",\"Flags\":\"Copyright\"}", false, 0, 0},
      {L"{\"Layer\":\"MP2\",\"Version\":\"V9\",\"Mode\":\"Mono\"}", true, 0, 0},
  };
  for (const Case& c : cases) {
    Mp2AudioCodecParameters p;
    // Version and Flags start out non-zero so that a field the read failed to reset would show up
    // below.
    p.Version = MpegV1;
    p.Flags = 2;
    EXPECT_EQ(p.FromJson(Json(c.json)), c.result) << Text(Json(c.json));
    EXPECT_EQ(p.Layer, MpegLayer2);
    EXPECT_EQ(p.BitRate, c.bitRate);
    EXPECT_EQ(p.Flags, c.flags);
    // Holds for each case: the key is either absent or, with "V9", unknown.
    EXPECT_EQ(p.Version, MpegVersionUndefined);
  }
  Mp2AudioCodecParameters p;
  // A number among the flag names throws, whereas an unknown name only gives false.
  EXPECT_THROW(p.FromJson(Json(L"{\"Layer\":\"MP2\",\"Flags\":[1]}")), JSON::Exception);
}

TEST(MpegParametersTest, SamplesPerFrameAndEquality) {
  EXPECT_EQ(Mpeg1SamplesPerFrame(3, 24000), 576u);
  EXPECT_EQ(Mpeg1SamplesPerFrame(3, 32000), 1152u);
  // 259 has the low byte 3, so it must count as layer 3.
  EXPECT_EQ(Mpeg1SamplesPerFrame(259, 48000), 1152u);
  EXPECT_EQ(Mpeg1SamplesPerFrame(1, 48000), 384u);
  EXPECT_EQ(Mpeg1SamplesPerFrame(2, 8000), 1152u);
  EXPECT_EQ(Mpeg1SamplesPerFrame(0, 48000), 0u);

  Mp2AudioCodecParameters a, b;
  b.BitRate = 320;
  // Equality ignores the bit rate, 0 against 320 here, but tells the two layers apart.
  EXPECT_TRUE(a.IsEqual(b));
  EXPECT_FALSE(a.IsEqual(Mp3AudioCodecParameters()));
  EXPECT_EQ(b.Clone()->AsMp2()->BitRate, 320u);
  EXPECT_EQ(a.AsMp3(), nullptr);
  EXPECT_EQ(MpegFlagToString(3), L"");
  EXPECT_EQ(MpegEmphasisFromString(L"Reserved_2"), 2u);
}

}  // namespace
}  // namespace media
