/*
 * Checks the MPEG encoder against a scripted source: frame steps and times, the choice of the
 * codec's input type, the mapping of a format to encoder parameters, and the buffers passed on
 * unencoded. Fixture connects source and encoder, Feed queues tones and Pts drains the encoder
 * while collecting time stamps. ExpectSteps then checks that those times start at 0 and rise
 * evenly.
 */
#include "mediafile/audio_encoder_mpeg1.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "media/mpeg_parameters.h"
#include "mediafile_testing/scripted_source.h"

namespace media {
namespace {

using mediafile_testing::ScriptedSource;

// A 1 kHz sine of amplitude 0.3, interleaved, with the same value in every channel of a frame.
std::vector<double> Tone(int frames, int channels, double rate) {
  std::vector<double> v;
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) v.push_back(0.3 * std::sin(2 * M_PI * 1000 * i / rate));
  return v;
}

// Negative flags leave the codec parameters out, so the encoder uses its own defaults; otherwise
// they are MP3 parameters with a bit rate of 128.
std::shared_ptr<AudioFormat> Mpeg(AudioCodecType type, uint32_t rate, uint32_t channels, int flags = -1,
                                  int mode = -1) {
  std::shared_ptr<CodecParameters> p;
  if (flags >= 0) {
    auto mp3 = std::make_shared<Mp3AudioCodecParameters>();
    mp3->BitRate = 128;
    mp3->Flags = static_cast<uint16_t>(flags);
    mp3->Mode = static_cast<uint8_t>(mode);
    p = mp3;
  }
  return std::make_shared<AudioFormat>(type, rate, channels, p);
}

struct Fixture {
  Fixture(AudioCodecType fed, std::shared_ptr<AudioFormat> out) : format(std::move(out)) {
    // Has to come before SetOutputFormat, which picks the codec's input type from the announced
    // one.
    EXPECT_EQ(encoder->NegotiateAudioType(fed, stream), fed);
    // Kept for the test to assert on, because the ASSERT macros cannot be used in a constructor.
    ok = encoder->SetOutputFormat(format);
    encoder->SetSource(source);
  }
  void Feed(AudioCodecType type, int frames, int count) {
    for (int i = 0; i < count; ++i)
      source->Push(AudioFormat(type, format->GetSampleFreq(), format->GetNumChans()), 0,
                   Tone(frames, static_cast<int>(format->GetNumChans()), format->GetSampleFreq()), stream);
  }
  std::vector<int64_t> Pts() {
    std::vector<int64_t> pts;
    // Ends at the first buffer without audio, which the encoder passes on when the source has run
    // dry.
    for (MediaBuffer b = encoder->GetMediaData(); b.audio; b = encoder->GetMediaData()) {
      EXPECT_EQ(b.audio->GetCodecType(), format->GetCodecType());
      EXPECT_GT(b.audio->GetDataSize(), 0u);
      // The codec's output is not cut at frame boundaries; only the stream starts with a header.
      if (pts.empty()) EXPECT_EQ(b.audio->GetData()[0], 0xFF);
      pts.push_back(b.audio->GetPts());
    }
    return pts;
  }

  StreamDescPtr stream = std::make_shared<MediaStreamDesc>(L"e");
  std::shared_ptr<ScriptedSource> source = std::make_shared<ScriptedSource>();
  std::shared_ptr<AudioEncoderMpeg1> encoder = AudioEncoderMpeg1::Create();
  std::shared_ptr<AudioFormat> format;
  bool ok = false;
};

void ExpectSteps(const std::vector<int64_t>& pts, int64_t step) {
  // Without a lower bound, an encoder that returned nothing would pass the loop below.
  ASSERT_GE(pts.size(), 3u);
  for (size_t i = 0; i < pts.size(); ++i) EXPECT_EQ(pts[i], static_cast<int64_t>(i) * step);
}

TEST(AudioEncoderMpeg1Test, FeedsTheCodecInFrameStepsWithRunningTimes) {
  Fixture f(PCM16Fixed, Mpeg(MP3, 44100, 2));
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.encoder->GetCodecInputType(), PCM16Fixed);
  EXPECT_EQ(f.encoder->GetSamplesPerFrame(), 1152u);
  // 4000 is no multiple of 1152, so input buffers end inside codec frames, and yet the output
  // times must keep their step.
  f.Feed(PCM16Fixed, 4000, 10);
  ExpectSteps(f.Pts(), 1152);
  // The second round must start at 0 again, although source and format are the same.
  f.encoder->Restart();
  f.Feed(PCM16Fixed, 4000, 10);
  ExpectSteps(f.Pts(), 1152);

  // Below 32000 Hz an MP3 frame has half the samples, and the times step by 576.
  Fixture low(PCM16Fixed, Mpeg(MP3, 22050, 1));
  ASSERT_TRUE(low.ok);
  EXPECT_EQ(low.encoder->GetSamplesPerFrame(), 576u);
  low.Feed(PCM16Fixed, 2000, 10);
  ExpectSteps(low.Pts(), 576);
}

TEST(AudioEncoderMpeg1Test, FloatInputIsConvertedForTheCodec) {
  Fixture f(PCM32Float, Mpeg(MP2, 48000, 2));
  ASSERT_TRUE(f.ok);
  // A 32-bit float has 24 bits of precision, more than the 16-bit type holds, so the wider double
  // is chosen.
  EXPECT_EQ(f.encoder->GetCodecInputType(), PCM64Float);
  f.Feed(PCM32Float, 4800, 10);
  ExpectSteps(f.Pts(), 1152);
}

TEST(AudioEncoderMpeg1Test, TheRecordFollowsTheFormat) {
  const struct {
    const char* name;
    std::shared_ptr<AudioFormat> format;
    bool ok;
    // Expected values for the accepted formats; the refused rows leave them at 0. The mono row
    // asks for joint stereo and must still get the single channel mode, and the flags row has 0x05
    // joined with 0x10.
    int mode, flags;
  } cases[] = {
      {"44000 Hz", Mpeg(MP3, 44000, 2), false, 0, 0},
      {"AAC", Mpeg(AAC, 44100, 2), false, 0, 0},
      {"defaults", Mpeg(MP3, 44100, 2), true, MpegJointStereo, 0x10},
      {"mono", Mpeg(MP3, 44100, 1, 0, MpegJointStereo), true, MpegSingleChannel, 0x10},
      {"flags", Mpeg(MP3, 44100, 2, 0x0005, MpegStereo), true, MpegStereo, 0x15},
      {"dual", Mpeg(MP3, 44100, 2, 0, MpegDualChannel), false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = AudioEncoderMpeg1::Create();
    EXPECT_EQ(e->SetOutputFormat(c.format), c.ok);
    if (!c.ok) {
      // A refused format must not stay behind as the output format.
      EXPECT_FALSE(e->GetOutputFormat());
      continue;
    }
    EXPECT_EQ(e->GetParams().Mode, c.mode);
    EXPECT_EQ(e->GetParams().Flags, c.flags);
    EXPECT_EQ(e->GetCodecInputType(), PCM64Float);  // nothing announced
  }
  EXPECT_FALSE(CreateAudioStreamEncoder(AAC));
  EXPECT_TRUE(CreateAudioStreamEncoder(MP2));
}

TEST(AudioEncoderMpeg1Test, PassesWhatItCannotEncode) {
  Fixture f(PCM16Fixed, Mpeg(MP3, 44100, 2));
  ASSERT_TRUE(f.ok);
  MediaBuffer compressed;
  compressed.audio = AudioBuffer::CreateWithBytes(AudioFormat(MP3, 44100, 2), 100);
  compressed.stream = f.stream;
  // The handle is moved into the queue next, so the address is kept to show that the very same
  // buffer comes back.
  const AudioBuffer* c = compressed.audio.get();
  f.source->queue.push_back(std::move(compressed));
  auto mono = f.source->Push(AudioFormat(PCM16Fixed, 44100, 1), 0, Tone(1152, 1, 44100), f.stream);
  EXPECT_EQ(f.encoder->GetMediaData().audio.get(), c);
  // The codec reads two channels a frame: a mono buffer would be read past its end.
  EXPECT_EQ(f.encoder->GetMediaData().audio.get(), mono.get());
  // The output size cannot be chosen here: the request is answered with 0.
  EXPECT_EQ(f.encoder->SetOutputBufferFrames(1152, f.stream), 0);
  // The mono buffer came back unencoded but still made the encoder adopt its stream, so a request
  // for another stream is refused.
  EXPECT_EQ(f.encoder->NegotiateAudioType(PCM16Fixed, std::make_shared<MediaStreamDesc>(L"x")), AudioCodecUndefined);
}

}  // namespace
}  // namespace media
