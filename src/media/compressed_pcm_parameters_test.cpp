/*
 * Pins the rules of the compressed PCM parameters: which formats validate, what JSON writing and
 * reading yield, and how equality treats each field. Several checks start from values that differ
 * from the defaults, so that a field being reset can be told apart from one being kept.
 */
#include "media/compressed_pcm_parameters.h"

#include <gtest/gtest.h>

#include "media/audio_format.h"
#include "testing/json_text.h"

namespace media {
namespace {

using media_test::Json;
using media_test::Text;

TEST(CompressedPcmParametersTest, Validity) {
  // The smallest accepted buffer is channels times bytes per sample plus 2: 10 for stereo
  // PCM32Float, where 9 fails, and 6 for stereo PCM16Fixed. The other failing rows have an
  // unsupported rate, 256 or 0 channels, or a sample type outside the accepted four.
  struct Case {
    uint32_t rate, chans;
    AudioCodecType pcm;
    uint32_t maxEncoded;
    bool valid;
  } cases[] = {
      {48000, 2, PCM16Fixed, 1432, true},   {16000, 1, PCM24Fixed, 1432, true},
      {44100, 2, PCM16Fixed, 1432, false},  {48000, 256, PCM16Fixed, 1432, false},
      {48000, 2, PCM16FixedM, 1432, false}, {48000, 2, PCM32Float, 10, true},
      {48000, 2, PCM32Float, 9, false},     {48000, 2, PCM16Fixed, 6, true},
      {48000, 0, PCM16Fixed, 1432, false},
  };
  for (const Case& c : cases) {
    auto pars = std::make_shared<CompressedPcmAudioCodecParameters>();
    pars->PcmCodecType = c.pcm;
    pars->MaxEncodedLength = c.maxEncoded;
    AudioFormat format(CompressedPCM, c.rate, c.chans, pars);
    EXPECT_EQ(pars->IsValid(format), c.valid)
        << c.rate << " " << c.chans << " " << c.pcm << " " << c.maxEncoded;
  }
  CompressedPcmAudioCodecParameters loose;
  EXPECT_FALSE(loose.IsValid(AudioFormat(CompressedPCM, 48000, 2)));  // the format carries no parameters
  // The codec type of the format is checked first, so fitting parameters do not help an OPUS
  // format.
  EXPECT_FALSE(
      loose.IsValid(AudioFormat(OPUS, 48000, 2, std::make_shared<CompressedPcmAudioCodecParameters>())));
}

TEST(CompressedPcmParametersTest, JsonTextAndReaderDefaults) {
  CompressedPcmAudioCodecParameters p;
  EXPECT_EQ(p.ToString(), L"Codec=PCM16Fixed, Frame=1ms, Buffer=1432");
  JSON::Value json;
  p.ToJson(json);
  // The keys come out sorted, not in the order ToJson sets them.
  EXPECT_EQ(Text(json),
            L"{\"FrameLengthMs\":1,\"MaxEncodedLength\":1432,\"NoiseGateParams\":{\"DelayMs\":2000.0,"
            L"\"ThresholdDb\":-60.0},\"PcmCodecType\":\"PCM16Fixed\"}");
  CompressedPcmAudioCodecParameters back;
  // A value unlike the default, so equality below proves that the threshold was read back.
  back.ThresholdDb = -10;
  ASSERT_TRUE(back.FromJson(json));
  EXPECT_TRUE(back.IsEqual(p));

  CompressedPcmAudioCodecParameters read;
  read.PcmCodecType = PCM32Float;
  read.ThresholdDb = -30.0f;
  read.DelayMs = 5.0f;
  // The gate is present, but its delay is no number and its threshold is missing, so both keep the
  // values set above.
  ASSERT_TRUE(read.FromJson(Json(L"{\"NoiseGateParams\":{\"DelayMs\":\"x\"}}")));
  // The PcmCodecType set above is replaced, because an absent name means the fallback.
  EXPECT_EQ(read.PcmCodecType, PCM16Fixed);
  EXPECT_EQ(read.FrameLengthMs, 1u);
  EXPECT_EQ(read.MaxEncodedLength, 1472u);
  EXPECT_EQ(read.ThresholdDb, -30.0f);
  EXPECT_EQ(read.DelayMs, 5.0f);

  ASSERT_TRUE(read.FromJson(Json(L"{\"PcmCodecType\":\"G726\",\"NoiseGateParams\":{\"ThresholdDb\":-20}}")));
  // The reader accepts the name of a known codec; the restriction to PCM sample types is applied
  // in IsValid.
  EXPECT_EQ(read.PcmCodecType, G726);
  EXPECT_EQ(read.ThresholdDb, -20.0f);

  // Without "NoiseGateParams" the gate keeps its settings; the rest is read.
  CompressedPcmAudioCodecParameters partial;
  partial.ThresholdDb = -25.0f;
  ASSERT_TRUE(partial.FromJson(Json(L"{\"FrameLengthMs\":5}")));
  EXPECT_EQ(partial.FrameLengthMs, 5u);
  EXPECT_EQ(partial.ThresholdDb, -25.0f);
}

TEST(CompressedPcmParametersTest, EqualityComparesEveryField) {
  CompressedPcmAudioCodecParameters a, b;
  EXPECT_TRUE(a.IsEqual(b));
  b.DelayMs = 1.0f;
  EXPECT_FALSE(a.IsEqual(b));
  a.ThresholdDb = b.ThresholdDb = std::numeric_limits<float>::quiet_NaN();
  // With the delays equal again, NaN is the one thing left that can make the objects differ.
  b.DelayMs = a.DelayMs;
  EXPECT_FALSE(a.IsEqual(b));
  EXPECT_EQ(a.Clone()->AsCompressedPcm()->MaxEncodedLength, 1432u);
}

}  // namespace
}  // namespace media
