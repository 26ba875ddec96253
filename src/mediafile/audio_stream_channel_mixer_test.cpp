/*
 * Runs scripted buffers through a channel mixer node and compares the type, channel count, time
 * and samples that come out. The node is given its stream, negotiated type and channel counts,
 * then its source, and is driven by pulling GetMediaData. Results are read back as doubles through
 * Samples, so cases with different sample types share one comparison.
 */
#include "mediafile/audio_stream_channel_mixer.h"

#include <gtest/gtest.h>

#include <vector>

#include "mediafile_testing/scripted_source.h"

namespace media {
namespace {

using mediafile_testing::ScriptedSource;

// The vector must hold frames times channels before Read fills it: two stereo frames need four
// doubles, ordered frame by frame.
std::vector<double> Samples(const AudioBuffer& b) {
  std::vector<double> d(static_cast<size_t>(b.GetFrameCount()) * b.GetChannelCount());
  b.Read(d.data(), 64, true, b.GetChannelCount(), false);
  return d;
}

TEST(AudioStreamChannelMixerTest, MixesEveryChannelCase) {
  const struct {
    const char* name;
    AudioCodecType type;
    uint32_t in, out;
    // Samples are interleaved, so the frame count follows from the input channels. The first case
    // holds two stereo frames, averaged to (0.5 + 0.25) / 2 = 0.375 and (-0.5 + 0) / 2 = -0.25. In
    // the 5.1 case inputs 3, 5 and 6 add nothing to the result.
    std::vector<double> input, expected;
  } cases[] = {
      {"stereo to mono, 16-bit", PCM16Fixed, 2, 1, {0.5, 0.25, -0.5, 0.0}, {0.375, -0.25}},
      {"5.1 to stereo", PCM64Float, 6, 2, {1, 2, 3, 4, 5, 6}, {1 + 0.707 * 4, 2 + 0.707 * 4}},
      {"stereo to four", PCM32Float, 2, 4, {0.5, -0.5}, {0.5, -0.5, 0, 0}},
      {"four to three", PCM32Float, 4, 3, {0.1, 0.2, 0.3, 0.4}, {0.1, 0.2, 0.3}},
      {"mono to stereo", PCM16Fixed, 1, 2, {0.25, -0.75}, {0.25, 0.25, -0.75, -0.75}},
      {"six to four", PCM32Float, 6, 4, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6}, {0.1, 0.2, 0.3, 0.4}},
      {"three to three", PCM24Fixed, 3, 3, {0.5, 0.25, -0.125}, {0.5, 0.25, -0.125}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stream = std::make_shared<MediaStreamDesc>(L"m");
    auto source = std::make_shared<ScriptedSource>();
    // The time 77 is arbitrary but not zero, so a mixer that forgot to copy it would fail below.
    source->Push(AudioFormat(c.type, 8000, c.in), 77, c.input, stream);
    auto mixer = AudioStreamChannelMixer::Create(1);
    mixer->SetStreamDesc(stream, kMediaStreamAudio);
    EXPECT_EQ(mixer->NegotiateAudioType(c.type, stream), c.type);
    EXPECT_TRUE(mixer->SetChannels(c.in, c.out, 8000));
    mixer->SetSource(source);
    MediaBuffer b = mixer->GetMediaData();
    ASSERT_TRUE(b.audio);
    EXPECT_EQ(b.audio->GetCodecType(), c.type);
    EXPECT_EQ(b.audio->GetChannelCount(), c.out);
    EXPECT_EQ(b.audio->GetPts(), 77);
    const std::vector<double> got = Samples(*b.audio);
    // Sizes must match before the loop, which indexes expected by the size of got.
    ASSERT_EQ(got.size(), c.expected.size());
    // Values such as 0.1 have no exact 32-bit float form, so exact equality would fail.
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-4) << i;
  }
}

TEST(AudioStreamChannelMixerTest, TypesSettingsAndKinds) {
  EXPECT_FALSE(AudioStreamChannelMixer::Create(2));
  auto stream = std::make_shared<MediaStreamDesc>(L"m");
  auto mixer = AudioStreamChannelMixer::Create(1);
  EXPECT_EQ(mixer->QueryIface(kIfaceAudioStreamChannelMixer), static_cast<IAudioStreamChannelMixer*>(mixer.get()));
  const struct {
    // A 32-bit float has 24 significant bits, enough for 24-bit samples but not for 32-bit ones,
    // which are processed in 64-bit float.
    AudioCodecType asked, processing;
  } types[] = {{PCM32Fixed, PCM64Float}, {PCM16Fixed, PCM32Float}, {PCM24Fixed, PCM32Float},
               {PCM32Float, PCM32Float}, {PCM64Float, PCM64Float}, {PCM8FixedU, PCM32Float}};
  for (const auto& t : types) {
    EXPECT_EQ(mixer->NegotiateAudioType(t.asked, stream), t.asked);
    EXPECT_EQ(mixer->GetProcessingType(), t.processing) << t.asked;
    // Asking with AudioCodecUndefined is a query: it gives the type used for the mixing, not the
    // type agreed on the line before.
    EXPECT_EQ(mixer->NegotiateAudioType(AudioCodecUndefined, stream), t.processing);
  }
  // Refusing a planar type also clears the processing type agreed earlier.
  EXPECT_EQ(mixer->NegotiateAudioType(PCM16FixedP, stream), AudioCodecUndefined);
  EXPECT_EQ(mixer->GetProcessingType(), AudioCodecUndefined);
  EXPECT_EQ(mixer->NegotiateAudioType(MP3, stream), AudioCodecUndefined);

  EXPECT_FALSE(mixer->SetChannels(6, 0, 0));
  // Zero inputs are accepted where zero outputs are not, and the count reported afterwards is 6.
  EXPECT_TRUE(mixer->SetChannels(0, 2, 0));
  EXPECT_EQ(mixer->GetInputChannels(), 6u);
  EXPECT_EQ(mixer->GetOutputChannels(), 2u);
  EXPECT_EQ(mixer->GetSampleRate(), 0u);
  EXPECT_EQ(mixer->SetOutputBufferFrames(100, stream), 0);  // no source
  mixer->Reset();
  EXPECT_EQ(mixer->GetOutputChannels(), 0u);
}

TEST(AudioStreamChannelMixerTest, TakesItsInputCountFromEachBuffer) {
  auto stream = std::make_shared<MediaStreamDesc>(L"m");
  auto source = std::make_shared<ScriptedSource>();
  source->Push(AudioFormat(PCM32Float, 8000, 2), 0, {0.5, -0.5}, stream);
  source->Push(AudioFormat(PCM32Float, 8000, 6), 1, {1, 2, 3, 4, 5, 6}, stream);
  // This buffer matches in format but belongs to stream "x", so the stream alone decides its fate.
  auto other = source->Push(AudioFormat(PCM32Float, 8000, 2), 2, {0.5, -0.5}, std::make_shared<MediaStreamDesc>(L"x"));
  auto mixer = AudioStreamChannelMixer::Create(1);
  mixer->SetStreamDesc(stream, kMediaStreamAudio);
  mixer->NegotiateAudioType(PCM32Float, stream);
  mixer->SetChannels(6, 2, 8000);
  mixer->SetSource(source);
  // Configured for 5.1, a stereo buffer is taken as stereo: both samples written as they are.
  EXPECT_EQ(Samples(*mixer->GetMediaData().audio), (std::vector<double>{0.5, -0.5}));
  // Left is 1 + 0.707 * 4 = 3.828 and right is 2 + 0.707 * 4 = 4.828.
  const std::vector<double> folded = Samples(*mixer->GetMediaData().audio);
  EXPECT_NEAR(folded[0], 3.828, 1e-5);
  EXPECT_NEAR(folded[1], 4.828, 1e-5);
  // Comparing pointers shows that the foreign buffer is handed on as the same object, not as a
  // copy.
  EXPECT_EQ(mixer->GetMediaData().audio.get(), other.get());
  EXPECT_TRUE(mixer->GetMediaData().IsEmpty());
}

}  // namespace
}  // namespace media
