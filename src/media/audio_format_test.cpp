/*
 * Checks how an audio format prints, compares, copies, measures buffers and passes through JSON,
 * together with the codec type tables beneath it. Loops over the numeric codec types pin the table
 * layout: 0 is undefined, 1 to 22 are PCM, 23 to 30 are compressed and 31 is the first value
 * outside. The expected values are written out by hand, so a changed default or table entry shows
 * up here as well as a changed method.
 */
#include "media/audio_format.h"

#include <gtest/gtest.h>

#include "media/opus_parameters.h"
#include "testing/json_text.h"

namespace media {
namespace {

using media_test::Json;
using media_test::Text;

// Covers each branch of the text form: PCM and compressed codecs, the words for one and two
// channels against a plain count, and parameters after a colon. The Opus row also fixes the
// default parameter values, so changing one of those defaults changes this text. Undefined and
// out-of-range types give an empty text even with a usable rate and channel count.
TEST(AudioFormatTest, TextForm) {
  struct Case {
    AudioFormat format;
    const wchar_t* text;
  } cases[] = {
      {{PCM16Fixed, 48000, 2}, L"PCM 16bit fixed LSB-first interleaved 48000Hz stereo"},
      {{PCM32FloatP, 44100, 6}, L"PCM 32bit float LSB-first planar 44100Hz 6 chans"},
      {{PCM24FixedM, 8000, 1}, L"PCM 24bit fixed MSB-first interleaved 8000Hz mono"},
      {{PCM16Fixed, 8000, 0}, L"PCM 16bit fixed LSB-first interleaved 8000Hz 0 chans"},
      {{OPUS, 48000, 1, std::make_shared<OpusAudioCodecParameters>()},
       L"OPUS  48000Hz mono: App=Voip, BandW=Full, Frame=10ms, Loss=0%, Dtx=Off, Bitrate=Auto, Buffer=1472, "
       L"Complexity=9"},
      {{AAC, 44100, 2}, L"AAC  44100Hz stereo"},
      {{AudioCodecUndefined, 48000, 2}, L""},
      {{31, 48000, 2}, L""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.format.ToString(), c.text);
}

TEST(AudioFormatTest, CodecTypeVocabularyAndDescriptors) {
  EXPECT_EQ(AudioCodecTypeToString(CompressedPCM), L"CompressedPCM");
  EXPECT_EQ(AudioCodecTypeToString(31), L"");
  EXPECT_EQ(AudioCodecTypeFromString(L"OPUS"), OPUS);
  EXPECT_EQ(AudioCodecTypeFromString(L"opus"), AudioCodecUndefined);
  // Each type must have its own name, or the way back from the name would land on another type.
  for (int32_t t = 0; t <= 30; ++t) EXPECT_EQ(AudioCodecTypeFromString(AudioCodecTypeToString(t)), t);

  EXPECT_EQ(AudioCodecTypeFromSampleType({16, 2, false, true, true}), PCM16FixedPM);
  // No PCM type stores 16 bits in 3 bytes, so the reverse lookup finds nothing.
  EXPECT_EQ(AudioCodecTypeFromSampleType({16, 3, false, false, false}), AudioCodecUndefined);
  // Holds only while the 22 PCM descriptors differ from each other in at least one field.
  for (int32_t t = 1; t <= 22; ++t) EXPECT_EQ(AudioCodecTypeFromSampleType(GetSampleTypeInfo(t)), t);
  EXPECT_EQ(GetSampleTypeInfo(OPUS), SampleTypeInfo{});
  EXPECT_EQ(GetSampleTypeInfo(PCM64FloatPM), (SampleTypeInfo{64, 8, true, true, true}));

  // A 32-bit float has a 24-bit significand, which holds 16-bit and 8-bit samples exactly but not
  // every 32-bit integer.
  EXPECT_EQ(GetProcessingFloatType(PCM32Fixed), PCM64Float);
  EXPECT_EQ(GetProcessingFloatType(PCM16Fixed), PCM32Float);
  EXPECT_EQ(GetProcessingFloatType(PCM8FixedU), PCM32Float);
  EXPECT_EQ(GetProcessingFloatType(PCM16FixedM), PCM64Float);
  EXPECT_EQ(GetProcessingFloatType(PCM64Float), PCM64Float);
}

TEST(AudioFormatTest, PredicatesFollowTheDescriptorTable) {
  // Runs from 0 to 31 to include the neighbour just outside each end of the valid range 1 to 30.
  for (int32_t t = 0; t <= 31; ++t) {
    const SampleTypeInfo& info = GetSampleTypeInfo(t);
    const bool pcm = t >= 1 && t <= 22;
    EXPECT_EQ(IsPcmAudioCodecType(t), pcm) << t;
    EXPECT_EQ(IsPlanarAudioCodecType(t), pcm && info.isPlanar) << t;
    EXPECT_EQ(IsInterleavedAudioCodecType(t), pcm && !info.isPlanar) << t;
    EXPECT_EQ(IsFloatAudioCodecType(t), pcm && info.isFloat) << t;
    EXPECT_EQ(IsCompressedAudioCodecType(t), t >= 23 && t <= 30) << t;
    EXPECT_EQ(IsValidAudioCodecType(t), t >= 1 && t <= 30) << t;
  }
  // A valid format needs a known codec type, a rate above 0 and at least one channel; each line
  // below breaks one of these.
  EXPECT_TRUE(AudioFormat(PCM16Fixed, 1, 1).IsValid());
  EXPECT_FALSE(AudioFormat(PCM16Fixed, 0, 1).IsValid());
  EXPECT_FALSE(AudioFormat(PCM16Fixed, 1, 0).IsValid());
  EXPECT_FALSE(AudioFormat(31, 1, 1).IsValid());
}

TEST(AudioFormatTest, Sizes) {
  // 20 ms * 2 bytes * 2 channels * 48000 Hz / 1000 = 3840.
  EXPECT_EQ(AudioFormat(PCM16Fixed, 48000, 2).BytesForDurationMs(20), 3840u);
  EXPECT_EQ(AudioFormat(PCM16Fixed, 44100, 1).BytesForDurationMs(1), 88u);
  EXPECT_EQ(AudioFormat(OPUS, 48000, 2).BytesForDurationMs(20), 0u);
  EXPECT_EQ(AudioFormat(PCM24Fixed, 48000, 3).GetFrameBytes(), 9u);
  EXPECT_EQ(AudioFormat(MP3, 48000, 2).GetFrameBytes(), 0u);
  // A frame is 3 * 3 = 9 bytes, and 20 bytes leave 2 after two whole frames. MP3 has a frame size
  // of 0, and its remainder is 0 too.
  EXPECT_EQ(AudioFormat(PCM24Fixed, 48000, 3).RemainderOfFrame(20), 2u);
  EXPECT_EQ(AudioFormat(MP3, 48000, 2).RemainderOfFrame(20), 0u);
}

TEST(AudioFormatTest, CopiesCloneParametersValueConstructorShares) {
  auto pars = std::make_shared<OpusAudioCodecParameters>();
  AudioFormat shared(OPUS, 48000, 1, pars);
  EXPECT_EQ(shared.GetCodecParameters(), pars);
  AudioFormat set;
  set.Set(OPUS, 48000, 1, pars);
  EXPECT_EQ(set.GetCodecParameters(), pars);

  AudioFormat copy(shared);
  // The copy holds another object with equal contents: the pointers differ here, yet the formats
  // compare equal on the next line.
  EXPECT_NE(copy.GetCodecParameters(), pars);
  EXPECT_EQ(copy, shared);
  EXPECT_EQ(*shared.Clone(), shared);
  AudioFormat assigned;
  assigned = shared;
  EXPECT_EQ(assigned, shared);

  // Changing the copy's parameters must not reach the original, which still has the default 9.
  copy.GetCodecParameters()->AsOpus()->Complexity = 3;
  EXPECT_EQ(pars->Complexity, 9);
  EXPECT_NE(copy, shared);

  AudioFormat bare(OPUS, 48000, 1);
  // Compared in both orders because equality has to handle a missing parameter set on either side.
  EXPECT_NE(bare, shared);
  EXPECT_NE(shared, bare);
  EXPECT_EQ(bare, AudioFormat(OPUS, 48000, 1));
}

TEST(AudioFormatTest, JsonForm) {
  JSON::Value json;
  AudioFormat(PCM16Fixed, 48000, 2).ToJson(json);
  // Without parameters there is no CodecPars item at all, rather than an empty one.
  EXPECT_EQ(Text(json), L"{\"CodecType\":\"PCM16Fixed\",\"NumChans\":2,\"SampleFreq\":48000}");

  AudioFormat opus(OPUS, 48000, 2, std::make_shared<OpusAudioCodecParameters>());
  JSON::Value withPars;
  opus.ToJson(withPars);
  AudioFormat back;
  EXPECT_TRUE(back.FromJson(withPars));
  EXPECT_EQ(back, opus);

  AudioFormat read;
  EXPECT_TRUE(read.FromJson(Json(L"{\"CodecType\":\"OPUS\",\"SampleFreq\":48000,\"NumChans\":2}")));
  EXPECT_EQ(read, AudioFormat(OPUS, 48000, 2));
  EXPECT_EQ(read.GetCodecParameters(), nullptr);

  // Opus parameters without "Multistream" read as the codec's defaults.
  EXPECT_TRUE(read.FromJson(Json(L"{\"CodecType\":\"OPUS\",\"CodecPars\":{\"X\":1}}")));
  EXPECT_EQ(read.GetCodecType(), OPUS);
  ASSERT_NE(read.GetCodecParameters(), nullptr);
  EXPECT_EQ(read.GetCodecParameters()->AsOpus()->Streams, 0u);

  // The same object held Opus parameters after the previous read, so this also shows that a read
  // clears them. The missing rate and channel count become 0 instead of keeping old values.
  EXPECT_TRUE(read.FromJson(Json(L"{\"CodecType\":\"PCM16Fixed\",\"CodecPars\":{}}")));
  EXPECT_EQ(read, AudioFormat(PCM16Fixed, 0, 0));

  // Values of the wrong type or range count as missing and take the defaults, but a document that
  // is not an object throws.
  EXPECT_TRUE(read.FromJson(Json(L"{\"CodecType\":7,\"SampleFreq\":-1,\"NumChans\":\"2\"}")));
  EXPECT_EQ(read, AudioFormat(AudioCodecUndefined, 0, 0));
  EXPECT_THROW(read.FromJson(Json(L"[1]")), JSON::Exception);
}

TEST(AudioFormatTest, MediaTypeJson) {
  AudioFormat format(PCM16Fixed, 48000, 2);
  JSON::Value json;
  // The qualified call bypasses the audio version, so just the media type is written.
  format.MediaFormat::ToJson(json);
  EXPECT_EQ(Text(json), L"{\"MediaType\":\"Audio\"}");
  EXPECT_TRUE(format.MediaFormat::FromJson(json));
  EXPECT_FALSE(format.MediaFormat::FromJson(Json(L"{\"MediaType\":\"Video\"}")));
  EXPECT_FALSE(format.MediaFormat::FromJson(Json(L"{}")));
  EXPECT_EQ(format.AsAudioFormat(), &format);
  EXPECT_EQ(format.AsVideoFormat(), nullptr);
  EXPECT_EQ(MediaTypeToString(static_cast<MediaType>(3)), L"");
}

}  // namespace
}  // namespace media
