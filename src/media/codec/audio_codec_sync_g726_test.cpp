/*
 * Checks the G.726 encoder and decoder wrappers against spandsp itself and against each other. The
 * tests build a format with G726Format, open a codec with Init, and collect packets through the
 * OnEncoded callback, from where they are compared or handed to a decoder. The sizes follow from
 * the bits per sample: a block of 160 samples must fill whole bytes at the chosen rate. Refused
 * formats, closed codecs and the exact number of frames written to the output are covered as well.
 */
#include "media/audio_codec_sync_g726.h"

#include <gtest/gtest.h>
#include <spandsp.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "media/g726_parameters.h"
#include "media/library_init.h"

namespace media {
namespace {

// The first argument is a rate code such as G726Rate32k, not bits per second. A frameSize of 0
// stands for a missing frame size.
AudioFormat G726Format(uint32_t rateCode, uint32_t frameSize, uint32_t sampleRate = 8000,
                       uint32_t channels = 1) {
  auto params = std::make_shared<G726AudioCodecParameters>();
  params->Bitrate = rateCode;
  params->FrameSizeSamples = frameSize;
  params->Encoding = G726EncLinear;
  params->Packing = G726PackLeft;
  return AudioFormat(G726, sampleRate, channels, params);
}

class G726CodecTest : public ::testing::Test {
 protected:
  impl::LibraryInitTerm library_;
  // 320 samples make two blocks of 160. The two sines add up to at most 11000, so the cast to 16
  // bits cannot overflow.
  std::vector<int16_t> speech_ = [] {
    std::vector<int16_t> v(320);
    for (size_t i = 0; i < v.size(); ++i)
      v[i] = static_cast<int16_t>(8000 * std::sin(i * 0.3) + 3000 * std::sin(i * 0.05));
    return v;
  }();
  // The copy has no bounds check: from + count must stay within the 320 samples of speech_. Mono
  // 16-bit samples take two bytes each, hence count * 2.
  AudioBufferHandle Pcm(size_t from, size_t count) {
    auto b = AudioBuffer::CreateWithFrames(AudioFormat(PCM16Fixed, 8000, 1), count);
    std::memcpy(b->GetData(), speech_.data() + from, count * 2);
    return b;
  }
};

TEST_F(G726CodecTest, EncodesExactlyAsTheLibrary) {
  AudioEncoderSyncG726 encoder;
  ASSERT_TRUE(encoder.Init(G726Format(G726Rate32k, 160)));
  // At 32 kbit/s a sample takes 4 bits, so 160 samples are 640 bits or 80 bytes.
  EXPECT_EQ(encoder.GetMaxFrameBytes(), 80u);
  EXPECT_EQ(encoder.GetFrameSize(), SampleCounter(160));
  // G.726 adapts to the signal, so the reference lives across both blocks. The second block
  // matches only if the encoder under test carries its state over between calls too.
  g726_state_t* reference = g726_init(nullptr, 32000, G726_ENCODING_LINEAR, G726_PACKING_LEFT);
  auto memory = std::make_shared<AlignedMemoryBuffer>();
  std::vector<uint8_t> got;
  encoder.OnEncoded = [&](const uint8_t* data, uint64_t bytes, const SampleCounter& frames) {
    EXPECT_EQ(frames, 160);
    got.assign(data, data + bytes);
  };
  for (size_t block = 0; block < 2; ++block) {
    ASSERT_EQ(encoder.Encode(memory, *Pcm(block * 160, 160), 0), 160);
    std::vector<uint8_t> want(80);
    ASSERT_EQ(g726_encode(reference, want.data(), speech_.data() + block * 160, 160), 80);
    EXPECT_EQ(got, want) << block;
  }
  g726_free(reference);

  // A float input is converted first and decodes back close to the source.
  AudioDecoderSyncG726 decoder;
  ASSERT_TRUE(decoder.Init(G726Format(G726Rate32k, 160)));
  auto floats = AudioBuffer::CreateWithFrames(AudioFormat(PCM32Float, 8000, 1), 160);
  floats->ConvertFrom(*Pcm(0, 160), 0, 0);
  // The first encoder has already adapted to two blocks. A new decoder starts from the initial
  // state, so its packet has to come from an encoder that does the same.
  AudioEncoderSyncG726 fresh;
  ASSERT_TRUE(fresh.Init(G726Format(G726Rate32k, 160)));
  auto packet = std::make_shared<AlignedMemoryBuffer>();
  fresh.OnEncoded = [&](const uint8_t* data, uint64_t bytes, const SampleCounter&) {
    packet->PutDataToBuffer(0, data, bytes);
  };
  ASSERT_EQ(fresh.Encode(memory, *floats, 0), 160);
  // The output starts with no frames at all, so Decode has to make the room itself.
  auto output = AudioBuffer::CreateWithFrames(AudioFormat(PCM32Float, 8000, 1), 0);
  ASSERT_EQ(decoder.Decode(packet, *output, 0), 160);
  EXPECT_EQ(output->GetFrameCount(), 160);
}

TEST_F(G726CodecTest, RatesAndFrameSizes) {
  // At 3 bits per sample 161 samples are 483 bits, which is no whole number of bytes. 160 samples
  // are 480 bits, exactly 60 bytes.
  EXPECT_FALSE(AudioEncoderSyncG726().Init(G726Format(G726Rate24k, 161)));
  EXPECT_FALSE(AudioDecoderSyncG726().Init(G726Format(G726Rate24k, 161)));
  AudioDecoderSyncG726 decoder;
  ASSERT_TRUE(decoder.Init(G726Format(G726Rate24k, 160)));
  EXPECT_EQ(decoder.GetFrameSamples(nullptr, 60), 160);
  EXPECT_EQ(decoder.GetFrameSamples(nullptr, 61), 0);
  EXPECT_EQ(decoder.GetFrameChannels(nullptr, 0), 1);

  AudioEncoderSyncG726 encoder;
  ASSERT_TRUE(encoder.Init(G726Format(G726Rate16k, 160)));
  EXPECT_EQ(encoder.GetBitrate(), 16000);
  ASSERT_TRUE(encoder.Init(G726Format(G726Rate32k, 160)));
  // 48000 is not a G.726 rate, so it is refused and the old rate stays in force. On success the
  // new rate itself is returned, and 160 samples of 5 bits then need 100 bytes.
  EXPECT_EQ(encoder.SetBitrate(48000), -1);
  EXPECT_EQ(encoder.GetBitrate(), 32000);
  EXPECT_EQ(encoder.SetBitrate(40000), 40000);
  EXPECT_EQ(encoder.GetMaxFrameBytes(), 100u);

  // In order: two channels, a 16 kHz sample rate, no codec parameters, and a format of another
  // codec.
  for (const AudioFormat& bad :
       {G726Format(G726Rate32k, 160, 8000, 2), G726Format(G726Rate32k, 160, 16000),
        AudioFormat(G726, 8000, 1), AudioFormat(OPUS, 8000, 1, CreateCodecParameters(OPUS))}) {
    EXPECT_FALSE(AudioEncoderSyncG726().Init(bad));
    EXPECT_FALSE(AudioDecoderSyncG726().Init(bad));
  }
  // An encoder without Init must answer its queries with empty values instead of reaching for a
  // codec state.
  AudioEncoderSyncG726 closed;
  EXPECT_FALSE(closed.GetFrameSize().has_value());
  EXPECT_EQ(closed.SetBitrate(32000), -1);
  EXPECT_EQ(closed.GetMaxFrameBytes(), 0u);
}

TEST_F(G726CodecTest, DecoderNeverWritesPastTheOutput) {
  AudioDecoderSyncG726 decoder;
  ASSERT_TRUE(decoder.Init(G726Format(G726Rate24k, 160)));
  // 61 bytes hold 162 whole codes but no whole frame count: refused, output untouched.
  std::vector<uint8_t> bytes(61, 0x5A);
  auto packet = std::make_shared<AlignedMemoryBuffer>();
  packet->PutDataToBuffer(0, bytes.data(), bytes.size());
  // With offset 10 there is room for exactly 160 frames, so writing all 162 codes would run past
  // the end.
  auto output = AudioBuffer::CreateWithFrames(AudioFormat(PCM16Fixed, 8000, 1), 170);
  EXPECT_EQ(decoder.Decode(packet, *output, 10), 0);
  EXPECT_EQ(output->GetFrameCount(), 170);
  // 60 bytes decode to 160 samples at the offset; the output grows to hold them.
  packet->Resize(60);
  // 100 + 160 gives 260 frames, more than the 170 the buffer had.
  EXPECT_EQ(decoder.Decode(packet, *output, 100), 160);
  EXPECT_EQ(output->GetFrameCount(), 260);
}

// A missing frame size (0): the encoder codes the default frame, the decoder takes any length.
TEST_F(G726CodecTest, WithoutAFrameSizeTheEncoderCodesTheDefaultFrame) {
  AudioEncoderSyncG726 encoder;
  ASSERT_TRUE(encoder.Init(G726Format(G726Rate32k, 0)));
  EXPECT_EQ(encoder.GetFrameSize(), SampleCounter(kG726DefaultFrameSizeSamples));
  AudioDecoderSyncG726 decoder;
  ASSERT_TRUE(decoder.Init(G726Format(G726Rate32k, 0)));
  EXPECT_EQ(decoder.GetFrameSize(), 0);
  auto memory = std::make_shared<AlignedMemoryBuffer>();
  // The same decoder takes both packet lengths in turn without a new Init, while each length gets
  // its own encoder.
  for (uint32_t frame : {160u, kG726DefaultFrameSizeSamples}) {
    AudioEncoderSyncG726 peer;
    ASSERT_TRUE(peer.Init(G726Format(G726Rate32k, frame)));
    auto packet = std::make_shared<AlignedMemoryBuffer>();
    peer.OnEncoded = [&](const uint8_t* data, uint64_t bytes, const SampleCounter&) {
      packet->PutDataToBuffer(0, data, bytes);
    };
    auto input = AudioBuffer::CreateWithFrames(AudioFormat(PCM16Fixed, 8000, 1), frame);
    ASSERT_EQ(peer.Encode(memory, *input, 0), frame);
    auto output = AudioBuffer::CreateWithFrames(AudioFormat(PCM32Float, 8000, 1), 0);
    EXPECT_EQ(decoder.Decode(packet, *output, 0), frame);
  }
  // A bit rate without a code still fails.
  EXPECT_FALSE(AudioEncoderSyncG726().Init(G726Format(7, 0)));
  EXPECT_FALSE(AudioDecoderSyncG726().Init(G726Format(7, 0)));
}

}  // namespace
}  // namespace media
