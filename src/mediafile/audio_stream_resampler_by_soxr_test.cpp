/*
 * Drives the resampler node from 44100 to 48000 Hz with sine buffers from a scripted source.
 * Fixture wires stream, type, rates and source together, Feed queues input, and the tests then
 * pull until an empty buffer shows that the script has run out. They check chunk size, output
 * times, sample level, refused settings and the buffers that must pass through untouched.
 */
#include "mediafile/audio_stream_resampler_by_soxr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mediafile_testing/scripted_source.h"

namespace media {
namespace {

using mediafile_testing::ScriptedSource;

// Writes the same value to all channels of a frame. The start frame sets the phase, so a buffer
// made with start 441 continues the tone of one that covered frames 0 to 440.
std::vector<double> Sine(int frames, int channels, double rate, double hz, double amplitude, int64_t start = 0) {
  std::vector<double> v;
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) v.push_back(amplitude * std::sin(2 * M_PI * hz * double(start + i) / rate));
  return v;
}

struct Fixture {
  // The members below have initializers, so stream, source and node exist before this body uses
  // them.
  explicit Fixture(AudioCodecType type, uint32_t channels = 2) {
    node->SetStreamDesc(stream, kMediaStreamAudio);
    EXPECT_EQ(node->NegotiateAudioType(type, stream), type);
    EXPECT_TRUE(node->SetResampleParams(channels, 44100, 48000));
    node->SetSource(source);
  }
  // The PTS counts frames at 44100 Hz and serves as the start of the sine too, which keeps the
  // tone continuous when the times are.
  void Feed(AudioCodecType type, uint32_t channels, int64_t pts, int frames) {
    source->Push(AudioFormat(type, 44100, channels), pts, Sine(frames, channels, 44100, 1000, 0.5, pts), stream);
  }
  StreamDescPtr stream = std::make_shared<MediaStreamDesc>(L"r");
  std::shared_ptr<ScriptedSource> source = std::make_shared<ScriptedSource>();
  std::shared_ptr<AudioStreamResamplerBySoXr> node = AudioStreamResamplerBySoXr::Create();
};

TEST(AudioStreamResamplerTest, DeliversWholeChunksWithContinuousTimes) {
  Fixture f(PCM64Float);
  // The input is 16-bit while the node works in 64-bit float, so these buffers also exercise the
  // conversion ahead of the engine.
  for (int i = 0; i < 20; ++i) f.Feed(PCM16Fixed, 2, i * 441, 441);
  std::vector<int64_t> pts;
  for (MediaBuffer b = f.node->GetMediaData(); b.audio; b = f.node->GetMediaData()) {
    EXPECT_EQ(b.audio->GetFrameCount(), 1024);
    EXPECT_EQ(b.audio->GetSampleRate(), 48000u);
    EXPECT_EQ(b.audio->GetCodecType(), PCM64Float);
    EXPECT_EQ(GetStreamId(b.stream), L"r");
    pts.push_back(b.audio->GetPts());
  }
  // 8820 frames in give 9600 out, less the engine's delay: at least eight whole chunks.
  ASSERT_GE(pts.size(), 8u);
  for (size_t i = 0; i < pts.size(); ++i) EXPECT_EQ(pts[i], static_cast<int64_t>(i) * 1024);

  // After a restart the output is placed at the first new input's time.
  f.node->Restart();
  // The times jump to 441000, which is 10 s at the input rate and so 480000 at the output rate.
  // Counting on from the earlier chunks would give a far smaller number.
  for (int i = 0; i < 10; ++i) f.Feed(PCM16Fixed, 2, 441000 + i * 441, 441);
  MediaBuffer b = f.node->GetMediaData();
  ASSERT_TRUE(b.audio);
  EXPECT_EQ(b.audio->GetPts(), 480000);
}

TEST(AudioStreamResamplerTest, SettingsAndRefusals) {
  Fixture f(PCM64Float);
  EXPECT_EQ(f.node->QueryIface(kIfaceAudioStreamResampler), static_cast<IAudioStreamResampler*>(f.node.get()));
  EXPECT_EQ(f.node->SetOutputBufferFrames(0, f.stream), 1024);
  EXPECT_EQ(f.node->SetOutputBufferFrames(-5, f.stream), 1024);
  // A stream that is not the node's own cannot change the chunk size, and the answer is the size
  // still in effect.
  EXPECT_EQ(f.node->SetOutputBufferFrames(256, std::make_shared<MediaStreamDesc>(L"x")), 1024);
  EXPECT_EQ(f.node->SetOutputBufferFrames(256, f.stream), 256);
  EXPECT_FALSE(f.node->SetResampleParams(2, 0, 48000));
  // The refused call stored nothing, so the rate given by Fixture is still there.
  EXPECT_EQ(f.node->GetInputRate(), 44100u);
  EXPECT_EQ(f.node->NegotiateVideoType(VideoCodecType{}, f.stream), VideoCodecType{});
  EXPECT_EQ(f.node->NegotiateAudioType(AudioCodecUndefined, f.stream), PCM64Float);
  EXPECT_EQ(f.node->NegotiateAudioType(PCM32FloatP, f.stream), AudioCodecUndefined);
  // The planar request was not just refused: it also dropped the PCM64Float agreed before.
  EXPECT_EQ(f.node->GetProcessingType(), AudioCodecUndefined);
  EXPECT_EQ(f.node->NegotiateAudioType(PCM16FixedM, f.stream), AudioCodecUndefined);
  EXPECT_EQ(f.node->NegotiateAudioType(MP3, f.stream), AudioCodecUndefined);

  // A fresh node without parameters gives nothing; the empty buffer passes without a flush.
  auto bare = AudioStreamResamplerBySoXr::Create();
  auto source = std::make_shared<ScriptedSource>();
  bare->SetSource(source);
  EXPECT_TRUE(bare->GetMediaData().IsEmpty());
  // The engine cannot be set up without a type and rates, and the node gives up before asking the
  // source, so no input is lost.
  EXPECT_EQ(source->pulls, 0);
}

TEST(AudioStreamResamplerTest, TwentyFourBitSamplesGoThroughTheEngineAsThirtyTwoBit) {
  Fixture f(PCM24Fixed);
  for (int i = 0; i < 20; ++i) f.Feed(PCM24Fixed, 2, i * 441, 441);
  std::vector<double> out;
  for (MediaBuffer b = f.node->GetMediaData(); b.audio; b = f.node->GetMediaData()) {
    EXPECT_EQ(b.audio->GetCodecType(), PCM24Fixed);
    std::vector<double> d(static_cast<size_t>(b.audio->GetFrameCount()) * 2);
    b.audio->Read(d.data(), 64, true, 2, false);
    out.insert(out.end(), d.begin(), d.end());
  }
  // Eight chunks of 1024 stereo frames, counted in single samples.
  ASSERT_GE(out.size(), 8u * 1024 * 2);
  // The 1 kHz tone at half scale comes out at half scale, not as garbage.
  double peak = 0;
  // Skips the first 1000 stereo frames, about 21 ms, so the peak comes from the running tone. A 1
  // kHz period spans 48 frames at 48000 Hz, dense enough for samples to fall close to the crest.
  for (size_t i = 2000; i < out.size(); ++i) peak = std::max(peak, std::abs(out[i]));
  EXPECT_NEAR(peak, 0.5, 0.02);
}

TEST(AudioStreamResamplerTest, PassesBuffersOfOtherStreamsAndChannelCounts) {
  Fixture f(PCM64Float);
  // One channel against the two configured; the next buffer has two but belongs to another stream,
  // so the two reasons for passing are tested apart.
  auto mono = f.source->Push(AudioFormat(PCM16Fixed, 44100, 1), 0, Sine(441, 1, 44100, 1000, 0.5), f.stream);
  auto other = f.source->Push(AudioFormat(PCM16Fixed, 44100, 2), 0, Sine(441, 2, 44100, 1000, 0.5),
                              std::make_shared<MediaStreamDesc>(L"o"));
  // The same pointer proves that the buffer was neither converted nor fed to the engine.
  EXPECT_EQ(f.node->GetMediaData().audio.get(), mono.get());
  EXPECT_EQ(f.node->GetMediaData().audio.get(), other.get());
  EXPECT_TRUE(f.node->GetMediaData().IsEmpty());
}

}  // namespace
}  // namespace media
