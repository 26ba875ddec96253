/*
 * Builds conversion chains for pairs of formats and compares their structure with an expected list
 * of nodes. Describe walks a finished chain back to its source and turns it into short strings, so
 * no audio has to flow. Other tests cover the pairs that must be refused and the conditions under
 * which video passes.
 */
#include "mediafile/conversion_chain_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mediafile/audio_decoder_mpeg1.h"
#include "mediafile/audio_encoder_mpeg1.h"
#include "mediafile/audio_stream_channel_mixer.h"
#include "mediafile/audio_stream_resampler_by_soxr.h"
#include "mediafile/copy_convert_media_processor.h"
#include "mediafile_testing/scripted_source.h"

namespace media {
namespace {

// The nodes from the source side to the end, each with the type it delivers.
std::vector<std::string> Describe(std::shared_ptr<IMediaSource> end, const std::shared_ptr<IMediaSource>& upstream,
                                  const StreamDescPtr& stream) {
  // The walk goes from the last node back towards the source, so entries are inserted at the front
  // to read in the direction of the data.
  std::vector<std::string> out;
  while (end && end != upstream) {
    // Asking with AudioCodecUndefined reads the node's current type without changing it.
    const std::string t = std::to_string(end->NegotiateAudioType(AudioCodecUndefined, stream));
    if (dynamic_cast<AudioDecoderBase*>(end.get())) {
      out.insert(out.begin(), "decoder " + t);
    } else if (auto* m = dynamic_cast<AudioStreamChannelMixerBase*>(end.get())) {
      out.insert(out.begin(), "mixer " + std::to_string(m->GetInputChannels()) + ">" +
                                  std::to_string(m->GetOutputChannels()) + " " + t);
    } else if (auto* r = dynamic_cast<AudioStreamResamplerBySoXr*>(end.get())) {
      out.insert(out.begin(), "resampler " + std::to_string(r->GetChannels()) + "ch " + t);
    } else if (dynamic_cast<CopyConvertMediaProcessor*>(end.get())) {
      out.insert(out.begin(), "convert " + t);
    } else if (auto* e = dynamic_cast<AudioEncoderBase*>(end.get())) {
      // For an encoder the type it is fed matters, so that is printed in place of t.
      out.insert(out.begin(), "encoder fed " + std::to_string(e->GetCodecInputType()));
    } else {
      out.insert(out.begin(), "?");
    }
    auto* processor = static_cast<IMediaProcessor*>(end->QueryIface(kIfaceMediaProcessor));
    // A node that offers no processor interface ends the walk with null, which is then reported as
    // not connected.
    end = processor ? processor->GetSource() : nullptr;
  }
  if (end != upstream) out.push_back("not connected to the source");
  return out;
}

TEST(ConversionChainBuilderTest, BuildsTheChainsOfTheExamples) {
  const struct {
    AudioFormat source, streaming;
    // The numbers are codec values: 3 is PCM16Fixed, 7 PCM24Fixed, 15 PCM32Float and 19
    // PCM64Float. In the second case MP3 is decoded to 19, mixed to mono, resampled as one channel
    // and converted to 3. The first needs no "convert", since the decoder was asked for 3
    // directly.
    std::vector<std::string> chain;
  } cases[] = {
      {{MP3, 44100, 2}, {PCM16Fixed, 44100, 2}, {"decoder 3"}},
      {{MP3, 44100, 2}, {PCM16Fixed, 48000, 1}, {"decoder 19", "mixer 2>1 19", "resampler 1ch 19", "convert 3"}},
      {{PCM16Fixed, 22050, 1}, {PCM32Float, 22050, 2}, {"mixer 1>2 15"}},
      {{PCM16Fixed, 44100, 2}, {MP3, 44100, 2}, {"encoder fed 3"}},
      {{MP2, 48000, 2}, {MP3, 32000, 2}, {"decoder 19", "resampler 2ch 19", "encoder fed 19"}},
      {{PCM16Fixed, 44100, 2}, {PCM16Fixed, 44100, 2}, {}},
      {{PCM32Float, 48000, 6}, {PCM16Fixed, 44100, 2}, {"mixer 6>2 19", "resampler 2ch 19", "convert 3"}},
      {{PCM16Fixed, 8000, 1}, {PCM24Fixed, 8000, 1}, {"convert 7"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source.ToString() + L" -> " + c.streaming.ToString());
    auto stream = std::make_shared<MediaStreamDesc>(L"c");
    std::shared_ptr<IMediaSource> upstream = std::make_shared<mediafile_testing::ScriptedSource>();
    // The table is const and holds formats by value, while the builder takes shared pointers, so
    // it gets clones.
    ConversionChainResult r = BuildAudioConversionChain(c.source.Clone(), c.streaming.Clone(), stream, upstream);
    ASSERT_TRUE(r.ok);
    ASSERT_TRUE(r.last);
    EXPECT_EQ(Describe(r.last, upstream, stream), c.chain);
    // Equal formats need no node, and the caller gets its own source back.
    if (c.chain.empty()) EXPECT_EQ(r.last, upstream);
  }
}

TEST(ConversionChainBuilderTest, RefusesWhatNoNodeCanDo) {
  const struct {
    const char* name;
    // The refusals arise at different stages: codec 0 is neither PCM nor compressed and fails at
    // once, while 44000 Hz is no MPEG audio sampling rate and is turned down when the encoder is
    // set up.
    std::shared_ptr<AudioFormat> source, streaming;
  } cases[] = {
      {"codec 0 source", std::make_shared<AudioFormat>(0, 44100, 2), std::make_shared<AudioFormat>(PCM16Fixed, 44100, 2)},
      {"codec 0 target", std::make_shared<AudioFormat>(PCM16Fixed, 44100, 2), std::make_shared<AudioFormat>(0, 44100, 2)},
      {"AAC source", std::make_shared<AudioFormat>(AAC, 44100, 2), std::make_shared<AudioFormat>(PCM16Fixed, 44100, 2)},
      {"Opus target", std::make_shared<AudioFormat>(PCM16Fixed, 48000, 2), std::make_shared<AudioFormat>(OPUS, 48000, 2)},
      {"MP3 at 44000 Hz", std::make_shared<AudioFormat>(PCM16Fixed, 44000, 2), std::make_shared<AudioFormat>(MP3, 44000, 2)},
      {"no format", nullptr, std::make_shared<AudioFormat>(PCM16Fixed, 44100, 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stream = std::make_shared<MediaStreamDesc>(L"c");
    std::shared_ptr<IMediaSource> upstream = std::make_shared<mediafile_testing::ScriptedSource>();
    ConversionChainResult r = BuildAudioConversionChain(c.source, c.streaming, stream, upstream);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.last);
    // Nodes are linked after the last possible refusal, so the local pointer must remain the sole
    // owner.
    EXPECT_EQ(upstream.use_count(), 1) << "no node holds the source";
  }
}

TEST(ConversionChainBuilderTest, VideoChainsNeedTheSameCodecAndFrameRate) {
  auto stream = std::make_shared<MediaStreamDesc>(L"v");
  std::shared_ptr<IMediaSource> upstream = std::make_shared<mediafile_testing::ScriptedSource>();
  auto video = [](cmn::Rational rate) { return std::make_shared<VideoFormat>(YUV420P, 64, 48, rate); };
  // 25/1 and 50/2 are the same rate written differently, so comparing the fractions part by part
  // would wrongly refuse this pair.
  ConversionChainResult r = BuildVideoConversionChain(video({25, 1}), video({50, 2}), stream, upstream);
  EXPECT_TRUE(r.ok);
  // Video chains have no nodes, so the result is the source itself.
  EXPECT_EQ(r.last, upstream);
  EXPECT_FALSE(BuildVideoConversionChain(video({25, 1}), video({30, 1}), stream, upstream).ok);
  EXPECT_FALSE(BuildVideoConversionChain(video({25, 1}), nullptr, stream, upstream).ok);
  // The formats match here, so the refusal comes from the null stream alone.
  EXPECT_FALSE(BuildVideoConversionChain(video({25, 1}), video({25, 1}), nullptr, upstream).ok);
}

}  // namespace
}  // namespace media
