/*
 * Tests the G.726 settings: their text and JSON forms, the defaults filled in when reading, the
 * byte alignment rule and equality. Codes appear as plain numbers, so a renumbering of the
 * constants would show up here.
 */
#include "media/g726_parameters.h"

#include <gtest/gtest.h>

#include "media/audio_format.h"
#include "testing/json_text.h"

namespace media {
namespace {

using media_test::Json;
using media_test::Text;

TEST(G726ParametersTest, TextJsonAndReaderDefaults) {
  G726AudioCodecParameters p;
  EXPECT_EQ(p.FrameSizeSamples, 2736u);
  EXPECT_EQ(p.ToString(), L"G726/24Kbps/Left (MSB)/Linear/Frame=342ms");
  JSON::Value json;
  p.ToJson(json);
  EXPECT_EQ(Text(json),
            L"{\"Bitrate\":\"24Kbit_s\",\"Encoding\":\"Linear\",\"FrameSizeSamples\":2736,\"Packing\":\"Left "
            L"(MSB)\"}");

  // Starts from constructor values, so the zero frame size below shows that reading overwrites a
  // setting even when its key is absent.
  G726AudioCodecParameters read;
  ASSERT_TRUE(read.FromJson(Json(L"{}")));
  EXPECT_EQ(read.Bitrate, 3u);
  EXPECT_EQ(read.Packing, 1u);
  EXPECT_EQ(read.Encoding, 1u);
  EXPECT_EQ(read.FrameSizeSamples, 0u);
  EXPECT_EQ(read.ToString(), L"G726/24Kbps/Left (MSB)/Linear/Frame=0ms");

  // A bit rate it does not know runs the default one.
  ASSERT_TRUE(read.FromJson(Json(L"{\"Bitrate\":\"64Kbit_s\",\"Encoding\":\"Alow\",\"Packing\":\"Right\"}")));
  EXPECT_EQ(read.Bitrate, 3u);
  EXPECT_EQ(read.Encoding, 3u);
  EXPECT_EQ(read.ToString(), L"G726/24Kbps/Right/Alow/Frame=0ms");
}

// A count passes when bits per sample times samples is a multiple of 8: code 4 has 4 bits, so 2
// samples pass and 1 fails. Code 7 has no rate and fails even for 0 samples.
TEST(G726ParametersTest, ByteAlignment) {
  struct Case {
    uint32_t bitrate, samples;
    bool aligned;
  } cases[] = {
      {3, 8, true},    {3, 4, false},   {4, 2, true},  {4, 1, false},   {2, 4, true},
      {2, 2, false},   {5, 8, true},    {5, 4, false}, {2, 2736, true}, {3, 2736, true},
      {4, 2736, true}, {5, 2736, true}, {7, 8, false}, {7, 0, false},
  };
  for (const Case& c : cases) {
    G726AudioCodecParameters p;
    p.Bitrate = c.bitrate;
    EXPECT_EQ(p.IsByteAligned(c.samples), c.aligned) << c.bitrate << " " << c.samples;
  }
}

TEST(G726ParametersTest, EqualityIgnoresSettings) {
  auto a = std::make_shared<G726AudioCodecParameters>();
  auto b = std::make_shared<G726AudioCodecParameters>();
  b->Bitrate = 5;
  EXPECT_TRUE(a->IsEqual(*b));
  EXPECT_EQ(AudioFormat(G726, 8000, 1, a), AudioFormat(G726, 8000, 1, b));
  EXPECT_TRUE(a->IsValid(AudioFormat()));
}

}  // namespace
}  // namespace media
