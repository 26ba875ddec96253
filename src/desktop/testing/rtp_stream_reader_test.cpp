#include "desktop_testing/rtp_stream_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/metrics_registry.h"
#include "json/parsing_builder.h"
#include "json/value.h"
#include "media/audio_codec_sync.h"
#include "media/audio_format.h"
#include "media/codec_parameters.h"
#include "net/net_manager.h"
#include "net_testing/udp_peer.h"
#include "rtp/rtp_audio_sender.h"
#include "rtp/rtp_header.h"
#include "rtp/rtp_packet_transformer.h"
#include "rtp_client_testing/voice_signals.h"

namespace DesktopTest {
namespace {

constexpr double kToneHz = 1000;

// The format the client sends in once the server named a codec and its settings, read as the client
// reads "connect".
media::AudioFormat ClientFormat(const std::wstring& codec, const std::wstring& settings, uint32_t rate,
                                uint32_t channels) {
  const media::AudioCodecType type =
      codec.empty() ? media::PCM16Fixed : media::AudioCodecTypeFromString(codec);
  JSON::Value json;
  const bool given = !settings.empty() && JSON::ParseText(settings, json);
  return media::AudioFormat(type, rate, channels, media::ReadCodecParameters(type, given ? &json : nullptr));
}

// Passes every packet on and counts it: the datagrams a push has sent.
class PacketCounter : public Network::IRtpPacketTransformer {
 public:
  std::vector<std::unique_ptr<Network::Packet>> Transform(std::unique_ptr<Network::Packet> packet) override {
    ++count;
    std::vector<std::unique_ptr<Network::Packet>> out;
    out.push_back(std::move(packet));
    return out;
  }
  std::atomic<size_t> count{0};
};

// The datagrams of a tone of `blocks` 10 ms blocks, pushed into the client's real sender of that
// format, as they arrive at a loopback UDP port. Each push is read off before the next one so the
// socket never overflows.
std::vector<std::string> SendTone(const media::AudioFormat& format, int blocks) {
  Network::net_testing::RawUdpPeer peer;
  auto counter = std::make_shared<PacketCounter>();
  metrics::Registry registry;
  auto net = Network::CreateNetManager(L"RtpStreamReaderTest", true, 0, false);
  std::vector<std::string> datagrams;
  {
    auto sender = Network::CreateRtpAudioSender(registry, {}, format, L"Client", net);
    EXPECT_TRUE(sender);
    if (!sender) return {};
    Network::RtpAudioSenderParams params;
    params.Name = L"Client";
    params.RtpFormat = format;
    params.IpAddress1 = peer.Addr();
    params.PacketTransformer = counter;
    ErrInfo started = sender->Init(params);
    EXPECT_TRUE(started.IsOk()) << format.ToString() << ": " << started.GetText();
    if (!started.IsOk()) return {};
    const uint32_t rate = format.GetSampleFreq(), frames = rate / 100, channels = format.GetNumChans();
    std::vector<std::vector<float>> planes(channels, std::vector<float>(frames));
    std::vector<float*> pointers;
    for (auto& plane : planes) pointers.push_back(plane.data());
    int64_t n = 0;
    for (int block = 0; block < blocks; ++block) {
      for (uint32_t f = 0; f < frames; ++f, ++n)
        for (auto& plane : planes) plane[f] = float(0.5 * std::sin(2 * M_PI * kToneHz * double(n) / rate));
      sender->PushChannels(pointers, frames);
      while (datagrams.size() < counter->count.load()) {
        auto datagram = peer.Receive(10000);
        EXPECT_TRUE(datagram) << "datagram " << datagrams.size() << " of " << counter->count.load();
        if (!datagram) return datagrams;
        datagrams.push_back(*datagram);
      }
    }
    sender->Deinit();
  }
  return datagrams;
}

struct Stream {
  std::vector<RtpStreamReader::Arrival> arrivals;
  std::vector<float> samples;
  std::vector<std::string> breaks;
  uint64_t frames = 0;
};

// The datagrams read in order, those at the `dropped` indices left out.
Stream ReadAll(RtpStreamReader& reader, const std::vector<std::string>& datagrams,
               const std::set<size_t>& dropped = {}) {
  Stream s;
  for (size_t i = 0; i < datagrams.size(); ++i) {
    if (dropped.count(i)) continue;
    const auto read = reader.Read(datagrams[i]);
    if (!read) continue;
    if (!s.arrivals.empty())
      if (auto text = RtpStreamReader::Break(s.arrivals.back(), read->arrival)) s.breaks.push_back(*text);
    s.arrivals.push_back(read->arrival);
    s.samples.insert(s.samples.end(), read->samples.begin(), read->samples.end());
    s.frames += read->arrival.frames;
  }
  return s;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& line : lines) all += line + "\n";
  return all;
}

// The client's stream in each codec the server may name: continuous, it reads without a break, as
// long as it was, and as the tone that went in; each lost datagram is one break.
TEST(RtpStreamReader, ReadsTheClientsStreamInEveryCodec) {
  struct Case {
    const wchar_t* codec;
    const wchar_t* settings;
    uint32_t rate;
    uint32_t channels;
    uint8_t payloadType;
    bool fragmented;  // frames too large for one datagram
  } cases[] = {
      {L"", L"", 16000, 2, 80, false},
      {L"OPUS", LR"({"Bitrate":"32000"})", 16000, 2, 81, false},
      // Opus packs at most 1275 bytes a stream: four channels, each a stream, fill more than a datagram.
      {L"OPUS", LR"({"FrameSize":"60","Bitrate":"510000","VBR":false,"MaxEncodedLength":4000})", 16000, 4, 81,
       true},
      {L"CompressedPCM", L"", 16000, 2, 82, false},
      {L"CompressedPCM", LR"({"FrameLengthMs":10,"PcmCodecType":"PCM24Fixed"})", 16000, 2, 82, false},
      {L"G726", LR"({"Bitrate":"32Kbit_s","FrameSizeSamples":160})", 8000, 1, 0, false},
  };
  constexpr int kBlocks = 120;  // 1.2 s: whole frames of every case
  for (const Case& c : cases) {
    SCOPED_TRACE(std::wstring(c.codec) + L" " + c.settings);
    const auto datagrams = SendTone(ClientFormat(c.codec, c.settings, c.rate, c.channels), kBlocks);
    ASSERT_GT(datagrams.size(), 10u);
    size_t fragments = 0;
    for (const auto& d : datagrams) {
      ASSERT_EQ(Network::GetRtpPacketPayloadType(reinterpret_cast<const uint8_t*>(d.data())), c.payloadType);
      fragments += Network::GetRtpExtension(reinterpret_cast<const uint8_t*>(d.data())) ? 1 : 0;
    }
    EXPECT_EQ(fragments > 0, c.fragmented)
        << fragments << " fragments of " << datagrams.size() << " datagrams";

    // A reader as the server makes it, told the client's channel count as its login names it.
    const auto read = [&c, &datagrams](const std::set<size_t>& dropped) {
      RtpStreamReader reader(c.rate, c.codec, c.settings);
      reader.SetChannels(c.channels);
      return ReadAll(reader, datagrams, dropped);
    };
    const Stream whole = read({});
    EXPECT_EQ(whole.breaks.size(), 0u) << Joined(whole.breaks);
    const uint64_t frames = uint64_t(kBlocks) * c.rate / 100;
    EXPECT_EQ(whole.frames, frames);
    EXPECT_EQ(whole.samples.size(), frames);
    EXPECT_NEAR(rtp_client_testing::HeardHz(whole.samples, c.rate, whole.samples.size() / 2), kToneHz, 10);
    EXPECT_GT(rtp_client_testing::ToneShare(whole.samples, whole.samples.size() / 2), 0.9);

    // Two datagrams lost apart from each other: two breaks, whatever they carried.
    const Stream gapped = read({datagrams.size() / 3, 2 * datagrams.size() / 3});
    EXPECT_EQ(gapped.breaks.size(), 2u) << Joined(gapped.breaks);
  }
}

// One real compressed-PCM frame of 60 ms (3842 bytes), sent as a client sends a frame that does not
// fit into one datagram: three fragments with the frame's timestamp and consecutive sequence numbers.
class FragmentedFrames : public ::testing::Test {
 protected:
  static constexpr uint32_t kRate = 16000, kFrames = 960, kSsrc = 7;

  FragmentedFrames() {
    const media::AudioFormat format =
        ClientFormat(L"CompressedPCM", LR"({"FrameLengthMs":60,"MaxEncodedLength":4000})", kRate, 2);
    auto encoder = media::CreateAudioStreamEncoderSync(media::CompressedPCM);
    EXPECT_TRUE(encoder->Init(format));
    std::vector<uint8_t> frame;
    encoder->OnEncoded = [&frame](const uint8_t* data, uint64_t bytes, const media::SampleCounter&) {
      frame.assign(data, data + bytes);
    };
    auto tone =
        media::AudioBuffer::CreateWithFrames(media::AudioFormat(media::PCM32Float, kRate, 2), kFrames);
    uint16_t sequence = 0;
    for (uint32_t k = 0; k < 3; ++k) {
      std::vector<float> samples;
      for (uint32_t f = 0; f < kFrames; ++f)
        samples.insert(samples.end(), 2,
                       float(0.5 * std::sin(2 * M_PI * kToneHz * (k * kFrames + f) / kRate)));
      tone->WriteFloat(samples.data(), kFrames, 2, false);
      encoder->Encode(std::make_shared<media::AlignedMemoryBuffer>(), *tone, 0);
      EXPECT_EQ(frame.size(), 2 + 4u * kFrames);
      const uint16_t count = Network::GetRtpFragmentCountForFrame(frame.size());
      EXPECT_EQ(count, 3);
      for (uint16_t i = 0; i < count; ++i) {
        const size_t start = Network::kRtpMaxFragmentPayload * i;
        const size_t n = std::min(Network::kRtpMaxFragmentPayload, frame.size() - start);
        std::string d(Network::kRtpFragmentHeaderSize + n, '\0');
        auto* bytes = reinterpret_cast<uint8_t*>(d.data());
        Network::InitRtpHeader(bytes, 2);
        Network::SetRtpPayloadType(bytes, 82);
        Network::SetRtpSequence(bytes, sequence++);
        Network::SetRtpTimestamp(bytes, k * kFrames);
        Network::SetRtpSsrc(bytes, kSsrc);
        Network::SetRtpExtension(bytes, true);
        Network::SetRtpFragmentExtension(bytes, i, count);
        std::copy_n(frame.begin() + std::ptrdiff_t(start), n, bytes + Network::kRtpFragmentHeaderSize);
        datagrams_.push_back(d);
      }
    }
  }

  std::vector<std::string> datagrams_;  // frame k's fragment i at 3k + i
};

TEST_F(FragmentedFrames, JoinIntoOneFrameEach) {
  RtpStreamReader reader(kRate, L"CompressedPCM", LR"({"FrameLengthMs":60,"MaxEncodedLength":4000})");
  const Stream s = ReadAll(reader, datagrams_);
  EXPECT_EQ(s.breaks.size(), 0u) << Joined(s.breaks);
  ASSERT_EQ(s.arrivals.size(), 9u);
  for (size_t i = 0; i < s.arrivals.size(); ++i) {
    EXPECT_TRUE(s.arrivals[i].fragment);
    EXPECT_EQ(s.arrivals[i].frames, i % 3 == 2 ? kFrames : 0u) << i;
  }
  EXPECT_EQ(s.samples.size(), 3 * kFrames);
  EXPECT_NEAR(rtp_client_testing::HeardHz(s.samples, kRate, s.samples.size()), kToneHz, 10);
}

// Whichever fragment is lost, the frame is not heard and the gap is one break.
TEST_F(FragmentedFrames, ALostFragmentIsOneBreak) {
  for (size_t lost : {3, 4, 5}) {
    SCOPED_TRACE("fragment " + std::to_string(lost % 3) + " of frame 1 lost");
    RtpStreamReader reader(kRate, L"CompressedPCM", LR"({"FrameLengthMs":60,"MaxEncodedLength":4000})");
    const Stream s = ReadAll(reader, datagrams_, {lost});
    ASSERT_EQ(s.breaks.size(), 1u) << Joined(s.breaks);
    EXPECT_EQ(s.samples.size(), 2 * kFrames);
    if (lost == 3)
      EXPECT_EQ(
          s.breaks[0],
          "rtp-break: ssrc 7 -> 7, sequence 2 -> 4, timestamp 0 -> 960 (-960 off the sequence's), 960 frames "
          "before");
  }
}

}  // namespace
}  // namespace DesktopTest
