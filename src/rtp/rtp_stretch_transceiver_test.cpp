#include "base/mutex.h"
#include "rtp/rtp_stretch_transceiver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/string_utils.h"
#include "base_testing/fake_clock.h"
#include "base_testing/wait_until.h"
#include "json_transport/json_message_xchange.h"
#include "json_transport_testing/text_test_msg.h"
#include "json/parsing_builder.h"
#include "json/value.h"
#include "media/compressed_pcm_parameters.h"
#include "media/g726_parameters.h"
#include "media/opus_parameters.h"
#include "net_testing/free_port.h"
#include "net_testing/udp_peer.h"
#include "rtp/bypass_stretch_buffer.h"
#include "rtp/media_metric_ids.h"
#include "rtp/rtp_channels_stretch_buffer.h"
#include "rtp/rtp_header.h"
#include "rtp/rtp_payload_type.h"
#include "rtp/soxr_stretch_buffer.h"
#include "rtp_testing/json_link_pair.h"
#include "rtp_testing/rtp_sender_test_support.h"

namespace Network {
namespace {

using namespace std::chrono_literals;
using net_testing::RawUdpPeer;
namespace ids = metrics::media_ids;

const media::AudioFormat kStereo16(media::PCM16Fixed, 48000, 2);

media::AudioFormat OpusFormat(media::OpusFrameSize frame) {
  auto params = std::make_shared<media::OpusAudioCodecParameters>();
  params->FrameSize = frame;
  params->Application = media::OpusAppAudio;
  params->Bitrate = 64000;
  return media::AudioFormat(media::OPUS, 48000, 2, params);
}

media::AudioFormat CompressedPcmFormat() {
  auto params = std::make_shared<media::CompressedPcmAudioCodecParameters>();
  params->FrameLengthMs = 10;
  return media::AudioFormat(media::CompressedPCM, 48000, 2, params);
}

// A 1 kHz tone, continuous across blocks, as 10 ms blocks of the format.
class Tone {
 public:
  explicit Tone(const media::AudioFormat& format) : format_(format) {}
  media::AudioBufferHandle Next(int64_t frames = 480) {
    media::AudioFormat f(media::PCM32Float, format_.GetSampleFreq(), format_.GetNumChans());
    auto buffer = media::AudioBuffer::CreateWithFrames(f, frames);
    std::vector<float> samples;
    for (int64_t i = 0; i < frames; ++i, ++n_)
      for (uint32_t c = 0; c < f.GetNumChans(); ++c)
        samples.push_back(static_cast<float>(0.5 * std::sin(2 * M_PI * 1000.0 * double(n_) / f.GetSampleFreq())));
    buffer->WriteFloat(samples.data(), frames, f.GetNumChans(), false);
    return buffer;
  }

 private:
  media::AudioFormat format_;
  int64_t n_ = 0;
};

// Sign changes of channel 0 and its peak.
struct Signal {
  int crossings = 0;
  float peak = 0;
};
Signal Analyse(const std::vector<float>& mono) {
  Signal s;
  for (size_t i = 0; i < mono.size(); ++i) {
    s.peak = std::max(s.peak, std::fabs(mono[i]));
    if (i > 0 && (mono[i - 1] < 0) != (mono[i] < 0)) ++s.crossings;
  }
  return s;
}

class TransceiverTest : public ::rtp_testing::SenderTestBase {
 protected:
  ~TransceiverTest() override {
    a_.reset();
    b_.reset();
  }

  RtpIoInfo Info(const std::wstring& name, const SockAddr& recv, const SockAddr& send,
                 const media::AudioFormat& format = kStereo16, uint32_t lengthMs = 10) {
    RtpIoInfo info;
    info.Name = name;
    info.RtpFormat = format;
    info.RtpAudioDataLength = lengthMs;
    info.RecvTransport.IpAddress1 = recv;
    info.RecvTransport.RecvDelay = 15;
    info.RecvTransport.RecvDelayMax = 30;
    info.SendTransport.IpAddress1 = send;
    return info;
  }
  std::shared_ptr<RtpStretchTransceiver> Make(const std::wstring& name = L"") {
    return RtpStretchTransceiver::Create(registry_, net_, name, clock_);
  }
  // A pair on loopback: A sends to B's port, B sends to A's.
  void MakePair(const media::AudioFormat& format = kStereo16, uint32_t lengthMs = 10) {
    portA_ = net_testing::FreeUdpLoopbackAddr();
    portB_ = net_testing::FreeUdpLoopbackAddr();
    a_ = Make(L"TA");
    b_ = Make(L"TB");
    b_->SetInputEventCallback([this](RtpInputEvent e) {
      os::MutexLock lock(eventsMutex_);
      events_.push_back(e);
    });
    ASSERT_TRUE(a_->Init(Info(L"A", portA_, portB_, format, lengthMs)).IsOk()) << log_->Dump();
    ASSERT_TRUE(b_->Init(Info(L"B", portB_, portA_, format, lengthMs)).IsOk()) << log_->Dump();
    ASSERT_TRUE(a_->Start().IsOk());
    ASSERT_TRUE(b_->Start().IsOk());
  }
  int64_t Counter(const std::string& device, const ids::LabelPair& param, bool net0 = false) {
    metrics::Labels own{{metrics::kLabelDeviceId, device}, param};
    if (net0) own.insert(ids::kNetworks[0]);
    const auto m = ::rtp_testing::CollectedMetric(registry_, "Counters", own);
    const auto* counter = m ? std::get_if<metrics::ClientMetric::Counter>(&m->value) : nullptr;
    return counter ? counter->value : -1;
  }
  // Microseconds of audio B's receiver has pushed into its stretch buffer.
  int64_t AudioUs(const std::string& device = "B") { return Counter(device, ids::kParamTotalAudioProcessedMks); }
  std::vector<RtpInputEvent> Events() {
    os::MutexLock lock(eventsMutex_);
    return events_;
  }
  // Pushes one block into A, waits for B to have pushed `expectUs` in total, moves the clock 10 ms
  // and pulls one block from B; returns channel 0 of it. Over UDP a 16-bit stereo packet holds
  // 355 frames (1420 bytes), 7395 us each.
  std::vector<float> Step(Tone& tone, int64_t expectUs) {
    a_->PushCapture(*tone.Next());
    // Each packet's microseconds are rounded down: allow a tenth of a per mille.
    EXPECT_TRUE(testing_support::WaitUntil([&] { return AudioUs() + expectUs / 1000 >= expectUs; }))
        << expectUs << " " << AudioUs();
    return PullB();
  }
  std::vector<float> PullB() {
    clock_.Advance(10ms);
    auto out = media::AudioBuffer::CreateWithFrames(kStereo16, 480);
    b_->PullPlayback(*out);
    std::vector<float> left(480), right(480);
    float* planes[] = {left.data(), right.data()};
    out->ReadFloatChannels(planes, 2);
    return left;
  }

  testing_support::FakeClock clock_;
  SockAddr portA_, portB_;
  std::shared_ptr<RtpStretchTransceiver> a_, b_;
  os::Mutex eventsMutex_;
  std::vector<RtpInputEvent> events_;
};

TEST_F(TransceiverTest, ToneCrossesAndTheStreamGoesAndComesBack) {
  MakePair();
  const std::wstring port = std::to_wstring(portB_.GetPort());
  EXPECT_TRUE(log_->Contains(L"TB.Receiver: Init: RTP PCM16Fixed input #0 at 127.0.0.1:" + port +
                             L", delay=15, delay_max=30"))
      << log_->Dump();
  EXPECT_NE(dynamic_cast<Media::BypassStretchBuffer*>(b_->GetReceiver()->GetStretchBuffer().get()), nullptr);

  Tone tone(kStereo16);
  std::vector<float> heard;
  for (int i = 1; i <= 30; ++i) {
    const auto block = Step(tone, (480 * i / 355) * 7395);
    if (i > 5) heard.insert(heard.end(), block.begin(), block.end());
  }
  // 25 blocks of 10 ms at 1 kHz: two sign changes a period.
  const Signal s = Analyse(heard);
  EXPECT_NEAR(s.crossings, 500, 2);
  EXPECT_GT(s.peak, 0.45f);
  EXPECT_EQ(log_->Count(L"TB.Receiver: RTP STREAM OK ("), 1) << log_->Dump();
  EXPECT_EQ(Events(), std::vector<RtpInputEvent>{RtpInputOk});
  EXPECT_TRUE(b_->IsInputStreamOk());

  // A second without packets: one error at the next pull, none at the pulls after it.
  clock_.Advance(990ms);
  PullB();
  PullB();
  EXPECT_EQ(log_->Count(L"TB.Receiver: RTP STREAM ERROR ("), 1) << log_->Dump();
  EXPECT_EQ(Events(), (std::vector<RtpInputEvent>{RtpInputOk, RtpInputLost}));
  EXPECT_FALSE(b_->IsInputStreamOk());

  Step(tone, (480 * 31 / 355) * 7395);
  EXPECT_EQ(log_->Count(L"TB.Receiver: RTP STREAM OK ("), 2);
  EXPECT_EQ(Events(), (std::vector<RtpInputEvent>{RtpInputOk, RtpInputLost, RtpInputOk}));
}

// A capture device that stops hands the pushing over: the next one pushes from its own thread.
TEST_F(TransceiverTest, AfterTheHandOverAnotherThreadPushesTheCapture) {
  MakePair();
  Tone tone(kStereo16);
  for (int round = 1; round <= 3; ++round) {
    std::thread device([&] {
      for (int i = 0; i < 4; ++i) a_->PushCapture(*tone.Next());
    });
    device.join();
    a_->HandOverCapture();
    EXPECT_TRUE(testing_support::WaitUntil([&] { return AudioUs() >= round * 5 * 7395; })) << AudioUs();
  }
}

// A stream that has not come yet is awaited: its line does not call it lost, the event is the same.
TEST_F(TransceiverTest, AStreamThatNeverCameIsAwaitedNotLost) {
  MakePair();
  clock_.Advance(990ms);
  PullB();
  PullB();
  EXPECT_EQ(log_->Count(L"TB.Receiver: RTP STREAM WAITING ("), 1) << log_->Dump();
  EXPECT_FALSE(log_->Contains(L"RTP STREAM ERROR"));
  EXPECT_EQ(Events(), std::vector<RtpInputEvent>{RtpInputLost});
  Tone tone(kStereo16);
  Step(tone, 7395);
  EXPECT_EQ(log_->Count(L"TB.Receiver: RTP STREAM OK ("), 1);
  EXPECT_EQ(Events(), (std::vector<RtpInputEvent>{RtpInputLost, RtpInputOk}));
}

// A PCM packet of the type with `frames` frames of 16-bit stereo silence.
std::string PcmPacket(uint8_t type, uint16_t seq, uint32_t frames = 355) {
  std::string p(12 + frames * 4, '\0');
  auto* h = reinterpret_cast<uint8_t*>(p.data());
  InitRtpHeader(h, 2);
  SetRtpPayloadType(h, type);
  SetRtpSequence(h, seq);
  SetRtpTimestamp(h, seq * frames);
  return p;
}

TEST_F(TransceiverTest, RelayLossesArePlayedAsSilenceAndCounted) {
  MakePair();
  // Datagrams from anyone but B go to B: A is re-pointed at the relay.
  net_testing::LossyRelay relay(portB_, net_testing::FreeUdpLoopbackAddr(), {7, 0.05, 0.02, 0.05});
  auto info = Info(L"A", portA_, relay.Addr());
  ASSERT_TRUE(a_->Init(info).IsOk());
  ASSERT_TRUE(a_->Start().IsOk());
  // With two slots, a held packet next to a drop is given up with it and then arrives late.
  std::atomic<int64_t> late{0};
  b_->GetReceiver()->SetQueueObserver([&](RtpInQueueEvent e) {
    if (e == RtpInQueueEvent::LatePacketDropped) late.fetch_add(1);
  });
  Tone tone(kStereo16);
  // 200 blocks: 270 packets of 355 frames, paced by their arrival so that no socket overflows.
  int64_t sent = 0;
  for (int i = 1; i <= 200; ++i) {
    a_->PushCapture(*tone.Next());
    sent = 480 * i / 355;
    ASSERT_TRUE(testing_support::WaitUntil([&] {
      return Counter("B", ids::kParamPacketsCount, true) >=
             static_cast<int64_t>(sent - relay.Dropped() + relay.Duplicated()) - 1;
    }));
    if (i % 10 == 0) PullB();
  }
  const int64_t dropped = Counter("B", ids::kParamDroppedPackets);
  ASSERT_GT(relay.Dropped(), 5u);
  // A drop among the last packets is not known yet.
  const int64_t lost = static_cast<int64_t>(relay.Dropped()) + late.load();
  EXPECT_LE(dropped, lost);
  EXPECT_GE(dropped, lost - 2);
  // Every packet given up was played as one packet of silence.
  EXPECT_GE(AudioUs(), (sent - 3) * 7395);
  EXPECT_LE(AudioUs(), sent * 7395);
  b_->GetReceiver()->SetQueueObserver(nullptr);
}

struct GarbageCase {
  const char* name;
  media::AudioFormat format;
  int64_t packetFrames;  // over UDP
};

class GarbageTransceiverTest : public TransceiverTest, public ::testing::WithParamInterface<GarbageCase> {};

TEST_P(GarbageTransceiverTest, GarbageAndForeignHostsLeaveTheStreamPlaying) {
  const GarbageCase& c = GetParam();
  const int64_t packetUs = c.packetFrames * 1000000 / 48000;
  MakePair(c.format);
  Tone tone(kStereo16);
  for (int i = 0; i < 2; ++i) a_->PushCapture(*tone.Next());
  ASSERT_TRUE(testing_support::WaitUntil([&] { return AudioUs() > 0; }));
  PullB();
  RawUdpPeer local, foreign("127.0.0.2");
  std::mt19937 random(3);
  std::uniform_int_distribution<int> byte(0, 255);
  const uint8_t pt = GetRtpPayloadType(c.format, RtpProtocolCompressedLavx);
  // Sent in small bursts, each read before the next: 400 datagrams at once overflow the socket's
  // receive buffer whenever the receiving thread is slow to wake, and the kernel drops the rest.
  int64_t counted = 0;
  for (int i = 0; i < 400; ++i) {
    std::string d;
    switch (i % 4) {
      case 0:  // shorter than a header
        d.assign(static_cast<size_t>(i % 12), '\x80');
        break;
      case 1:  // extension bit, shorter than the fragment header
        d = PcmPacket(pt, static_cast<uint16_t>(i), 0).substr(0, 12 + i % 8);
        d[0] = static_cast<char>(d[0] | 0x10);
        break;
      case 2:  // any type
        d.resize(12 + static_cast<size_t>(byte(random)) * 4);
        for (char& c : d) c = static_cast<char>(byte(random));
        break;
      default:  // the stream's own type, random content
        d = PcmPacket(pt, static_cast<uint16_t>(byte(random) << 8 | byte(random)), 1 + byte(random));
        for (size_t k = 12; k < d.size(); ++k) d[k] = static_cast<char>(byte(random));
        break;
    }
    local.SendBytes(portB_, d);
    // Datagrams shorter than a header are not counted.
    if (d.size() >= kRtpHeaderSize) ++counted;
    if (i % 20 == 19) {
      ASSERT_TRUE(testing_support::WaitUntil([&] { return Counter("B", ids::kParamPacketsCount, true) >= counted; }))
          << counted;
    }
  }
  // From another host, even well formed: dropped and counted.
  for (uint16_t i = 0; i < 5; ++i) foreign.SendBytes(portB_, PcmPacket(pt, static_cast<uint16_t>(2 + i)));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return b_->GetReceiver()->GetDropCount(RtpDropCause::Source) == 5; }));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return Counter("B", ids::kParamPacketsCount, true) >= 300; }));

  // The stream plays on: after a quiet second A's packets are delivered and rendered again.
  clock_.Advance(1s);
  PullB();
  ASSERT_EQ(Events().back(), RtpInputLost);
  for (int i = 0; i < 2; ++i) a_->PushCapture(*tone.Next());
  ASSERT_TRUE(testing_support::WaitUntil([&] { return Events().back() == RtpInputOk; }));
  const int64_t before = AudioUs();
  for (int i = 0; i < 20; ++i) a_->PushCapture(*tone.Next());
  EXPECT_TRUE(testing_support::WaitUntil([&] { return AudioUs() >= before + (20 * 480 / c.packetFrames - 1) * packetUs; }))
      << AudioUs() - before;
  EXPECT_TRUE(b_->IsInputStreamOk());
}

INSTANTIATE_TEST_SUITE_P(Formats, GarbageTransceiverTest,
                         ::testing::Values(GarbageCase{"Pcm", kStereo16, 355},
                                           GarbageCase{"Opus20", OpusFormat(media::OpusFrame20), 960}),
                         [](const auto& info) { return std::string(info.param.name); });

// A well-formed packet of the stream's type from another stream.
std::string ForeignPacket(uint16_t seq, uint32_t ssrc) {
  std::string p = PcmPacket(GetRtpPayloadType(kStereo16, RtpProtocolCompressedLavx), seq);
  SetRtpSsrc(reinterpret_cast<uint8_t*>(p.data()), ssrc);
  return p;
}

TEST_F(TransceiverTest, TheStreamKeepsItsSsrcUntilItFallsSilent) {
  MakePair();
  RawUdpPeer intruder;  // on the server's host, from another port
  const std::wstring from = L"TB.Receiver: RTP from " + intruder.Addr().ToString() + L" dropped: SSRC 0000F00D";
  Tone tone(kStereo16);
  std::vector<float> heard;
  uint16_t seq = 30000;
  int64_t expectUs = 0;
  // A's stream plays first; from its second block on the intruder sends 5 packets a block.
  for (int i = 1; i <= 30; ++i) {
    for (int k = 0; i > 1 && k < 5; ++k) intruder.SendBytes(portB_, ForeignPacket(seq += 7, 0xF00D));
    expectUs = (480 * i / 355) * 7395;
    const auto block = Step(tone, expectUs);
    if (i > 5) heard.insert(heard.end(), block.begin(), block.end());
  }
  auto receiver = b_->GetReceiver();
  ASSERT_TRUE(testing_support::WaitUntil([&] { return receiver->GetDropCount(RtpDropCause::Ssrc) == 145; }));
  // Only A's stream was played, the tone unbroken, and the intruder is named once.
  EXPECT_EQ(AudioUs(), expectUs);
  EXPECT_NEAR(Analyse(heard).crossings, 500, 2);
  EXPECT_EQ(log_->Count(L"sync RESET"), 0) << log_->Dump();
  EXPECT_EQ(log_->Count(from), 1) << log_->Dump();

  // A falls silent (its last packet came before the last pull): the intruder is refused until
  // 200 ms have passed, then its stream plays at once, as a new stream.
  clock_.Advance(180ms);
  intruder.SendBytes(portB_, ForeignPacket(++seq, 0xF00D));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return receiver->GetDropCount(RtpDropCause::Ssrc) == 146; }));
  clock_.Advance(10ms);
  intruder.SendBytes(portB_, ForeignPacket(++seq, 0xF00D));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return AudioUs() == 7395; })) << AudioUs();
  EXPECT_EQ(log_->Count(L"TB.Receiver: RTP stream of SSRC 0000F00D from " + intruder.Addr().ToString() +
                        L" follows SSRC "),
            1)
      << log_->Dump();
  // Now A is the other stream.
  a_->PushCapture(*tone.Next());
  ASSERT_TRUE(testing_support::WaitUntil([&] { return receiver->GetDropCount(RtpDropCause::Ssrc) == 147; }));
  EXPECT_EQ(AudioUs(), 7395);
}

// The server sends from the address the client sends to: its stream does not wait for another
// one's silence, neither at the start nor after it paused.
TEST_F(TransceiverTest, TheServersOwnAddressTakesTheStreamAtOnce) {
  RawUdpPeer server, intruder;
  portB_ = net_testing::FreeUdpLoopbackAddr();
  b_ = Make(L"TB");
  ASSERT_TRUE(b_->Init(Info(L"B", portB_, server.Addr())).IsOk()) << log_->Dump();
  ASSERT_TRUE(b_->Start().IsOk());
  auto receiver = b_->GetReceiver();
  auto send = [&](const RawUdpPeer& from, uint16_t seq, uint32_t ssrc, int64_t expectUs) {
    from.SendBytes(portB_, ForeignPacket(seq, ssrc));
    return testing_support::WaitUntil([&] { return AudioUs() == expectUs; });
  };
  // The intruder was first; the server's stream takes over with its first packet.
  ASSERT_TRUE(send(intruder, 5000, 0xF00D, 7395));
  ASSERT_TRUE(send(server, 100, 0xBA0F, 7395));
  ASSERT_TRUE(send(server, 101, 0xBA0F, 2 * 7395));
  intruder.SendBytes(portB_, ForeignPacket(5001, 0xF00D));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return receiver->GetDropCount(RtpDropCause::Ssrc) == 1; }));
  // The server pauses: the intruder's stream plays after 200 ms, until the server is back.
  clock_.Advance(200ms);
  ASSERT_TRUE(send(intruder, 5002, 0xF00D, 7395));
  // The audio figure is 7395 us before the server's packet as after it: wait for the takeover itself.
  server.SendBytes(portB_, ForeignPacket(130, 0xBA0F));
  const std::wstring takeover = L"TB.Receiver: RTP stream of SSRC 0000BA0F from " + server.Addr().ToString() +
                                L" follows SSRC 0000F00D, silent for 0 ms";
  EXPECT_TRUE(testing_support::WaitUntil([&] { return log_->Count(takeover) == 2; })) << log_->Dump();
  EXPECT_TRUE(testing_support::WaitUntil([&] { return AudioUs() == 7395; })) << AudioUs();
}

// Packets that claim A's stream but break the header or the format: each would re-anchor the
// stream if it were taken.
TEST_F(TransceiverTest, MalformedPacketsOfTheStreamAreCountedNotPlayed) {
  MakePair();
  Tone tone(kStereo16);
  Step(tone, 7395);
  RawUdpPeer peer;
  const uint32_t ssrc = portB_.GetPort();  // what A's sender writes
  struct Case {
    const char* name;
    RtpDropCause cause;
    std::function<void(std::string&)> spoil;
  };
  const Case cases[] = {
      {"version 0", RtpDropCause::Header, [](std::string& p) { p[0] = 0x00; }},
      {"version 1", RtpDropCause::Header, [](std::string& p) { p[0] = 0x40; }},
      {"version 3", RtpDropCause::Header, [](std::string& p) { p[0] = static_cast<char>(0xC0); }},
      {"CSRC count", RtpDropCause::Header,
       [](std::string& p) {
         p[0] = static_cast<char>(0x8F);
         p.resize(60);
       }},
      {"extension length", RtpDropCause::Header,
       [](std::string& p) {
         p[0] = static_cast<char>(0x90);
         p[14] = 0x7F;
       }},
      {"padding", RtpDropCause::Header,
       [](std::string& p) {
         p[0] = static_cast<char>(0xA0);
         p.resize(16);
         p.back() = static_cast<char>(0xFF);
       }},
      {"payload of half a frame more", RtpDropCause::Length, [](std::string& p) { p.resize(p.size() + 2); }},
      {"no payload", RtpDropCause::Length, [](std::string& p) { p.resize(12); }},
  };
  uint16_t seq = 40000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string p = ForeignPacket(seq += 100, ssrc);
    c.spoil(p);
    const uint64_t before = b_->GetReceiver()->GetDropCount(c.cause);
    peer.SendBytes(portB_, p);
    ASSERT_TRUE(testing_support::WaitUntil([&] { return b_->GetReceiver()->GetDropCount(c.cause) == before + 1; }));
  }
  for (int i = 2; i <= 5; ++i) Step(tone, (480 * i / 355) * 7395);
  EXPECT_EQ(AudioUs(), (480 * 5 / 355) * 7395);
  EXPECT_EQ(log_->Count(L"sync RESET"), 0) << log_->Dump();
  EXPECT_EQ(log_->Count(L"TB.Receiver: RTP from " + peer.Addr().ToString() + L" dropped: bad RTP header (RTP version)"),
            1);
}

TEST_F(TransceiverTest, TheServersStreamRestartingIsHeardAtOnce) {
  MakePair();
  Tone tone(kStereo16);
  int64_t expectUs = 0;
  for (int i = 1; i <= 30; ++i) Step(tone, expectUs = (480 * i / 355) * 7395);
  // A starts over, its sequence numbers from 0 again (40 behind what B expects), after a pause.
  ASSERT_TRUE(a_->Init(Info(L"A", portA_, portB_)).IsOk());
  ASSERT_TRUE(a_->Start().IsOk());
  clock_.Advance(250ms);
  a_->PushCapture(*tone.Next());
  // A new stream: the audio count starts over with its first packet.
  EXPECT_TRUE(testing_support::WaitUntil([&] { return AudioUs() == 7395; })) << AudioUs() << " " << expectUs;
  EXPECT_EQ(log_->Count(L"follows SSRC"), 0);
}

TEST_F(TransceiverTest, ServersHostsAreAcceptedAndOthersNamedOnceAMinute) {
  portA_ = net_testing::FreeUdpLoopbackAddr();
  portB_ = net_testing::FreeUdpLoopbackAddr();
  b_ = Make(L"TB");
  RtpIoInfo info = Info(L"B", portB_, SockAddr(L"127.0.0.3", 6800));
  // Another address of the server, and the peer of its link.
  info.AcceptedSenders = {SockAddr(L"127.0.0.4", 0), SockAddr(L"127.0.0.1", 15351)};
  ASSERT_TRUE(b_->Init(info).IsOk()) << log_->Dump();
  ASSERT_TRUE(b_->Start().IsOk());
  auto receiver = b_->GetReceiver();
  RawUdpPeer server("127.0.0.3"), other("127.0.0.4"), link("127.0.0.1"), stranger("127.0.0.2"),
      stranger2("127.0.0.2");
  ASSERT_TRUE(server.Bound() && other.Bound() && stranger.Bound());
  uint16_t seq = 0;
  for (const RawUdpPeer* peer : {&server, &other, &link}) peer->SendBytes(portB_, ForeignPacket(seq++, 6800));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return AudioUs() == 3 * 7395; })) << AudioUs();

  for (int i = 0; i < 10; ++i) {
    stranger.SendBytes(portB_, ForeignPacket(seq, 6800));
    stranger2.SendBytes(portB_, ForeignPacket(seq, 6800));
  }
  ASSERT_TRUE(testing_support::WaitUntil([&] { return receiver->GetDropCount(RtpDropCause::Source) == 20; }));
  const std::wstring named = L"TB.Receiver: RTP from 127.0.0.2:";
  EXPECT_EQ(log_->Count(named), 2) << log_->Dump();
  EXPECT_EQ(log_->Count(L"TB.Receiver: RTP from " + stranger.Addr().ToString() + L" dropped: not a host of the server"),
            1);
  std::wostringstream stats;
  EXPECT_TRUE(b_->WriteStats(stats));
  EXPECT_NE(stats.str().find(L"\r\nTB.Receiver: refused datagrams: source=20, header=0, payload_type=0, "
                             L"payload_length=0, ssrc=0, oversize=0"),
            std::wstring::npos)
      << stats.str();

  // The next minute names them again; the counts start over.
  clock_.Advance(1min);
  stranger.SendBytes(portB_, ForeignPacket(seq, 6800));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return receiver->GetDropCount(RtpDropCause::Source) == 21; }));
  EXPECT_EQ(log_->Count(named), 3);
  std::wostringstream next;
  b_->WriteStats(next);
  EXPECT_NE(next.str().find(L"source=1,"), std::wstring::npos) << next.str();
}

TEST_F(TransceiverTest, AFloodFromManyHostsNamesAFewAndCountsTheRest) {
  portB_ = net_testing::FreeUdpLoopbackAddr();
  b_ = Make(L"TB");
  ASSERT_TRUE(b_->Init(Info(L"B", portB_, SockAddr(L"127.0.0.3", 6800))).IsOk()) << log_->Dump();
  ASSERT_TRUE(b_->Start().IsOk());
  auto receiver = b_->GetReceiver();
  std::vector<std::unique_ptr<RawUdpPeer>> strangers;
  for (int i = 1; i <= 30; ++i) {
    strangers.push_back(std::make_unique<RawUdpPeer>(("127.0.1." + std::to_string(i)).c_str()));
    ASSERT_TRUE(strangers.back()->Bound());
  }
  for (int round = 0; round < 2; ++round)
    for (const auto& stranger : strangers) stranger->SendBytes(portB_, ForeignPacket(uint16_t(round), 6800));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return receiver->GetDropCount(RtpDropCause::Source) == 60; }));
  // Eight hosts named, once each; the datagrams of the 22 others only counted.
  EXPECT_EQ(log_->Count(L"TB.Receiver: RTP from 127.0.1."), 8) << log_->Dump();
  std::wostringstream stats;
  EXPECT_TRUE(b_->WriteStats(stats));
  EXPECT_NE(stats.str().find(L"TB.Receiver: refused datagrams: source=60, header=0, payload_type=0, payload_length=0, "
                             L"ssrc=0, oversize=0; from sources not named in the log: 44"),
            std::wstring::npos)
      << stats.str();
}

// Blocks the writer of its first character until let go: a statistics tick writing into it stops
// there, holding whatever it holds while it writes.
class HeldStream : public std::wstreambuf {
 public:
  bool Held() {
    os::MutexLock lock(mutex_);
    return held_;
  }
  void Release() {
    os::MutexLock lock(mutex_);
    released_ = true;
    cv_.NotifyAll();
  }

 protected:
  int_type overflow(int_type c) override {
    Hold();
    return c;
  }
  std::streamsize xsputn(const wchar_t*, std::streamsize n) override {
    Hold();
    return n;
  }

 private:
  void Hold() {
    os::MutexLock lock(mutex_);
    held_ = true;
    while (!released_) cv_.Wait(mutex_);
  }
  os::Mutex mutex_;
  os::ConditionVariable cv_;
  bool held_ GUARDED_BY(mutex_) = false;
  bool released_ GUARDED_BY(mutex_) = false;
};

// Holds the receiving thread in the delivery of a packet until let go.
class HeldDelivery : public ISyncTarget {
 public:
  void Sync(ISyncSource*, int64_t, uint32_t) override {
    os::MutexLock lock(mutex_);
    if (!holding_) return;
    held_ = true;
    while (holding_) cv_.Wait(mutex_);
  }
  void Hold() {
    os::MutexLock lock(mutex_);
    holding_ = true;
  }
  bool Held() {
    os::MutexLock lock(mutex_);
    return held_;
  }
  void Release() {
    os::MutexLock lock(mutex_);
    holding_ = false;
    cv_.NotifyAll();
  }

 private:
  os::Mutex mutex_;
  os::ConditionVariable cv_;
  bool holding_ GUARDED_BY(mutex_) = false;
  bool held_ GUARDED_BY(mutex_) = false;
};

// The minute's statistics run on the owner's thread while packets arrive on the receiving one:
// neither waits for the other, so a tick under a flood cannot silence the stream.
TEST_F(TransceiverTest, TheMinuteStatisticsNeitherWaitForNorHoldUpTheStream) {
  MakePair();
  auto receiver = b_->GetReceiver();
  RawUdpPeer intruder;  // on the server's host, with another SSRC: refused, so the tick has lines to write
  Tone tone(kStereo16);
  Step(tone, 7395);
  HeldDelivery delivery;
  receiver->AddTarget(&delivery);

  // A delivery held on the receiving thread: the tick runs to its end.
  intruder.SendBytes(portB_, ForeignPacket(1, 0xF00D));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return receiver->GetDropCount(RtpDropCause::Ssrc) == 1; }));
  delivery.Hold();
  a_->PushCapture(*tone.Next());
  ASSERT_TRUE(testing_support::WaitUntil([&] { return delivery.Held(); }));
  std::atomic<bool> ticked{false};
  std::thread tick([&] {
    std::wostringstream out;
    b_->WriteStats(out);
    ticked.store(true);
  });
  EXPECT_TRUE(testing_support::WaitUntil([&] { return ticked.load(); }, 5s));
  delivery.Release();
  tick.join();
  ASSERT_TRUE(testing_support::WaitUntil([&] { return AudioUs() == 2 * 7395; })) << AudioUs();

  // A tick held in its writing: the stream's packets are still delivered.
  intruder.SendBytes(portB_, ForeignPacket(2, 0xF00D));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return receiver->GetDropCount(RtpDropCause::Ssrc) == 2; }));
  HeldStream held;
  std::thread heldTick([&] {
    std::wostream out(&held);
    b_->WriteStats(out);
  });
  ASSERT_TRUE(testing_support::WaitUntil([&] { return held.Held(); }));
  a_->PushCapture(*tone.Next());
  EXPECT_TRUE(testing_support::WaitUntil([&] { return AudioUs() > 2 * 7395; }, 5s)) << AudioUs();
  held.Release();
  heldTick.join();
  receiver->DelTarget(&delivery);
}

TEST_F(TransceiverTest, OnlyTheStreamsPayloadTypeReachesTheQueue) {
  RawUdpPeer peer;
  auto b = Make(L"TB");
  const SockAddr port = net_testing::FreeUdpLoopbackAddr();
  auto info = Info(L"B", port, net_testing::FreeUdpLoopbackAddr());
  ASSERT_TRUE(b->Init(info).IsOk());
  ASSERT_TRUE(b->Start().IsOk());
  const uint8_t pt = GetRtpPayloadType(kStereo16, RtpProtocolCompressedLavx);
  for (uint16_t i = 0; i < 10; ++i) {
    peer.SendBytes(port, PcmPacket(static_cast<uint8_t>(pt + 1), i));
    peer.SendBytes(port, PcmPacket(static_cast<uint8_t>(pt - 1), i));
  }
  ASSERT_TRUE(testing_support::WaitUntil([&] { return Counter("B", ids::kParamPacketsCount, true) == 20; }));
  EXPECT_EQ(AudioUs(), 0);
  EXPECT_FALSE(log_->Contains(L"RTP STREAM OK"));
  // The stream's own type is played.
  peer.SendBytes(port, PcmPacket(pt, 0));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return AudioUs() == 7395; }));
  EXPECT_TRUE(b->IsInputStreamOk());
}

TEST_F(TransceiverTest, G726IsReceivedOnlyWithItsPayloadType) {
  auto g726params = std::make_shared<media::G726AudioCodecParameters>();
  g726params->Bitrate = media::G726Rate32k;
  g726params->FrameSizeSamples = 160;
  const media::AudioFormat g726(media::G726, 8000, 1, g726params);
  // The sender writes 0 without a type of its own; the line names what is missing, not "type 0".
  const struct {
    std::optional<uint16_t> sent, taken;
    const wchar_t* line;  // null: played
  } cases[] = {
      {97, std::nullopt, L" dropped: payload type 97, and the stream (G726) has none set"},
      {std::nullopt, std::nullopt, L" dropped: payload type 0, and the stream (G726) has none set"},
      {97, 97, nullptr},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string device = "B" + std::to_string(n++);
    SCOPED_TRACE(device);
    RawUdpPeer unused;
    const SockAddr port = net_testing::FreeUdpLoopbackAddr();
    auto a = Make(L"TA");
    auto b = Make(L"TB");
    auto ai = Info(L"A", net_testing::FreeUdpLoopbackAddr(), port, g726, 20);
    ai.PayloadType = c.sent;
    auto bi = Info(cmn::Utf8ToWide(device), port, unused.Addr(), g726, 20);
    bi.PayloadType = c.taken;
    ASSERT_TRUE(a->Init(ai).IsOk()) << log_->Dump();
    ASSERT_TRUE(b->Init(bi).IsOk()) << log_->Dump();
    ASSERT_TRUE(a->Start().IsOk());
    ASSERT_TRUE(b->Start().IsOk());
    Tone tone(media::AudioFormat(media::PCM16Fixed, 8000, 1));
    for (int i = 0; i < 10; ++i) a->PushCapture(*tone.Next(80));
    ASSERT_TRUE(testing_support::WaitUntil([&] { return Counter(device, ids::kParamPacketsCount, true) >= 5; }));
    if (!c.line) {
      EXPECT_TRUE(testing_support::WaitUntil([&] { return AudioUs(device) >= 5 * 20000; }));
    } else {
      EXPECT_EQ(AudioUs(device), 0);
      EXPECT_TRUE(log_->Contains(c.line)) << log_->Dump();
    }
  }
}

TEST_F(TransceiverTest, StreamLinesFollowTheRtpStreamsSwitch) {
  log_->SetStreamState(L"RtpStreams", 1);
  MakePair();
  Tone tone(kStereo16);
  Step(tone, 7395);
  EXPECT_EQ(Events(), std::vector<RtpInputEvent>{RtpInputOk});
  EXPECT_FALSE(log_->Contains(L"RTP STREAM"));
}

// Codec settings as a "setup" carries them, each optional key left out in turn: a key the reader
// misses takes its default, a block it cannot read the codec's defaults. Voice must cross both
// ways: sender and receiver read the same settings; where the frame size is missing the receiver
// also takes the frames of a peer that set one.
TEST_F(TransceiverTest, EveryCodecCarriesVoiceWithEachOptionalSettingMissing) {
  struct Codec {
    media::AudioCodecType type;
    uint32_t rate;
    const wchar_t* full;        // every key, as JSON
    const wchar_t* frameKey;    // the key of the frame size
    int64_t frameUs;            // the frame of the full settings
    int64_t defaultFrameUs;     // the frame without the frame key
    std::optional<uint16_t> payloadType;  // G.726 travels with the one the server names
  };
  const Codec codecs[] = {
      {media::OPUS, 16000,
       LR"j({"Application":"Voip","FrameSize":"20","Bandwidth":"Full","Complexity":9,"FEC":false,"DTX":false,
            "Bitrate":"32000","VBR":true,"VbrConstraint":false,"PacketsLossPercents":0,"MaxEncodedLength":1472,
            "Multistream":{"Streams":0,"CoupledStreams":0,"ChannelMapping":[]}})j",
       L"FrameSize", 20000, 10000},
      {media::CompressedPCM, 16000,
       LR"j({"PcmCodecType":"PCM16Fixed","FrameLengthMs":10,"MaxEncodedLength":1432,
            "NoiseGateParams":{"ThresholdDb":-60.0,"DelayMs":2000.0}})j",
       L"FrameLengthMs", 10000, 1000},
      {media::G726, 8000, LR"j({"Bitrate":"32Kbit_s","Packing":"Left (MSB)","Encoding":"Linear","FrameSizeSamples":160})j",
       L"FrameSizeSamples", 20000, 342000, 97},
  };
  auto read = [](media::AudioCodecType type, const JSON::Value& json) {
    std::shared_ptr<media::CodecParameters> params = media::CreateCodecParameters(type);
    try {
      params->FromJson(json);
    } catch (const std::exception&) {
      params = media::CreateCodecParameters(type);
    }
    return params;
  };
  int pair = 0;
  for (const Codec& codec : codecs) {
    JSON::Value full;
    ASSERT_TRUE(JSON::ParseText(codec.full, full));
    std::vector<std::wstring> keys;
    full.ForEachItem([&keys](const std::wstring& name, const JSON::Value&) { keys.push_back(name); });
    keys.push_back(L"");  // the Opus setup of the report: the bit rate alone
    for (const std::wstring& key : keys) {
      JSON::Value partial;
      if (key.empty()) {
        if (codec.type != media::OPUS) continue;
        ASSERT_TRUE(JSON::ParseText(LR"j({"Bitrate":"32000"})j", partial));
      } else {
        full.ForEachItem([&](const std::wstring& name, const JSON::Value& value) {
          if (name != key) partial[name] = value;
        });
      }
      const bool noFrame = key.empty() || key == codec.frameKey;
      // Both sides with the partial settings; without a frame size, a receiver also under a full peer.
      for (bool fullPeer : noFrame ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
        SCOPED_TRACE(media::AudioCodecTypeToString(codec.type) + L" without \"" + key + L"\"" +
                     (fullPeer ? L", the peer with every key" : L""));
        const media::AudioFormat partialFormat(codec.type, codec.rate, 1, read(codec.type, partial));
        const media::AudioFormat peerFormat(codec.type, codec.rate, 1, read(codec.type, fullPeer ? full : partial));
        const int64_t frameUs = fullPeer || !noFrame ? codec.frameUs : codec.defaultFrameUs;
        const std::string device = "B" + std::to_string(pair++);
        RawUdpPeer unused;
        const SockAddr port = net_testing::FreeUdpLoopbackAddr();
        auto a = Make(L"TA");
        auto b = Make(L"TB");
        RtpIoInfo ai = Info(L"A", net_testing::FreeUdpLoopbackAddr(), port, peerFormat);
        RtpIoInfo bi = Info(cmn::Utf8ToWide(device), port, unused.Addr(), partialFormat);
        ai.PayloadType = bi.PayloadType = codec.payloadType;
        ASSERT_TRUE(a->Init(ai).IsOk()) << log_->Dump();
        ASSERT_TRUE(b->Init(bi).IsOk()) << log_->Dump();
        ASSERT_TRUE(a->Start().IsOk());
        ASSERT_TRUE(b->Start().IsOk());
        // A second of tone (six frames at least) in 10 ms blocks, each taken in before the next is
        // pushed when more than two frames are on their way.
        const int64_t totalUs = std::max<int64_t>(1000000, (6 * frameUs + 9999) / 10000 * 10000);
        Tone tone(media::AudioFormat(media::PCM16Fixed, codec.rate, 1));
        for (int64_t pushedUs = 10000; pushedUs <= totalUs; pushedUs += 10000) {
          a->PushCapture(*tone.Next(codec.rate / 100));
          const int64_t due = (pushedUs / frameUs - 2) * frameUs;
          if (!testing_support::WaitUntil([&] { return AudioUs(device) + frameUs / 100 >= due; })) {
            ADD_FAILURE() << pushedUs << " us pushed, " << AudioUs(device) << " us received";
            break;
          }
        }
        EXPECT_GE(AudioUs(device) + frameUs / 100, (totalUs / frameUs - 2) * frameUs);
        EXPECT_FALSE(log_->Contains(L"Can't size the decode buffer")) << log_->Dump();
      }
    }
  }
}

struct PipeCase {
  const char* name;
  media::AudioFormat format;
  int64_t packetFrames;
};

class PipeTransceiverTest : public TransceiverTest, public ::testing::WithParamInterface<PipeCase> {};

// A sends into its pipe, the client's JSON link carries it to the server's link, whose receive pipe
// feeds B.
TEST_P(PipeTransceiverTest, ToneCrossesTheJsonLinksAndTheStreamGoesAndComesBack) {
  ::rtp_testing::JsonLinkPair links;
  ASSERT_TRUE(links.Connect(*net_, log_));
  PacketPipeManager clientPipes, serverPipes;
  links.clientLink->SetPacketPipes(&clientPipes, L"rtp-out", L"");
  links.serverLink->SetRecvPipe(&serverPipes, L"rtp-in");

  const PipeCase& c = GetParam();
  RawUdpPeer unused;
  auto ai = Info(L"A", net_testing::FreeUdpLoopbackAddr(), SockAddr(), c.format);
  ai.SendTransport.SetPipe(&clientPipes, L"rtp-out");
  auto bi = Info(L"B", SockAddr(), unused.Addr(), c.format);
  bi.RecvTransport.SetPipe(&serverPipes, L"rtp-in");
  bi.RecvTransport.RecvDelay = 15;
  bi.RecvTransport.RecvDelayMax = 30;
  a_ = Make(L"TA");
  b_ = Make(L"TB");
  b_->SetInputEventCallback([this](RtpInputEvent e) {
    os::MutexLock lock(eventsMutex_);
    events_.push_back(e);
  });
  ASSERT_TRUE(a_->Init(ai).IsOk()) << log_->Dump();
  ASSERT_TRUE(b_->Init(bi).IsOk()) << log_->Dump();
  ASSERT_TRUE(a_->Start().IsOk());
  ASSERT_TRUE(b_->Start().IsOk());

  const int64_t packetUs = c.packetFrames * 1000000 / 48000;
  Tone tone(kStereo16);
  std::vector<float> heard;
  for (int i = 1; i <= 40; ++i) {
    const auto block = Step(tone, (480 * i / c.packetFrames) * packetUs);
    if (i > 20) heard.insert(heard.end(), block.begin(), block.end());
  }
  const Signal s = Analyse(heard);
  EXPECT_NEAR(s.crossings, 400, 4);
  EXPECT_GT(s.peak, 0.4f);
  EXPECT_EQ(log_->Count(L"TB.Receiver: RTP STREAM OK ("), 1) << log_->Dump();

  clock_.Advance(1s);
  PullB();
  EXPECT_EQ(log_->Count(L"TB.Receiver: RTP STREAM ERROR ("), 1);
  for (int i = 41; i <= 44; ++i) Step(tone, (480 * i / c.packetFrames) * packetUs);
  EXPECT_EQ(log_->Count(L"TB.Receiver: RTP STREAM OK ("), 2);
  EXPECT_EQ(Events(), (std::vector<RtpInputEvent>{RtpInputOk, RtpInputLost, RtpInputOk}));

  a_.reset();
  b_.reset();
  links.Release();
}

INSTANTIATE_TEST_SUITE_P(Formats, PipeTransceiverTest,
                         ::testing::Values(PipeCase{"Pcm", kStereo16, 480},
                                           PipeCase{"Opus20", OpusFormat(media::OpusFrame20), 960},
                                           PipeCase{"CompressedPcm", CompressedPcmFormat(), 480}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransceiverTest, NothingIsSentOrPulledWhileNotStarted) {
  RawUdpPeer peer;
  auto t = Make();
  auto info = Info(L"A", net_testing::FreeUdpLoopbackAddr(), peer.Addr());
  ASSERT_TRUE(t->Init(info).IsOk());
  Tone tone(kStereo16);
  t->PushCapture(*tone.Next());
  auto out = media::AudioBuffer::CreateWithFrames(kStereo16, 480);
  std::memset(out->GetData(), 0x5A, out->GetDataSize());
  t->PullPlayback(*out);
  EXPECT_EQ(out->GetData()[0], 0x5A);
  EXPECT_FALSE(t->IsInputStreamOk());
  EXPECT_FALSE(peer.Receive(50));

  ASSERT_TRUE(t->Start().IsOk());
  t->PushCapture(*tone.Next());
  EXPECT_TRUE(peer.Receive(5000));
  t->Stop();
  t->PushCapture(*tone.Next());
  EXPECT_FALSE(peer.Receive(50));
  // An empty name names the transceiver and its receiver.
  EXPECT_EQ(t->GetName(), L"RtpStretchTransceiver");
  EXPECT_EQ(t->GetReceiver()->GetReceiverName(), L"RtpStretchTransceiver.Receiver");
}

TEST_F(TransceiverTest, SchemesPickBuffersSendersAndDelays) {
  struct Case {
    const char* what;
    int32_t scheme;
    bool alt;
    media::AudioFormat format;
    std::function<bool(Media::ISyncStretchBuffer*)> buffer;
    bool stretchSender;
    double initialRatio;
    uint32_t delay, delayMax;
  };
  auto bypass = [](Media::ISyncStretchBuffer* b) { return dynamic_cast<Media::BypassStretchBuffer*>(b) != nullptr; };
  auto soxr = [](Media::ISyncStretchBuffer* b) { return dynamic_cast<Media::SoxrStretchBuffer*>(b) != nullptr; };
  auto channels = [](Media::ISyncStretchBuffer* b) {
    return dynamic_cast<Media::RtpChannelsStretchBuffer*>(b) != nullptr;
  };
  const Case cases[] = {
      {"NoSync", 0, false, kStereo16, bypass, false, 1.0, 15, 30},
      {"PtpOff", 2, false, kStereo16, soxr, false, 1.0, 15, 30},
      {"VQ5XX", 10, false, kStereo16, bypass, true, RtpStretchTransceiver::kVq5xxInitialRatio, 15, 30},
      {"VQ5XX alt", 10, true, kStereo16, soxr, true, RtpStretchTransceiver::kVq5xxInitialRatio, 15, 30},
      {"Channels", 1, false, kStereo16, channels, false, 1.0, 15, 30},
      {"Opus 20 ms", 0, false, OpusFormat(media::OpusFrame20), bypass, false, 1.0, 60, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawUdpPeer peer;
    auto t = Make(L"T");
    auto info = Info(L"S", net_testing::FreeUdpLoopbackAddr(), peer.Addr(), c.format, 20);
    info.RecvTransport.RecvDelay = 30;
    info.RecvTransport.RecvDelayMax = 50;
    if (c.format.IsPcm()) {
      info.RecvTransport.RecvDelay = 15;
      info.RecvTransport.RecvDelayMax = 30;
    }
    info.RtpIoSyncParams.Scheme = c.scheme;
    info.AltStretchMapping = c.alt;
    ASSERT_TRUE(t->Init(info).IsOk()) << log_->Dump();
    auto receiver = t->GetReceiver();
    EXPECT_TRUE(c.buffer(receiver->GetStretchBuffer().get()));
    EXPECT_EQ(receiver->GetParams().InitialRatio, c.initialRatio);
    EXPECT_EQ(receiver->GetParams().QueueSize, 2u);
    EXPECT_EQ(receiver->GetStretchParams().RecvDelay, c.delay);
    EXPECT_EQ(receiver->GetStretchParams().RecvDelayMax, c.delayMax);
    EXPECT_EQ(t->GetStretchSender() != nullptr, c.stretchSender);
    EXPECT_EQ(dynamic_cast<RtpSoxrStretchSender*>(t->GetSender().get()) != nullptr, c.stretchSender);
  }
}

TEST_F(TransceiverTest, StretchSenderFollowsTheInverseOfTheReceiveRatio) {
  RawUdpPeer peer;
  auto t = Make(L"T");
  auto info = Info(L"S", net_testing::FreeUdpLoopbackAddr(), peer.Addr());
  info.RtpIoSyncParams.Scheme = 10;
  info.AltStretchMapping = true;
  ASSERT_TRUE(t->Init(info).IsOk());
  ASSERT_TRUE(t->Start().IsOk());
  Tone tone(kStereo16);
  t->PushCapture(*tone.Next());
  auto* sender = dynamic_cast<RtpSoxrStretchSender*>(t->GetSender().get());
  ASSERT_NE(sender, nullptr);
  EXPECT_DOUBLE_EQ(sender->GetCurrentRatio(), 1.0 / t->GetReceiver()->GetStretchRatio());
  EXPECT_NE(sender->GetCurrentRatio(), 1.0);
  EXPECT_TRUE(peer.Receive(5000));
}

TEST_F(TransceiverTest, ChannelsSchemeRendersBlocksOnItsOwnClock) {
  RawUdpPeer peer;
  auto t = Make(L"T");
  auto info = Info(L"S", net_testing::FreeUdpLoopbackAddr(), peer.Addr());
  info.RtpIoSyncParams.Scheme = 1;
  ASSERT_TRUE(t->Init(info).IsOk()) << log_->Dump();
  ASSERT_TRUE(t->Start().IsOk());
  // Channel pushes reach the sender only through the renderer's clock, one 10 ms packet a tick.
  std::vector<float> samples(480, 0.25f);
  for (int i = 0; i < 10; ++i) {
    t->PushCaptureChannel(samples.data(), 480, 0);
    t->PushCaptureChannel(samples.data(), 480, 1);
  }
  auto first = peer.Receive(5000);
  ASSERT_TRUE(first);
  // 16-bit stereo over UDP: 355 frames a packet.
  EXPECT_EQ(first->size(), 12u + 355 * 4);
}

TEST_F(TransceiverTest, InitErrors) {
  // No address and no pipe: the receiver fails before a sender exists.
  auto t = Make(L"T");
  auto info = Info(L"S", SockAddr(), net_testing::FreeUdpLoopbackAddr());
  ErrInfo r = t->Init(info);
  EXPECT_EQ(r.GetText(), L"Can't initialize RTP receiver. None of sockets could be opened");
  r.SetChecked();
  EXPECT_EQ(t->GetSender(), nullptr);
  EXPECT_NE(t->GetReceiver(), nullptr);

  // A compressed type without a decoder.
  auto mp2 = Info(L"S", net_testing::FreeUdpLoopbackAddr(), net_testing::FreeUdpLoopbackAddr(),
                  media::AudioFormat(media::AAC, 48000, 2), 20);
  r = t->Init(mp2);
  EXPECT_EQ(r.GetText(), L"Init: Can't create Decoder AAC") << r.GetText();
  r.SetChecked();
  EXPECT_TRUE(log_->Contains(L"RtpStretchReceiver \"T.Receiver\": Init: Can't create Decoder AAC"));

  // G.726 without a packet length cannot size its decode buffer.
  auto g726params = std::make_shared<media::G726AudioCodecParameters>();
  auto g726 = Info(L"S", net_testing::FreeUdpLoopbackAddr(), net_testing::FreeUdpLoopbackAddr(),
                   media::AudioFormat(media::G726, 8000, 1, g726params), 20);
  g726.RtpAudioDataLength.reset();
  r = t->Init(g726);
  EXPECT_FALSE(r.IsOk());
  r.SetChecked();
}

}  // namespace
}  // namespace Network
