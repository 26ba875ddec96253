/*
 * Runs the Opus encoder and decoder wrappers against each other on generated sine waves. In most
 * tests the encoder's OnEncoded callback wraps the packet in a buffer and passes it straight to a
 * decoder, so the checks inside the callback run while Encode is still working. Covered are signal
 * quality, the whole-frame rule, multistream defaults, settings, loss concealment, corrupt packets
 * and the default frame size. Decode sets the output's length to the end of the decoded audio, so
 * the tests resize a reused buffer before they need its full room again.
 */
#include "media/audio_codec_sync_opus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "media/audio_partitioner_pcm.h"
#include "media/library_init.h"
#include "media/opus_parameters.h"

namespace media {
namespace {

class OpusCodecTest : public ::testing::Test {
 protected:
  impl::LibraryInitTerm library_;

  // Each call makes a new parameter object, so a test may change the parameters, or let Init fill
  // them in, without touching another format.
  static AudioFormat Format(uint32_t channels, int32_t frameSize = OpusFrame10, uint32_t rate = 48000) {
    auto params = std::make_shared<OpusAudioCodecParameters>();
    params->FrameSize = frameSize;
    params->Application = OpusAppAudio;
    params->Bitrate = 128000;
    return AudioFormat(OPUS, rate, channels, params);
  }
  // Writes the same wave at half amplitude to all channels, at a fixed 48 kHz. Types other than
  // float are converted from the float version, so all types carry the same signal.
  static AudioBufferHandle Sine(AudioCodecType type, int64_t frames, uint32_t channels, double hz) {
    std::vector<float> samples(frames * channels);
    for (int64_t i = 0; i < frames; ++i)
      for (uint32_t c = 0; c < channels; ++c)
        samples[i * channels + c] = static_cast<float>(0.5 * std::sin(2 * M_PI * hz * i / 48000));
    auto floats = AudioBuffer::CreateWithFrames(AudioFormat(PCM32Float, 48000, channels), frames);
    floats->WriteFloat(samples.data(), frames, channels, false);
    if (type == PCM32Float) return floats;
    auto out = AudioBuffer::CreateWithFrames(AudioFormat(type, 48000, channels), frames);
    out->ConvertFrom(*floats, 0, 0);
    return out;
  }
};

TEST_F(OpusCodecTest, SineSurvivesPartitionerEncoderAndDecoder) {
  const AudioFormat format = Format(2);
  AudioEncoderSyncOpus encoder;
  AudioDecoderSyncOpus decoder;
  ASSERT_TRUE(encoder.Init(format));
  ASSERT_TRUE(decoder.Init(format));
  ASSERT_EQ(encoder.GetFrameSize(), SampleCounter(480));
  // The decoded signal lags the input by this many samples, which the comparison at the end has to
  // take into account.
  const int64_t delay = *encoder.GetDelay();
  EXPECT_GT(delay, 0);
  const uint32_t maxBytes = format.GetCodecParameters()->AsOpus()->MaxEncodedLength;

  auto memory = std::make_shared<AlignedMemoryBuffer>();
  auto packet = std::make_shared<AlignedMemoryBuffer>();
  std::vector<float> decoded;
  // 5760 frames are 120 ms at 48 kHz, the longest packet Opus allows.
  auto frame = AudioBuffer::CreateWithFrames(AudioFormat(PCM32Float, 48000, 2), 5760);
  // A failing ASSERT leaves just this lambda and encoding goes on. The check of the decoded size
  // after PushBuffer notices packets that went missing this way.
  encoder.OnEncoded = [&](const uint8_t* data, uint64_t bytes, const SampleCounter& frames) {
    EXPECT_LE(bytes, maxBytes);
    EXPECT_EQ(frames, 480);
    EXPECT_EQ(decoder.GetFrameChannels(data, bytes), 2);
    EXPECT_EQ(decoder.GetFrameSamples(data, bytes), 480);
    packet->PutDataToBuffer(0, data, bytes);
    frame->ResizeFrames(5760);
    ASSERT_EQ(decoder.Decode(packet, *frame, 0), 480);
    ASSERT_EQ(frame->GetFrameCount(), 480);
    const float* pcm = reinterpret_cast<const float*>(frame->GetData());
    // The samples are interleaved and both channels are equal, so the first one is enough.
    for (int i = 0; i < 480; ++i) decoded.push_back(pcm[i * 2]);
  };
  // The source is 16-bit while the partitioner is set up for float, so the path includes a change
  // of sample type as well as the cut into frames of 480.
  AudioPartitionerPcm partitioner(AudioFormat(PCM32Float, 48000, 2), 480);
  partitioner.OnFrame = [&](const AudioBuffer& pcm, const SampleCounter& offset) {
    EXPECT_EQ(encoder.Encode(memory, pcm, offset), 480);
  };
  // Half a second, 24000 frames, which makes exactly 50 packets with no remainder.
  const int64_t total = 48000 / 2;
  auto source = Sine(PCM16Fixed, total, 2, 1000);
  partitioner.PushBuffer(*source);
  ASSERT_EQ(decoded.size(), static_cast<size_t>(total));

  // Compare after the codec delay over a quarter second of steady signal.
  double xy = 0, xx = 0, yy = 0;
  // The first 100 ms are skipped so that the codec can settle. The last delay samples have no
  // decoded counterpart, which ends the loop early.
  for (int64_t i = 4800; i + delay < total; ++i) {
    const double x = 0.5 * std::sin(2 * M_PI * 1000 * i / 48000), y = decoded[i + delay];
    xy += x * y;
    xx += x * x;
    yy += y * y;
  }
  // The normalised correlation ignores loudness and measures shape and timing. A period is 48
  // samples here, so an error of 12 samples in the delay would already bring it close to 0.
  EXPECT_GT(xy / std::sqrt(xx * yy), 0.9);
}

TEST_F(OpusCodecTest, EncodeTakesOnlyWholeFrames) {
  AudioEncoderSyncOpus encoder;
  ASSERT_TRUE(encoder.Init(Format(2)));
  auto memory = std::make_shared<AlignedMemoryBuffer>();
  std::vector<int64_t> packets;
  encoder.OnEncoded = [&](const uint8_t*, uint64_t bytes, const SampleCounter& frames) {
    EXPECT_GT(bytes, 0u);
    packets.push_back(frames);
  };
  EXPECT_EQ(encoder.Encode(memory, *Sine(PCM32Float, 960, 2, 440), 0), 960);
  EXPECT_EQ(packets, (std::vector<int64_t>{480, 480}));
  // 700 is one frame of 480 and a rest of 220, so nothing is coded at all.
  EXPECT_EQ(encoder.Encode(memory, *Sine(PCM32Float, 700, 2, 440), 0), 0);
  // Behind offset 500 just 460 of the 960 frames remain, less than one frame.
  EXPECT_EQ(encoder.Encode(memory, *Sine(PCM32Float, 960, 2, 440), 500), 0);
  EXPECT_EQ(encoder.Encode(nullptr, *Sine(PCM32Float, 960, 2, 440), 0), 0);
  // Other sample types go through the float buffer, one packet per part of the input.
  packets.clear();
  // 1440 - 480 leaves 960 frames, hence two packets.
  EXPECT_EQ(encoder.Encode(memory, *Sine(PCM24Fixed, 1440, 2, 440), 480), 960);
  EXPECT_EQ(packets.size(), 2u);
  // Without OnEncoded the packets stay in the memory back to back.
  encoder.OnEncoded = nullptr;
  EXPECT_EQ(encoder.Encode(memory, *Sine(PCM16Fixed, 960, 2, 440), 0), 960);
  EXPECT_GT(memory->GetSize(), 2u);
  EXPECT_GT(encoder.GetMaxFrameBytes(), 0u);
  // After Close the queries return their values for a closed encoder, and Encode refuses input it
  // accepted before.
  encoder.Close();
  EXPECT_EQ(encoder.GetFrameSize(), SampleCounter(0));
  EXPECT_EQ(encoder.GetMaxFrameBytes(), 0u);
  EXPECT_EQ(encoder.GetBitrate(), -1);
  EXPECT_EQ(encoder.Encode(memory, *Sine(PCM32Float, 960, 2, 440), 0), 0);
}

TEST_F(OpusCodecTest, MultistreamDefaultsAndSettings) {
  AudioFormat three = Format(3);
  AudioEncoderSyncOpus encoder;
  ASSERT_TRUE(encoder.Init(three));
  // Init wrote the defaults into the parameters this format holds, so they can be read back here,
  // and the decoder gets the same layout.
  const auto* params = three.GetCodecParameters()->AsOpus();
  EXPECT_EQ(params->Streams, 3u);
  EXPECT_EQ(params->CoupledStreams, 0u);
  EXPECT_EQ(params->ChannelMapping, (std::vector<uint8_t>{0, 1, 2}));
  AudioDecoderSyncOpus decoder;
  ASSERT_TRUE(decoder.Init(three));
  auto memory = std::make_shared<AlignedMemoryBuffer>();
  auto output = AudioBuffer::CreateWithFrames(AudioFormat(PCM16Fixed, 48000, 3), 960);
  int64_t decodedFrames = 0;
  encoder.OnEncoded = [&](const uint8_t* data, uint64_t bytes, const SampleCounter&) {
    // The count comes from the decoder's configuration, because the packet header describes a
    // single stream.
    EXPECT_EQ(decoder.GetFrameChannels(data, bytes), 3);
    auto packet = std::make_shared<AlignedMemoryBuffer>();
    packet->PutDataToBuffer(0, data, bytes);
    decodedFrames += decoder.Decode(packet, *output, 0);
  };
  EXPECT_EQ(encoder.Encode(memory, *Sine(PCM32Float, 480, 3, 440), 0), 480);
  EXPECT_EQ(decodedFrames, 480);

  struct FecCase {
    int32_t loss;
    bool fec;
    bool expectOn;
  };
  // The pairs set the loss percentage and the FEC flag against each other: the result follows the
  // loss, not the flag.
  for (const FecCase& c : {FecCase{10, false, true}, FecCase{0, true, false}}) {
    AudioFormat format = Format(2);
    format.GetCodecParameters()->AsOpus()->PacketsLossPercents = c.loss;
    format.GetCodecParameters()->AsOpus()->FEC = c.fec;
    // Init on an open encoder replaces it; the first round turns the three-channel encoder into a
    // stereo one.
    ASSERT_TRUE(encoder.Init(format));
    EXPECT_EQ(encoder.IsInbandFecEnabled(), c.expectOn) << c.loss;
  }
  // 0 is the Opus success status here, not a rate. 64000 bits are 8000 bytes per second, so a
  // frame of 480 takes 80 bytes.
  EXPECT_EQ(encoder.SetBitrate(64000), 0);
  EXPECT_EQ(encoder.GetBitrate(), 64000);
  EXPECT_EQ(encoder.GetMaxFrameBytes(), 480u * 8000 / 48000);

  EXPECT_FALSE(encoder.Init(AudioFormat(OPUS, 48000, 2)));  // no parameters
  EXPECT_FALSE(encoder.Init(AudioFormat(G726, 8000, 1, CreateCodecParameters(G726))));
  EXPECT_FALSE(decoder.Init(AudioFormat(OPUS, 48000, 2)));
}

TEST_F(OpusCodecTest, DecoderConcealsLossAndRefusesCorruptPackets) {
  const AudioFormat format = Format(2, OpusFrame20);
  AudioEncoderSyncOpus encoder;
  AudioDecoderSyncOpus decoder;
  ASSERT_TRUE(encoder.Init(format));
  ASSERT_TRUE(decoder.Init(format));
  EXPECT_EQ(decoder.GetFrameSize(), 960);
  // No data asks for the length of a loss, which is the configured 20 ms frame.
  EXPECT_EQ(decoder.GetFrameSamples(nullptr, 0), 960);
  auto output = AudioBuffer::CreateWithFrames(AudioFormat(PCM32Float, 48000, 2), 2000);
  encoder.OnEncoded = [&](const uint8_t* data, uint64_t bytes, const SampleCounter&) {
    auto packet = std::make_shared<AlignedMemoryBuffer>();
    packet->PutDataToBuffer(0, data, bytes);
    EXPECT_EQ(decoder.GetFrameSamples(data, bytes), 960);
    output->ResizeFrames(2000);
    EXPECT_EQ(decoder.Decode(packet, *output, 0), 960);
  };
  auto memory = std::make_shared<AlignedMemoryBuffer>();
  ASSERT_EQ(encoder.Encode(memory, *Sine(PCM32Float, 1920, 2, 440), 0), 1920);

  output->ResizeFrames(2000);
  // An empty buffer counts as a loss. The 960 concealed frames start at 100, so the output ends at
  // 1060.
  EXPECT_EQ(decoder.Decode(std::make_shared<AlignedMemoryBuffer>(), *output, 100), 960);
  EXPECT_EQ(output->GetFrameCount(), 1060);
  output->ResizeFrames(1500);
  EXPECT_EQ(decoder.Decode(nullptr, *output, 1000), 0);  // less room than one frame
  EXPECT_EQ(output->GetFrameCount(), 1500);

  // Code 3 packets: no frame count byte, a zero count, 48 frames of 20 ms.
  const std::vector<std::vector<uint8_t>> corrupt = {{0x03}, {0x0B, 0x00}, {0x0B, 48, 1, 2, 3}};
  // With offset 10 there are 1490 free frames, enough for a 20 ms packet, so the refusal comes
  // from the packet and not from the room. The unchanged count shows that the output keeps its
  // length.
  for (const auto& bytes : corrupt) {
    EXPECT_EQ(decoder.GetFrameSamples(bytes.data(), bytes.size()), 0);
    auto packet = std::make_shared<AlignedMemoryBuffer>();
    packet->PutDataToBuffer(0, bytes.data(), bytes.size());
    EXPECT_EQ(decoder.Decode(packet, *output, 10), 0);
    EXPECT_EQ(output->GetFrameCount(), 1500);
  }
  AudioDecoderSyncOpus longFrames;
  ASSERT_TRUE(longFrames.Init(Format(2, OpusFrame120)));
  EXPECT_EQ(longFrames.GetFrameSize(), 5760);
  // Reset clears the codec's history but not the configured frame size, so a loss right after it
  // still gives 960 frames.
  decoder.Reset();
  output->ResizeFrames(960);
  EXPECT_EQ(decoder.Decode(nullptr, *output, 0), 960);
}

// A missing frame size reads as "Default": the encoder codes the default 10 ms frame, the decoder
// takes packets of any length and conceals a loss as long as the last packet.
TEST_F(OpusCodecTest, DefaultFrameSizeCodesTenMsAndDecodesAnyLength) {
  AudioEncoderSyncOpus encoder;
  ASSERT_TRUE(encoder.Init(Format(1, OpusFrameDefault)));
  EXPECT_EQ(encoder.GetFrameSize(), SampleCounter(480));
  AudioDecoderSyncOpus decoder;
  ASSERT_TRUE(decoder.Init(Format(1, OpusFrameDefault)));
  EXPECT_EQ(decoder.GetFrameSize(), 0);
  auto output = AudioBuffer::CreateWithFrames(AudioFormat(PCM32Float, 48000, 1), 5760);
  // Sends two packets of one length from a new encoder to the shared decoder, which is never
  // opened again and so has to cope with a change of length.
  auto decode = [&](const AudioFormat& sent, int64_t frames) {
    AudioEncoderSyncOpus peer;
    ASSERT_TRUE(peer.Init(sent));
    int64_t packets = 0;
    peer.OnEncoded = [&](const uint8_t* data, uint64_t bytes, const SampleCounter&) {
      auto packet = std::make_shared<AlignedMemoryBuffer>();
      packet->PutDataToBuffer(0, data, bytes);
      EXPECT_EQ(decoder.GetFrameSamples(data, bytes), frames);
      output->ResizeFrames(5760);
      EXPECT_EQ(decoder.Decode(packet, *output, 0), frames);
      ++packets;
    };
    auto memory = std::make_shared<AlignedMemoryBuffer>();
    ASSERT_EQ(peer.Encode(memory, *Sine(PCM32Float, 2 * frames, 1, 440), 0), 2 * frames);
    EXPECT_EQ(packets, 2);
  };
  // The lengths go up and then down again, so the concealment after each round must follow the
  // latest packet and not the first or the longest one.
  const std::pair<OpusFrameSize, int64_t> sent[] = {{OpusFrame10, 480}, {OpusFrame120, 5760}, {OpusFrame20, 960}};
  for (const auto& [size, frames] : sent) {
    SCOPED_TRACE(frames);
    decode(Format(1, size), frames);
    output->ResizeFrames(5760);
    // No frame size is configured, so the decoder asks Opus for the duration of the last packet it
    // decoded.
    EXPECT_EQ(decoder.Decode(nullptr, *output, 0), frames);
  }
  // Before any packet a loss is one default frame.
  AudioDecoderSyncOpus fresh;
  ASSERT_TRUE(fresh.Init(Format(1, OpusFrameDefault)));
  output->ResizeFrames(5760);
  EXPECT_EQ(fresh.Decode(nullptr, *output, 0), 480);
}

}  // namespace
}  // namespace media
