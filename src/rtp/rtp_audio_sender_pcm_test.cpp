/*
 * Runs the PCM sender against UDP sockets, packet pipes and a pair of JSON links and checks the
 * bytes that arrive. The usual case adjusts the parameters, calls Init, pushes numbered samples
 * and compares headers and payload with those numbers. Offsets are those of an RTP header:
 * sequence number at byte 2, timestamp at 4, source id at 8, audio from 12. A partly filled packet
 * waits for more audio, so the push sizes decide how many packets must come.
 */
#include "rtp_audio_sender_pcm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "json_transport/json_message_xchange.h"
#include "json_transport_testing/text_test_msg.h"
#include "net/udp_sock.h"
#include "net_testing/tls_test_support.h"
#include "net_testing/udp_peer.h"
#include "rtp/rtp_header.h"
#include "rtp_testing/json_link_pair.h"
#include "rtp_testing/rtp_sender_test_support.h"
#include "base_testing/wait_until.h"
#include "net_testing/free_port.h"
#include "base/mutex.h"
#include "base_testing/fake_clock.h"

namespace Network {
namespace {

using namespace std::chrono_literals;
using net_testing::RawUdpPeer;
using ::rtp_testing::AsString;
using ::rtp_testing::Be16;
using ::rtp_testing::Be32;
using ::rtp_testing::PcmBuffer;

// Four bytes a frame, so 10 ms is 480 frames or 1920 bytes; the sizes below build on this.
const media::AudioFormat kStereo16(media::PCM16Fixed, 48000, 2);

// Interleaved 16-bit samples numbered from `first`, little-endian.
std::vector<uint8_t> Ramp16(uint32_t frames, uint32_t channels, uint16_t first) {
  std::vector<uint8_t> bytes;
  for (uint32_t i = 0; i < frames * channels; ++i) {
    // The number wraps at 65536 like the sample itself, and the low byte goes first. A push that
    // continues a ramp passes the next free number as first: 480 stereo frames use up 960 numbers.
    const uint16_t v = static_cast<uint16_t>(first + i);
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
  return bytes;
}

class PcmSenderTest : public ::rtp_testing::SenderTestBase {
 protected:
  // Both peers are destinations and no packet length is given; tests that need a single receiver
  // or a fixed length change the result before Init.
  RtpAudioSenderParams Params(const media::AudioFormat& format, uint32_t version) {
    RtpAudioSenderParams p;
    p.Name = L"Dev";
    p.RtpFormat = format;
    p.ProtocolVersion = version;
    p.IpAddress1 = peer1_.Addr();
    p.IpAddress2 = peer2_.Addr();
    return p;
  }
  std::unique_ptr<RtpAudioSenderPcm> Make() {
    return std::make_unique<RtpAudioSenderPcm>(registry_, metrics::Labels{{"comp_id", "rtp_sender"}}, L"Dev", net_);
  }
  // The expected datagrams (each within a bound), then whatever else arrives at once.
  static std::vector<std::string> Drain(const RawUdpPeer& peer, size_t expected) {
    std::vector<std::string> out;
    while (auto d = peer.Receive(out.size() < expected ? 5000 : 20)) out.push_back(*d);
    return out;
  }

  RawUdpPeer peer1_, peer2_;
};

// The open packet is carried from push to push. The first 480 frames send 355 and keep 125; the
// second push completes that packet and keeps 250; the third adds the missing 105, sends another
// 355 and keeps 20; the fourth completes the fifth packet and keeps 145.
TEST_F(PcmSenderTest, FillsFullPacketsAcrossPushesToBothPeers) {
  auto sender = Make();
  ASSERT_TRUE(sender->Init(Params(kStereo16, RtpProtocolLegacyCorrection)).IsOk());
  const uint16_t p1 = peer1_.Addr().GetPort();
  EXPECT_TRUE(log_->Contains(L"RtpAudioSender \"Dev.Sender\": Init: RTP PCM16Fixed output #0 from ") &&
              log_->Contains(L" to 127.0.0.1:" + std::to_wstring(p1)))
      << log_->Dump();

  // 480-frame pushes, 355 frames (1420 bytes) to a packet.
  std::vector<uint8_t> all;
  std::vector<size_t> packetsAfterPush;
  std::vector<std::string> got1, got2;
  const size_t newPackets[] = {1, 1, 2, 1};
  for (int push = 0; push < 4; ++push) {
    const auto bytes = Ramp16(480, 2, static_cast<uint16_t>(push * 960));
    all.insert(all.end(), bytes.begin(), bytes.end());
    sender->Push(*PcmBuffer(kStereo16, bytes));
    for (auto& d : Drain(peer1_, newPackets[push])) got1.push_back(d);
    for (auto& d : Drain(peer2_, newPackets[push])) got2.push_back(d);
    packetsAfterPush.push_back(got1.size());
  }
  // 1920 frames: five packets, 145 frames waiting.
  EXPECT_EQ(packetsAfterPush, (std::vector<size_t>{1, 2, 4, 5}));
  ASSERT_EQ(got1, got2);
  for (size_t i = 0; i < got1.size(); ++i) {
    const std::string& d = got1[i];
    ASSERT_EQ(d.size(), 1432u);
    // 0x80 is RTP version 2 without padding, extension or contributing sources; 0x5F is a clear
    // marker bit with payload type 95.
    EXPECT_EQ(static_cast<uint8_t>(d[0]), 0x80);
    EXPECT_EQ(static_cast<uint8_t>(d[1]), 0x5F);
    EXPECT_EQ(Be16(d, 2), i);
    EXPECT_EQ(Be32(d, 4), 355 * i);
    // The source id is the first destination's port, and the second peer sees the same one because
    // both get identical bytes.
    EXPECT_EQ(Be32(d, 8), p1);
    EXPECT_EQ(d.substr(12), std::string(all.begin() + 1420 * i, all.begin() + 1420 * (i + 1))) << "packet " << i;
  }
  // Packets and bytes count once although two peers received them. The time covers pushed audio,
  // 10 ms a push, including the 145 frames not yet sent.
  EXPECT_EQ(SenderCounter("packets_count"), 5);
  EXPECT_EQ(SenderCounter("total_data_processed"), 5 * 1432);
  EXPECT_EQ(SenderCounter("total_audio_processed_mks"), 4 * 10000);
}

// Two milliseconds at 48 kHz are 96 frames. The first push holds 80 samples, or 40 frames, and
// must send nothing; the second brings 56 frames, which fills the packet exactly.
TEST_F(PcmSenderTest, Legacy24BitSamplesTravelMostSignificantByteFirstOverTwoPushes) {
  const media::AudioFormat format(media::PCM24Fixed, 48000, 2);
  auto params = Params(format, RtpProtocolLegacyCorrection);
  params.IpAddress2.Clear();
  params.RtpAudioDataLength = 2;  // 96 frames a packet
  auto sender = Make();
  ASSERT_TRUE(sender->Init(params).IsOk());
  // Samples 0x10203 + i, little-endian in memory; pushes of 40 and 56 frames fill one packet.
  auto samples = [](uint32_t first, uint32_t count) {
    std::vector<uint8_t> bytes;
    for (uint32_t i = first; i < first + count; ++i) {
      const uint32_t v = 0x10203 + i;
      bytes.insert(bytes.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)});
    }
    return bytes;
  };
  sender->Push(*PcmBuffer(format, samples(0, 80)));
  EXPECT_FALSE(peer1_.Receive(20));
  sender->Push(*PcmBuffer(format, samples(80, 112)));
  auto d = peer1_.Receive(5000);
  ASSERT_TRUE(d);
  ASSERT_EQ(d->size(), 12u + 96 * 6);
  for (uint32_t i = 0; i < 192; ++i) {
    const uint32_t v = 0x10203 + i;
    const size_t at = 12 + 3 * i;
    // Assembled with the first byte on top: sample 0 must arrive as 01 02 03 although memory held
    // 03 02 01.
    ASSERT_EQ((static_cast<uint8_t>((*d)[at]) << 16) | (static_cast<uint8_t>((*d)[at + 1]) << 8) |
                  static_cast<uint8_t>((*d)[at + 2]),
              static_cast<int>(v))
        << "sample " << i;
  }
}

TEST_F(PcmSenderTest, PushesThePacketizerCannotTakeEndWithOneLine) {
  auto params = Params(kStereo16, RtpProtocolCompressedLavx);
  params.IpAddress2.Clear();
  auto sender = Make();
  ASSERT_TRUE(sender->Init(params).IsOk());

  // Varying push sizes without a packet length: a packet takes the size of the push that opened
  // it and goes out when full; the audio stays in order.
  std::vector<uint8_t> all;
  uint16_t next = 0;
  for (uint32_t frames : {480u, 100u, 300u, 7u, 500u, 33u}) {
    const auto bytes = Ramp16(frames, 2, next);
    next = static_cast<uint16_t>(next + frames * 2);
    all.insert(all.end(), bytes.begin(), bytes.end());
    sender->Push(*PcmBuffer(kStereo16, bytes));
  }
  std::string payload;
  std::vector<size_t> sizes;
  for (auto& d : Drain(peer1_, 4)) {
    sizes.push_back(d.size());
    payload += d.substr(12);
  }
  // The 480-frame push sends 355 and opens a second 355-frame packet, which the 300-frame push
  // completes. The 170 frames left of that push open a packet of 300 (1200 bytes plus 12), which
  // the 500-frame push completes before it sends a full 355 of its own. Of 1420 frames 1365 go out
  // and 55 wait.
  EXPECT_EQ(sizes, (std::vector<size_t>{1432, 1432, 1212, 1432}));
  EXPECT_EQ(payload, std::string(all.begin(), all.begin() + payload.size()));

  // Arrays of the wrong count: nothing sent, one level-0 line for the two pushes.
  std::vector<float> left(100, 0.5f), right(100, -0.5f);
  const std::vector<float*> one = {left.data()};
  const std::vector<float*> two = {left.data(), right.data()};
  sender->PushChannels(one, 100);
  sender->PushChannels(one, 100);
  EXPECT_EQ(log_->Count(L"the packetizer took no frames"), 1);
  // A write that takes frames again rearms the line.
  for (int i = 0; i < 4; ++i) sender->PushChannels(two, 100);
  sender->PushChannels(one, 100);
  EXPECT_EQ(log_->Count(L"the packetizer took no frames"), 2);
  // The 55 ramp frames still waiting plus 300 from three array pushes fill the 355-frame packet
  // read here, so its last frame, number 354, holds array samples.
  auto d = peer1_.Receive(5000);
  ASSERT_TRUE(d);
  // The last frame came from the arrays: about +0.5 and -0.5 of full scale.
  const auto sample = [&](size_t at) {
    return static_cast<int16_t>(static_cast<uint8_t>((*d)[at]) | static_cast<uint8_t>((*d)[at + 1]) << 8);
  };
  // Half of full scale is 0.5 * 32768 = 16384. Frame 354 starts at byte 1428, the last four bytes
  // of 1432.
  EXPECT_NEAR(sample(12 + 4 * 354), 16384, 1);
  EXPECT_NEAR(sample(12 + 4 * 354 + 2), -16384, 1);
  EXPECT_EQ(log_->Entries()[log_->Find(L"took no frames")].level, 0);
}

// Init accepts the 8-bit format, yet no frame is taken: the first push logs the stall, and the
// second, through the other entry, finds it set and stays silent. The empty push returns before
// the stall state is touched.
TEST_F(PcmSenderTest, EightBitStreamsAndEmptyPushesSendNothing) {
  auto params = Params(media::AudioFormat(media::PCM8FixedU, 8000, 1), RtpProtocolCompressedLavx);
  auto sender = Make();
  ASSERT_TRUE(sender->Init(params).IsOk());
  sender->Push(*PcmBuffer(media::AudioFormat(media::PCM8FixedU, 8000, 1), std::vector<uint8_t>(800, 0x80)));
  std::vector<float> samples(800, 0.1f);
  const std::vector<float*> arrays = {samples.data()};
  sender->PushChannels(arrays, 800);
  sender->PushChannels(arrays, 0);
  EXPECT_FALSE(peer1_.Receive(20));
  EXPECT_EQ(log_->Count(L"the packetizer took no frames"), 1);
  EXPECT_EQ(SenderCounter("packets_count"), 0);
}

// Sequence number and timestamp move on even when the send fails, so the receiver sees a gap: 0,
// then 2, with the timestamp at 2 * 240 = 480. packets_count includes the failed packet.
TEST_F(PcmSenderTest, SendErrorIsLoggedAndItsSequenceNumberUsed) {
  // Reaches the first socket to take its destination away.
  struct Sender : RtpAudioSenderPcm {
    using RtpAudioSenderPcm::RtpAudioSenderPcm;
    void SetDestination(const SockAddr& to) { EXPECT_TRUE(GetSocket(0)->SetSendAddr(to).IsOk()); }
  } sender(registry_, {}, L"Dev", net_);
  auto params = Params(kStereo16, RtpProtocolCompressedLavx);
  params.IpAddress2.Clear();
  params.RtpAudioDataLength = 5;  // 240 frames
  ASSERT_TRUE(sender.Init(params).IsOk());
  const auto bytes = Ramp16(240, 2, 0);
  sender.Push(*PcmBuffer(kStereo16, bytes));
  sender.SetDestination(SockAddr());
  sender.Push(*PcmBuffer(kStereo16, bytes));
  EXPECT_TRUE(log_->Contains(L"UDP socket: send address undefined")) << log_->Dump();
  sender.SetDestination(peer1_.Addr());
  sender.Push(*PcmBuffer(kStereo16, bytes));
  auto got = Drain(peer1_, 2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(Be16(got[0], 2), 0);
  EXPECT_EQ(Be16(got[1], 2), 2);
  EXPECT_EQ(Be32(got[1], 4), 480u);
  EXPECT_EQ(SenderCounter("packets_count"), 3);
}

// Each 48-frame push fills one packet, so packet index and push index agree. The 16-bit sequence
// number goes 65535, 0, 1 while the 32-bit timestamp keeps counting: 65537 * 48 = 3145776.
TEST_F(PcmSenderTest, PipeTransportCarriesThePacketsAndTheSequenceWraps) {
  PacketPipeManager pipes;
  ::rtp_testing::PipeCollector collector;
  auto sink = pipes.GetPipe(L"rtp-out", &collector);
  sink->AddReceiver(&collector, &collector);
  auto params = Params(kStereo16, RtpProtocolCompressedLavx);
  params.UseTcp = true;
  params.PipeManager = &pipes;
  params.PipeId = L"rtp-out";
  params.RtpAudioDataLength = 1;  // 48 frames
  auto sender = Make();
  ASSERT_TRUE(sender->Init(params).IsOk());
  const auto bytes = Ramp16(48, 2, 0);
  auto buffer = PcmBuffer(kStereo16, bytes);
  for (int i = 0; i < 65538; ++i) sender->Push(*buffer);
  EXPECT_FALSE(peer1_.Receive(20));
  EXPECT_FALSE(peer2_.Receive(0));
  const auto packets = collector.Packets();
  ASSERT_EQ(packets.size(), 65538u);
  EXPECT_EQ(packets[0].size(), 12u + 192);
  EXPECT_EQ(AsString(packets[0]).substr(12), std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(Be16(AsString(packets[65535]), 2), 65535);
  EXPECT_EQ(Be16(AsString(packets[65536]), 2), 0);
  EXPECT_EQ(Be16(AsString(packets[65537]), 2), 1);
  EXPECT_EQ(Be32(AsString(packets[65537]), 4), 65537u * 48);
  // The sender goes first, while the pipe manager it was given still exists. The collector is then
  // taken off the pipe before it is destroyed, which happens ahead of pipes because it is declared
  // later.
  sender.reset();
  sink->Release(&collector);
}

// Packets go from the sender's pipe through the client link to the server link's receive pipe. At
// 10 ms a packet holds 1920 bytes of audio, more than the 1420 the UDP tests get into a datagram,
// and must still arrive in one piece.
TEST_F(PcmSenderTest, PipeThroughJsonTcpLinksReachesThePeersReceivePipe) {
  ::rtp_testing::JsonLinkPair links;
  ASSERT_TRUE(links.Connect(*net_, log_));
  PacketPipeManager clientPipes, serverPipes;
  links.clientLink->SetPacketPipes(&clientPipes, L"rtp-out", L"");
  links.serverLink->SetRecvPipe(&serverPipes, L"rtp-in");
  ::rtp_testing::PipeCollector collector;
  auto sink = serverPipes.GetPipe(L"rtp-in", &collector);
  sink->AddReceiver(&collector, &collector);

  auto params = Params(kStereo16, RtpProtocolCompressedLavx);
  params.UseTcp = true;
  params.PipeManager = &clientPipes;
  params.PipeId = L"rtp-out";
  params.RtpAudioDataLength = 10;
  auto sender = Make();
  ASSERT_TRUE(sender->Init(params).IsOk());
  std::vector<uint8_t> all;
  for (int i = 0; i < 3; ++i) {
    const auto bytes = Ramp16(480, 2, static_cast<uint16_t>(i * 960));
    all.insert(all.end(), bytes.begin(), bytes.end());
    sender->Push(*PcmBuffer(kStereo16, bytes));
  }
  ASSERT_TRUE(testing_support::WaitUntil([&] { return collector.Count() == 3; })) << log_->Dump();
  const auto packets = collector.Packets();
  for (size_t i = 0; i < 3; ++i) {
    const std::string d = AsString(packets[i]);
    ASSERT_EQ(d.size(), 12u + 1920);
    EXPECT_EQ(Be16(d, 2), i);
    EXPECT_EQ(Be32(d, 4), 480 * i);
    EXPECT_EQ(d.substr(12), std::string(all.begin() + 1920 * i, all.begin() + 1920 * (i + 1)));
  }
  sender.reset();
  sink->Release(&collector);
  // The links were given pointers to pipe managers that are declared after them and so destroyed
  // first; they are released here while those still exist.
  links.Release();
}

// The Channels scheme: the capture's blocks fill the channels renderer and only its clock feeds
// the packetizer: one 10 ms packet a tick with the capture's audio, never a second stream.
TEST_F(PcmSenderTest, ChannelsSchemeSendsOnePacketATickFromTheRenderersClock) {
  // The renderer's time moves only through Advance, so the number of ticks is known. A packet is
  // 160 frames of 16-bit mono, 332 bytes with the header.
  testing_support::FakeClock clock;
  auto sender = std::make_unique<RtpAudioSenderPcm>(registry_, metrics::Labels{}, L"Dev", net_, clock);
  RtpAudioSenderParams p = Params(media::AudioFormat(media::PCM16Fixed, 16000, 1), RtpProtocolCompressedLavx);
  p.IpAddress2 = SockAddr();
  p.RtpAudioDataLength = 10;
  p.StretchBufferType = static_cast<uint32_t>(StretchBufferType::Channels);
  p.RecvDelay = 15;
  p.RecvDelayMax = 30;
  ASSERT_TRUE(sender->Init(p).IsOk()) << log_->Dump();
  // The renderer's first tick comes at once.
  std::vector<std::string> packets;
  auto first = peer1_.Receive(5000);
  ASSERT_TRUE(first);
  packets.push_back(*first);
  // The test's thread is the capture device, the renderer's clock thread the other pusher.
  auto block = PcmBuffer(media::AudioFormat(media::PCM32Float, 16000, 1), std::vector<uint8_t>(160 * 4));
  std::fill_n(reinterpret_cast<float*>(block->GetData()), 160, 0.5f);
  for (int tick = 1; tick <= 300; ++tick) {
    // The block goes in before the clock moves, so the tick can find fresh audio, and receiving
    // the packet before the next round keeps the two threads in step.
    sender->Push(*block);
    clock.Advance(10ms);
    auto d = peer1_.Receive(5000);
    ASSERT_TRUE(d) << tick;
    packets.push_back(*d);
  }
  // Nothing more than one packet a tick.
  EXPECT_FALSE(peer1_.Receive(100));
  for (const std::string& d : packets) EXPECT_EQ(d.size(), 12u + 160 * 2);
  // The cast makes the comparison wrap at 65536, whatever number the first packet carried.
  for (size_t i = 1; i < packets.size(); ++i) EXPECT_EQ(Be16(packets[i], 2), uint16_t(Be16(packets[0], 2) + i));
  // Once the renderer's buffer runs, the packets carry the capture's level.
  const std::string& last = packets.back();
  EXPECT_NEAR(int16_t(uint16_t(uint8_t(last[12]) | uint8_t(last[13]) << 8)) / 32768.0, 0.5, 0.02);
  sender->Deinit();
}

// Each case starts from valid parameters and changes what leads to its error. To reach an error of
// the base class it must first pass the PCM sender's own checks, so the case without a pipe sets a
// packet length.
TEST_F(PcmSenderTest, InitErrors) {
  PacketPipeManager pipes;
  struct Case {
    const char* what;
    std::function<void(RtpAudioSenderParams&)> change;
    std::wstring error;
  };
  const std::vector<Case> cases = {
      {"no codec", [](auto& p) { p.RtpFormat = media::AudioFormat(); },
       L"Can't init RtpAudioSenderPcm with the following codec: "},
      {"compressed", [](auto& p) { p.RtpFormat = media::AudioFormat(media::OPUS, 48000, 2); },
       L"Can't init RtpAudioSenderPcm with the following codec: "},
      {"no destination",
       [](auto& p) {
         p.IpAddress1.Clear();
         p.IpAddress2 = SockAddr(L"127.0.0.1", 0);
       },
       L"Couldn't open any of the requested sockets"},
      {"tcp without pipe",
       [](auto& p) {
         p.UseTcp = true;
         p.RtpAudioDataLength = 10;
       },
       L"Can't initialize RtpAudioSender: the TCP transport has no packet pipe"},
      {"pipe without packet length",
       [&](auto& p) {
         p.UseTcp = true;
         p.PipeManager = &pipes;
         p.PipeId = L"x";
       },
       L"Can't init RtpAudioSenderPcm: a PCM stream over the packet pipe needs a packet length"},
  };
  for (const Case& c : cases) {
    auto params = Params(kStereo16, RtpProtocolCompressedLavx);
    c.change(params);
    auto sender = Make();
    ErrInfo result = sender->Init(params);
    // Only the start is compared, since the codec errors go on with the format's text.
    EXPECT_EQ(result.GetText().substr(0, c.error.size()), c.error) << c.what;
    // Marks the expected error as handled; one dropped unchecked would reach the log.
    result.SetChecked();
    // An uninitialised sender sends nothing.
    sender->Push(*PcmBuffer(kStereo16, Ramp16(480, 2, 0)));
  }
  EXPECT_FALSE(peer1_.Receive(20));
  EXPECT_EQ(CreateRtpAudioSender(registry_, {}, media::AudioFormat(), L"Dev", net_), nullptr);
  EXPECT_NE(dynamic_cast<RtpAudioSenderPcm*>(CreateRtpAudioSender(registry_, {}, kStereo16, L"Dev", net_).get()),
            nullptr);
}

}  // namespace
}  // namespace Network
