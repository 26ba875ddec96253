/*
 * Checks the compressed sender from the outside, by reading the datagrams a UDP peer receives or
 * the packets a pipe collects. A fake encoder with a fixed output size pins down the fragmentation
 * limits byte by byte, while the Opus and G.726 tests run the library's own encoders through the
 * factory. Each test builds its parameters with Params, which points the sender at the fixture's
 * peer. The last test walks through the ways Init can fail.
 */
#include "rtp_audio_sender_compressed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "media/g726_parameters.h"
#include "media/opus_parameters.h"
#include "net_testing/udp_peer.h"
#include "rtp/rtp_header.h"
#include "rtp_testing/rtp_sender_test_support.h"

namespace Network {
namespace {

using net_testing::RawUdpPeer;
using ::rtp_testing::AsString;
using ::rtp_testing::Be16;
using ::rtp_testing::Be32;

// Encodes every frame of `frameSize` sample frames into `bytes` bytes numbered 0, 1, 2 ... (mod 256).
class FixedSizeEncoder : public media::IAudioStreamEncoderSync {
 public:
  FixedSizeEncoder(int64_t frameSize, uint64_t bytes) : frameSize_(frameSize), bytes_(bytes) {}
  void Deinit() override {}
  void Reset() override {}
  void Close() override {}
  bool Init(const media::AudioFormat&) override { return true; }
  void ResetCodecState() override {}
  std::vector<media::AudioCodecType> GetSupportedInputTypes() const override { return {media::PCM32Float}; }
  bool PrepareEncode(const std::shared_ptr<media::AlignedMemoryBuffer>&, const media::AudioBuffer&,
                     media::SampleCounter) override {
    return true;
  }
  std::optional<media::SampleCounter> GetFrameSize() const override { return media::SampleCounter(frameSize_); }
  std::optional<media::SampleCounter> GetDelay() const override { return media::SampleCounter(0); }
  media::SampleCounter Encode(const std::shared_ptr<media::AlignedMemoryBuffer>& output,
                              const media::AudioBuffer& input, media::SampleCounter offset) override {
    // Accepts exactly one frame; any other length returns 0, which the sender treats as a failed
    // encode.
    if (input.GetFrameCount() - offset != frameSize_ || !output->Resize(bytes_)) return 0;
    for (uint64_t i = 0; i < bytes_; ++i) output->GetData()[i] = static_cast<uint8_t>(i);
    // Delivers the bytes before returning, so the sender has sent the packets by the time Encode
    // ends.
    if (OnEncoded) OnEncoded(output->GetData(), bytes_, media::SampleCounter(frameSize_));
    return frameSize_;
  }
  int SetBitrate(int) override { return 0; }
  int GetBitrate() const override { return 0; }
  // The sender sizes its output buffer from this with half as much on top, so the Resize in Encode
  // has room.
  uint64_t GetMaxFrameBytes() const override { return bytes_; }

 private:
  int64_t frameSize_;
  uint64_t bytes_;
};

// Uses the encoder that the test stored in `encoder`, which must be set before Init; a null one
// makes Init fail.
class FakeEncoderSender : public RtpAudioSenderCompressed {
 public:
  using RtpAudioSenderCompressed::RtpAudioSenderCompressed;
  std::shared_ptr<media::IAudioStreamEncoderSync> encoder;

 protected:
  std::shared_ptr<media::IAudioStreamEncoderSync> MakeEncoder(int32_t) override { return encoder; }
};

// Opus frames of 20 ms, so 960 sample frames at 48000 Hz, and about 160 bytes each at 64000 bits
// per second. The fake encoder ignores these settings and uses its own frame size.
media::AudioFormat OpusFormat(uint32_t rate, uint32_t channels) {
  auto params = std::make_shared<media::OpusAudioCodecParameters>();
  params->FrameSize = media::OpusFrame20;
  params->Application = media::OpusAppAudio;
  params->Bitrate = 64000;
  return media::AudioFormat(media::OPUS, rate, channels, params);
}

// Interleaved float sine frames.
media::AudioBufferHandle Sine(uint32_t rate, uint32_t channels, int64_t frames, int64_t start) {
  auto buffer = media::AudioBuffer::CreateWithFrames(media::AudioFormat(media::PCM32Float, rate, channels), frames);
  std::vector<float> samples;
  // `start` keeps the phase going, so blocks pushed one after another form one unbroken 440 Hz
  // tone; all channels carry the same samples.
  for (int64_t i = 0; i < frames; ++i)
    for (uint32_t c = 0; c < channels; ++c)
      samples.push_back(static_cast<float>(0.3 * std::sin(2 * M_PI * 440 * double(start + i) / rate)));
  buffer->WriteFloat(samples.data(), frames, channels, false);
  return buffer;
}

class CompressedSenderTest : public ::rtp_testing::SenderTestBase {
 protected:
  RtpAudioSenderParams Params(const media::AudioFormat& format, uint32_t version) {
    RtpAudioSenderParams p;
    p.Name = L"Dev";
    p.RtpFormat = format;
    p.ProtocolVersion = version;
    p.IpAddress1 = peer_.Addr();
    return p;
  }
  // Gives up at the first wait of 5 seconds without a datagram and returns what it has, so callers
  // check the size before indexing.
  std::vector<std::string> Take(size_t count) {
    std::vector<std::string> out;
    while (out.size() < count)
      if (auto d = peer_.Receive(5000))
        out.push_back(*d);
      else
        break;
    return out;
  }

  RawUdpPeer peer_;
};

TEST_F(CompressedSenderTest, FramesTooBigForOneDatagramAreFragmented) {
  struct Case {
    uint64_t bytes;
    std::vector<size_t> sizes;
  };
  // A plain packet has 12 header bytes, so 1460 bytes just fill a datagram of 1472. One byte more
  // switches to 20-byte fragment headers with 1452 bytes of payload: 1461 splits into 1452 and 9,
  // the latter sent as 29. 2904 is exactly two full payloads and still gets a third fragment,
  // which is only its header.
  for (const Case& c : {Case{1460, {1472}}, Case{1461, {1472, 29}}, Case{2904, {1472, 1472, 20}}}) {
    FakeEncoderSender sender(registry_, {}, L"Dev", net_);
    sender.encoder = std::make_shared<FixedSizeEncoder>(480, c.bytes);
    ASSERT_TRUE(sender.Init(Params(OpusFormat(48000, 2), RtpProtocolCompressedLavx)).IsOk());
    sender.Push(*Sine(48000, 2, 960, 0));  // two encoded frames
    const auto got = Take(2 * c.sizes.size());
    ASSERT_EQ(got.size(), 2 * c.sizes.size()) << c.bytes;
    const bool fragmented = c.sizes.size() > 1 || c.bytes > 1460;
    std::string frame;
    for (size_t i = 0; i < got.size(); ++i) {
      const std::string& d = got[i];
      const size_t index = i % c.sizes.size();
      EXPECT_EQ(d.size(), c.sizes[index]) << c.bytes << " packet " << i;
      // The marker bit is the top bit of this byte, so 81 means payload type 81 with the marker
      // clear.
      EXPECT_EQ(static_cast<uint8_t>(d[1]), 81);
      // Sequence numbers run on across fragments and frames, while the timestamp below steps by
      // 480 only when the next encoded frame begins.
      EXPECT_EQ(Be16(d, 2), i);
      EXPECT_EQ(Be32(d, 4), 480 * (i / c.sizes.size())) << c.bytes << " packet " << i;
      EXPECT_EQ(GetRtpExtension(reinterpret_cast<const uint8_t*>(d.data())), fragmented);
      if (fragmented) {
        // The fragment fields follow the 12-byte header: one fixed word, then the index and the
        // count, which puts the payload at byte 20.
        EXPECT_EQ(Be32(d, 12), 0x00010000u);
        EXPECT_EQ(Be16(d, 16), index);
        EXPECT_EQ(Be16(d, 18), c.sizes.size());
        // Only the first encoded frame is put back together; the second one serves the size and
        // numbering checks.
        if (i < c.sizes.size()) frame += d.substr(20);
      } else if (i == 0) {
        frame = d.substr(12);
      }
    }
    ASSERT_EQ(frame.size(), c.bytes);
    // The encoder wrote a running count, so a lost, swapped or overlapping fragment breaks the
    // sequence here.
    for (size_t i = 0; i < frame.size(); ++i) ASSERT_EQ(static_cast<uint8_t>(frame[i]), i % 256) << i;
  }
}

// 3000 bytes would need fragments over UDP; through the pipe they travel as one packet of 3000 +
// 12 bytes with no extension.
TEST_F(CompressedSenderTest, PipeTakesABigFrameWhole) {
  PacketPipeManager pipes;
  ::rtp_testing::PipeCollector collector;
  auto sink = pipes.GetPipe(L"rtp", &collector);
  sink->AddReceiver(&collector, &collector);
  auto params = Params(OpusFormat(48000, 2), RtpProtocolCompressedLavx);
  params.UseTcp = true;
  params.PipeManager = &pipes;
  params.PipeId = L"rtp";
  {
    // The scope destroys the sender before the packets are read and the sink is released.
    FakeEncoderSender sender(registry_, {}, L"Dev", net_);
    sender.encoder = std::make_shared<FixedSizeEncoder>(480, 3000);
    ASSERT_TRUE(sender.Init(params).IsOk());
    sender.Push(*Sine(48000, 2, 480, 0));
    // The parameters still hold the peer's address, so this shows that UseTcp keeps the audio off
    // UDP.
    EXPECT_FALSE(peer_.Receive(20));
  }
  const auto packets = collector.Packets();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].size(), 3012u);
  EXPECT_FALSE(GetRtpExtension(packets[0].data()));
  sink->Release(&collector);
}

TEST_F(CompressedSenderTest, OpusSendsOnePacketPerFrame) {
  // The factory picks the sender class from the format; the cast below confirms its choice.
  auto sender = CreateRtpAudioSender(registry_, {}, OpusFormat(48000, 2), L"Dev", net_);
  ASSERT_NE(dynamic_cast<RtpAudioSenderCompressed*>(sender.get()), nullptr);
  ASSERT_TRUE(sender->Init(Params(OpusFormat(48000, 2), RtpProtocolCompressed)).IsOk());
  // 10 ms pushes, 20 ms frames: a push shorter than a frame sends nothing yet.
  sender->Push(*Sine(48000, 2, 480, 0));
  EXPECT_FALSE(peer_.Receive(20));
  std::vector<float> left(480), right(480);
  for (int push = 1; push < 6; ++push) {
    // Odd pushes arrive as separate channels and even ones interleaved. Both fill the same cutter,
    // so each 20 ms frame is made of one push of each kind.
    if (push % 2) {
      auto block = Sine(48000, 2, 480, push * 480);
      block->ReadFloatChannels(std::vector<float*>{left.data(), right.data()}.data(), 2);
      sender->PushChannels({left.data(), right.data()}, 480);
    } else {
      sender->Push(*Sine(48000, 2, 480, push * 480));
    }
  }
  // Six pushes of 480 make 2880 sample frames, which is three Opus frames of 960 with nothing left
  // over.
  const auto got = Take(3);
  ASSERT_EQ(got.size(), 3u);
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(static_cast<uint8_t>(got[i][1]), 81);
    EXPECT_EQ(Be16(got[i], 2), i);
    EXPECT_EQ(Be32(got[i], 4), 960 * i);
    EXPECT_GT(got[i].size(), 12u + 10);
  }
  EXPECT_EQ(SenderCounter("packets_count"), 3);
  // Both kinds of push are counted: six times 10000 microseconds.
  EXPECT_EQ(SenderCounter("total_audio_processed_mks"), 60000);
}

TEST_F(CompressedSenderTest, G726TakesTheConfiguredPayloadTypeUnderLavx) {
  auto g726 = std::make_shared<media::G726AudioCodecParameters>();
  g726->Bitrate = media::G726Rate32k;
  g726->FrameSizeSamples = 160;
  g726->Encoding = media::G726EncLinear;
  g726->Packing = media::G726PackLeft;
  const media::AudioFormat format(media::G726, 8000, 1, g726);
  // A configured payload type goes out as given; without one, this codec and protocol version
  // yield 0.
  for (std::optional<uint16_t> configured : {std::optional<uint16_t>(96), std::optional<uint16_t>()}) {
    auto params = Params(format, RtpProtocolCompressedLavx);
    params.PayloadType = configured;
    auto sender = CreateRtpAudioSender(registry_, {}, format, L"Dev", net_);
    ASSERT_TRUE(sender->Init(params).IsOk());
    sender->Push(*Sine(8000, 1, 160, 0));
    auto d = peer_.Receive(5000);
    ASSERT_TRUE(d);
    EXPECT_EQ(static_cast<uint8_t>((*d)[1]), configured ? 96 : 0);
    EXPECT_EQ(d->size(), 12u + 80);  // 160 samples of 4 bits
  }
}

TEST_F(CompressedSenderTest, InitErrors) {
  // Attaches Opus parameters whatever the codec, so that AAC and MP3 pass the check for missing
  // parameters and fail later, at the encoder.
  auto withParams = [](media::AudioCodecType type) {
    return media::AudioFormat(type, 48000, 2, std::make_shared<media::OpusAudioCodecParameters>());
  };
  struct Case {
    media::AudioFormat format;
    std::wstring error;
    std::wstring line;
  };
  // Ordered by how far Init gets: format check, codec kind, parameters, encoder creation, frame
  // size, encoder setup. Opus does not run at 44100 Hz, which triggers the last one, the only case
  // here that expects a log line.
  const std::vector<Case> cases = {
      {media::AudioFormat(), L"Can't initialize RtpAudioSender: audio format is invalid", L""},
      {media::AudioFormat(media::PCM16Fixed, 48000, 2), L"Can't init RtpAudioSenderCompressed with the following codec: ",
       L""},
      {media::AudioFormat(media::OPUS, 48000, 2), L"Can't get codec parameters from compressed audio format.", L""},
      {withParams(media::AAC), L"Encoder of requested type was not created: AAC", L""},
      {withParams(media::MP3), L"Init: Encoder MP3 reports no frame size", L""},
      {OpusFormat(44100, 2), L"Init: Encoder OPUS setup failed",
       L"RtpAudioSender \"Dev.Sender\": Init: Encoder OPUS setup failed"},
  };
  for (const Case& c : cases) {
    RtpAudioSenderCompressed sender(registry_, {}, L"Dev", net_);
    ErrInfo result = sender.Init(Params(c.format, RtpProtocolCompressedLavx));
    // Compares only the beginning, because one message ends with the text of the format.
    EXPECT_EQ(result.GetText().substr(0, c.error.size()), c.error) << c.format.ToString();
    result.SetChecked();
    if (!c.line.empty()) {
      ASSERT_GE(log_->Find(c.line), 0) << log_->Dump();
      EXPECT_EQ(log_->Entries()[log_->Find(c.line)].level, 0);
    }
    // The sender stays silent.
    sender.Push(*Sine(48000, 2, 4800, 0));
  }
  // One wait covers all the cases, since every sender was aimed at the same peer.
  EXPECT_FALSE(peer_.Receive(20));
}

}  // namespace
}  // namespace Network
