/*
 * Runs the RTP audio manager and the RtpManager beneath it over loopback UDP sockets. A raw peer
 * sends hand-made packets, the manager turns their timestamps into ticks, and a Device target
 * records each tick and, when asked, exchanges audio inside it. The tests wait on the Device's
 * tick count before they look at results, since ticks arrive asynchronously. Sequence numbers,
 * read positions and sample values are chosen so that a buffer can be traced back to the packet it
 * came from.
 */
#include "rtp/rtp_audio_manager.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "base_testing/fake_process_log.h"
#include "net/net_manager.h"
#include "net_testing/net_test_log.h"
#include "net_testing/udp_peer.h"
#include "rtp/rtp_header.h"
#include "rtp/rtp_packet.h"
#include "rtp/rtp_payload_type.h"
#include "rtp_testing/media_environment.h"
#include "base/mutex.h"
#include "base_testing/wait_until.h"

namespace Network {
namespace {

using namespace std::chrono_literals;
using net_testing::RawUdpPeer;

constexpr uint32_t kFrames = 480;

// A sample value that names the packet, the RTP channel and the audio channel.
float Sample(uint16_t seq, uint32_t rtpChannel, uint32_t audioChannel) {
  // Sequence 1009, RTP channel 1, audio channel 1 gives 0.009 + 0.3 + 0.1 - 0.45 = -0.041.
  // Neighbouring sequence numbers differ by 0.001, ten times the tolerance of 1e-4 used in the
  // comparisons, so a packet read one slot early or late is noticed. For the two by two channels
  // used here, values stay between -0.45 and 0.149, inside the PCM range.
  return 0.001f * static_cast<float>(seq % 200) + 0.3f * static_cast<float>(rtpChannel) +
         0.1f * static_cast<float>(audioChannel) - 0.45f;
}

// Fills each audio channel with one constant, so checking a single sample is enough to identify
// it. The type must be one that CreateRtpPcmPacket accepts, because the result is used without a
// null check.
std::string MakePacket(uint8_t type, uint16_t seq, uint32_t ts, uint32_t rtpChannel, uint32_t frames = kFrames) {
  auto packet = CreateRtpPcmPacket(type, frames);
  SetRtpSequence(packet->Data(), seq);
  SetRtpTimestamp(packet->Data(), ts);
  for (uint32_t c = 0; c < GetRtpPayloadChannels(type); ++c) {
    std::vector<float> samples(frames, Sample(seq, rtpChannel, c));
    WriteRtpPcmChannel(*packet, samples.data(), c, 1, 0, frames);
  }
  return std::string(packet->Vector().begin(), packet->Vector().end());
}

// The device's side: on every tick with a position it receives into four buffers and sends four.
class Device : public ISyncTarget {
 public:
  // The audio pointer may be null only while exchange is false or the device is never ticked,
  // because Sync uses it without a check.
  explicit Device(IRtpAudio* audio) : audio_(audio), in_(4, std::vector<float>(kFrames)) {}
  void Sync(ISyncSource*, int64_t position, uint32_t rate) override {
    std::vector<std::vector<float>> received;
    if (position >= 0 && exchange) {
      std::vector<float*> in;
      for (auto& b : in_) {
        // The 9.0 marker lies outside the sample range, so a buffer that RecvAudio left alone
        // can't pass for silence or audio.
        std::fill(b.begin(), b.end(), 9.0f);
        in.push_back(b.data());
      }
      audio_->RecvAudio(in, kFrames);
      received = in_;
      std::vector<float> a(kFrames, 0.25f), b(kFrames, -0.25f), c(kFrames, 0.5f);
      // The null fourth buffer must come out as silence in the second channel's packet.
      audio_->SendAudio({a.data(), b.data(), c.data(), nullptr}, kFrames);
    }
    // The exchange above runs without the lock; it guards only the two records, which grow
    // together so that one tick index fits both.
    os::MutexLock lock(mutex_);
    positions_.push_back(position);
    received_.push_back(std::move(received));
    changed_.notify_all();
  }
  bool WaitForTicks(size_t n) {
    std::unique_lock<os::Mutex> lock(mutex_);
    // Waits for at least n ticks, since more may have arrived, and returns false after 20 seconds
    // instead of hanging.
    return changed_.wait_for(lock, 20s, [&] { return positions_.size() >= n; });
  }
  std::vector<int64_t> Positions() {
    os::MutexLock lock(mutex_);
    return positions_;
  }
  std::vector<std::vector<float>> Received(size_t tick) {
    os::MutexLock lock(mutex_);
    return received_.at(tick);
  }

  bool exchange = true;

 private:
  IRtpAudio* audio_;
  std::vector<std::vector<float>> in_;
  os::Mutex mutex_;
  std::condition_variable_any changed_;
  std::vector<int64_t> positions_;
  std::vector<std::vector<std::vector<float>>> received_;
};

class RtpAudioManagerTest : public ::testing::Test {
 protected:
  RtpAudioManagerTest() {
    log_ = std::make_shared<testing_support::FakeProcessLog>(4);
    // The log is installed before the net manager is created, and the destructor removes it only
    // after releasing that manager, so messages from its whole life can reach the log.
    cmn::SetProcessLog(log_);
    net_ = CreateNetManager(L"RtpManagerTest", true, 0, false);
  }
  ~RtpAudioManagerTest() override {
    net_.reset();
    cmn::SetProcessLog(nullptr);
  }
  // PayloadType is not set here; the first test relies on such a channel taking two buffers.
  static RtpRecvChanInfo Recv(const SockAddr& at) {
    RtpRecvChanInfo info;
    info.IpAddress1 = at;
    return info;
  }
  static RtpSendChanInfo Send(const SockAddr& to, uint8_t type) {
    RtpSendChanInfo info;
    info.IpAddress1 = to;
    info.PayloadType = type;
    return info;
  }

  rtp_testing::MediaEnvironment media_;
  std::shared_ptr<testing_support::FakeProcessLog> log_;
  std::shared_ptr<INetManager> net_;
  RawUdpPeer peer_;
};

TEST_F(RtpAudioManagerTest, DeviceExchangesAudioOnTheTicksOfItsStream) {
  auto manager = CreateRtpAudioManager(L"DravlinkDevice.RtpManager", net_);
  Device device(manager.get());
  // Added before Init and Start so that the first tick, the one with position -1, is not missed.
  manager->AddTarget(&device);
  const SockAddr in1 = net_testing::FreeUdpLoopbackAddr(), in2 = net_testing::FreeUdpLoopbackAddr();
  RtpManagerInfo info;
  info.SampleFreq = 48000;
  info.PacketSmplSize = kFrames;
  info.RecvChans = {Recv(in1), Recv(in2)};
  info.SendChans = {Send(peer_.Addr(), 100), Send(peer_.Addr(), 100)};
  ASSERT_TRUE(manager->Init(info).IsOk());
  ASSERT_TRUE(manager->Start().IsOk());

  // Twelve packets per receive channel, timestamps 480 apart; each pair ticks once.
  for (uint16_t i = 0; i < 12; ++i) {
    const uint16_t seq = static_cast<uint16_t>(1000 + i);
    // Channel 1's packet of 1010 holds half the frames: a wrong shape.
    peer_.SendBytes(in1, MakePacket(100, seq, 48000 + 480 * i, 0));
    peer_.SendBytes(in2, MakePacket(100, seq, 48000 + 480 * i, 1, seq == 1010 ? kFrames / 2 : kFrames));
    // The first pair causes two ticks, -1 and its timestamp, and each later pair one, so after
    // pair i there are i + 2. Waiting here keeps the next pair from being sent before this one has
    // been handled.
    ASSERT_TRUE(device.WaitForTicks(i + 2u)) << log_->Dump();
  }
  EXPECT_TRUE(log_->Contains(L"DravlinkDevice.RtpManager: RTP sync LOCK: SeqNumPos=995, SeqNum=1000, PosInBuf=5"));
  const auto positions = device.Positions();
  ASSERT_GE(positions.size(), 2u);
  EXPECT_EQ(positions[0], -1);
  EXPECT_EQ(positions[1], 48000);
  // The read position starts five packets back: silence, then packet 1000 at the sixth tick.
  for (size_t tick = 1; tick <= 5; ++tick)
    for (const auto& buffer : device.Received(tick)) ASSERT_EQ(buffer, std::vector<float>(kFrames, 0.0f));
  // Tick 1 reads position 995 and each tick moves on by one, so tick 6 reads 1000. Buffer b
  // belongs to RTP channel b / 2 and audio channel b % 2.
  const auto first = device.Received(6);
  for (uint32_t b = 0; b < 4; ++b)
    for (float v : first[b]) ASSERT_NEAR(v, Sample(1000, b / 2, b % 2), 1e-4) << b;
  EXPECT_TRUE(manager->GetRecvChanState(0));
  // Only channels 0 and 1 exist; an index past the end reads as false.
  EXPECT_FALSE(manager->GetRecvChanState(2));

  // Every tick sent one packet per send channel, numbered alike.
  std::vector<std::string> sent;
  while (auto d = peer_.Receive(sent.size() < 24 ? 5000 : 20)) sent.push_back(*d);
  // Twelve ticks with a position times two send channels; the tick at -1 sends nothing.
  ASSERT_EQ(sent.size(), 24u);
  for (size_t i = 0; i < sent.size(); ++i) {
    const auto* p = reinterpret_cast<const uint8_t*>(sent[i].data());
    EXPECT_EQ(GetRtpPacketPayloadType(p), 100);
    // Packets arrive in pairs, one per send channel, so i / 2 is the tick: packets 4 and 5 both
    // carry sequence 2 and timestamp 960.
    EXPECT_EQ(GetRtpSequence(p), i / 2);
    EXPECT_EQ(GetRtpTimestamp(p), 480 * (i / 2));
    Packet packet;
    packet.Append(sent[i].data(), sent[i].size());
    std::vector<float> samples(kFrames);
    for (uint32_t c = 0; c < 2; ++c) {
      ReadRtpPcmChannel(packet, samples.data(), c, 1, 0, kFrames);
      // Even packets belong to the first send channel with 0.25 and -0.25, odd ones to the second
      // with 0.5 and the silence of the null buffer.
      const float expected = i % 2 == 0 ? (c == 0 ? 0.25f : -0.25f) : (c == 0 ? 0.5f : 0.0f);
      ASSERT_NEAR(samples[kFrames - 1], expected, 1e-4) << i << " " << c;
    }
  }

  // The stream is quiet now: the rings hold 1007..1011 for both channels.
  std::vector<float> b0(kFrames, 7), b1(kFrames, 7), b2(kFrames, 7), b3(kFrames, 7), b4(kFrames, 7);
  manager->RecvAudio({b0.data(), b1.data(), b2.data()}, kFrames);                           // takes 1007
  manager->RecvAudio({b0.data(), b1.data(), b2.data(), b3.data(), b4.data()}, kFrames);     // takes 1008
  EXPECT_EQ(b0, std::vector<float>(kFrames, 7.0f));
  EXPECT_EQ(b4, std::vector<float>(kFrames, 7.0f));
  manager->RecvAudio({b0.data(), b1.data(), b2.data(), b3.data()}, kFrames);  // 1009
  EXPECT_NEAR(b3[0], Sample(1009, 1, 1), 1e-4);
  manager->RecvAudio({b0.data(), nullptr, b2.data(), b3.data()}, kFrames);  // 1010: channel 1 malformed
  // Channel 0 comes before the malformed packet and keeps its audio. The null second buffer does
  // not shift b2 and b3, which both belong to channel 1 and are zeroed.
  EXPECT_NEAR(b0[0], Sample(1010, 0, 0), 1e-4);
  EXPECT_EQ(b2, std::vector<float>(kFrames, 0.0f));
  EXPECT_EQ(b3, std::vector<float>(kFrames, 0.0f));

  // The wrong number of send buffers sends nothing and keeps the numbering.
  std::vector<float> s(kFrames, 0.1f);
  manager->SendAudio({s.data(), s.data(), s.data()}, kFrames);
  EXPECT_FALSE(peer_.Receive(20));
  manager->SendAudio({s.data(), s.data(), s.data(), s.data()}, kFrames);
  auto next = peer_.Receive(5000);
  ASSERT_TRUE(next);
  // Ticks used 0 to 11, so 12 shows that the rejected call took no number.
  EXPECT_EQ(GetRtpSequence(reinterpret_cast<const uint8_t*>(next->data())), 12);
  // Takes the second channel's packet of the same call.
  ASSERT_TRUE(peer_.Receive(5000));

  manager->Stop();
  EXPECT_EQ(manager->GetRecvChanCount(), 0u);
  EXPECT_TRUE(log_->Contains(L"RtpManager \"DravlinkDevice.RtpManager\": Stopped"));
}

TEST_F(RtpAudioManagerTest, TimelineUnwrapsResynchronisesAndReportsEmptySlots) {
  RtpManager manager(L"Timeline", net_);
  // No audio object is needed, because exchange is switched off before the device is added. Ticks
  // are then only recorded and nothing pulls packets, so the read position stays where the lock
  // put it.
  Device device(nullptr);
  device.exchange = false;
  manager.AddTarget(&device);
  const SockAddr in = net_testing::FreeUdpLoopbackAddr();
  RtpManagerInfo info;
  info.SampleFreq = 48000;
  info.PacketSmplSize = kFrames;
  info.RecvChans = {Recv(in)};
  ASSERT_TRUE(manager.Init(info).IsOk());
  size_t ticks = 0;
  auto send = [&](uint16_t seq, uint32_t ts, size_t expectedTicks) {
    peer_.SendBytes(in, MakePacket(100, seq, ts, 0));
    ticks += expectedTicks;
    // A packet that ticks nothing is seen through the next one.
    if (expectedTicks) { ASSERT_TRUE(device.WaitForTicks(ticks)) << seq; }
  };
  send(65534, 4294967000u, 2);  // LOCK: -1 and the timestamp
  send(65535, 4294967000u, 0);  // the same timestamp: no tick
  // 4294967000 + 480 passes 2^32 and leaves 184, while the reported position goes on without a
  // jump to 4294967480.
  send(0, 184, 1);              // 65536 after unwrapping; the timestamp wraps too
  EXPECT_EQ(device.Positions(), (std::vector<int64_t>{-1, 4294967000, 4294967296 + 184}));
  EXPECT_FALSE(log_->Contains(L"RTP sync LOST"));
  // SeqNumPos 65529: a packet 9 ahead is outside the window.
  send(2, 664, 2);
  // The lock at 65534 put the read position at 65529. Sequence 2 unwraps to 65536 + 2 = 65538,
  // which is 9 ahead of it.
  EXPECT_TRUE(log_->Contains(L"Timeline: RTP sync LOST: SeqNumPos=65529, SeqNum=65538, seq_num=65538, "
                             L"old_seq_num=65536, PosInBuf=9"))
      << log_->Dump();
  // The new lock starts afresh from the raw number: 2 - 5 = -3. It ticks twice again, and the
  // position is the plain timestamp 664, without the earlier wrap added.
  EXPECT_TRUE(log_->Contains(L"Timeline: RTP sync LOCK: SeqNumPos=-3, SeqNum=2, PosInBuf=5"));
  EXPECT_EQ(device.Positions().back(), 664);

  // Five empty slots, the packet, then a slot without one.
  std::vector<std::shared_ptr<Packet>> packets;
  std::vector<bool> present;
  for (int i = 0; i < 9; ++i) {
    manager.GetRecvPackets(packets);
    ASSERT_EQ(packets.size(), 1u);
    present.push_back(packets[0] != nullptr);
    // Pulls 0 to 4 cover positions -3 to 1, so pull 5 lands on the packet with sequence 2.
    if (i == 5) { EXPECT_EQ(GetRtpSequence(packets[0]->Data()), 2); }
  }
  EXPECT_EQ(present, (std::vector<bool>{false, false, false, false, false, true, true, true, false}));
  EXPECT_TRUE(log_->Contains(L"Timeline.Recv[0]: Stream OK"));
  // One error message is expected although six of the nine pulls came back empty.
  EXPECT_EQ(log_->Count(L"Timeline.Recv[0]: Stream ERROR"), 1);
  EXPECT_FALSE(manager.GetRecvChanState(0));
}

TEST_F(RtpAudioManagerTest, DatagramsFromOtherHostsAndShortOnesAreDropped) {
  // The device lives at 127.0.0.2: a socket there sends, the 127.0.0.1 peer is a stranger.
  const int device = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  // The port stays zero, so the system picks a free one at bind, and getsockname then reads it
  // back for the send channel.
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = inet_addr("127.0.0.2");
  ASSERT_EQ(bind(device, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  SockAddr deviceAddr;
  socklen_t len = SockAddr::Length();
  getsockname(device, deviceAddr.Get(), &len);

  RtpManager manager(L"Filtered", net_);
  Device target(nullptr);
  target.exchange = false;
  manager.AddTarget(&target);
  const SockAddr in = net_testing::FreeUdpLoopbackAddr();
  RtpManagerInfo info;
  info.SampleFreq = 48000;
  info.PacketSmplSize = kFrames;
  info.RecvChans = {Recv(in)};
  // The send address decides which host may send to the manager. The timeline test has no send
  // channels and accepts packets from this same peer.
  info.SendChans = {Send(deviceAddr, 100)};
  ASSERT_TRUE(manager.Init(info).IsOk());
  peer_.SendBytes(in, MakePacket(100, 1, 480, 0));
  // One byte less than the 12-byte fixed RTP header.
  peer_.SendBytes(in, std::string(11, '\x80'));
  const std::string fromDevice = MakePacket(100, 7, 960, 0);
  sendto(device, fromDevice.data(), fromDevice.size(), 0, in.Get(), SockAddr::Length());
  ASSERT_TRUE(target.WaitForTicks(2));
  // Had the stranger's packet been accepted, its timestamp 480 would have been the first position
  // after -1.
  EXPECT_EQ(target.Positions(), (std::vector<int64_t>{-1, 960}));
  // The peer sent two datagrams, yet the expected count is 1: the short one is not counted as
  // foreign.
  EXPECT_TRUE(testing_support::WaitUntil([&] { return manager.GetForeignDropCount() == 1; }));
  close(device);
}

TEST_F(RtpAudioManagerTest, SettingsAndIndexesAreChecked) {
  struct Case {
    uint32_t rate, frames;
    std::wstring error;
  };
  // With both values zero the frequency error is expected, so that check comes first.
  for (const Case& c : {Case{0, 480, L"SampleFreq con not be 0"}, Case{0, 0, L"SampleFreq con not be 0"},
                        Case{48000, 0, L"PacketSmplSize rate con not be 0"}}) {
    RtpManagerInfo info;
    info.SampleFreq = c.rate;
    info.PacketSmplSize = c.frames;
    ErrInfo result = info.IsValid();
    EXPECT_EQ(result.GetText(), c.error);
    result.SetChecked();
  }
  auto manager = CreateRtpAudioManager(L"", net_);
  // Nothing was initialised, so there are no channels and even index 0 is out of range.
  for (ErrInfo result : {manager->SetSendChanAddr(0, peer_.Addr()), manager->SetSendChanAddr2(0, peer_.Addr()),
                         manager->SetPayloadType(0, 100)}) {
    EXPECT_EQ(result.GetText(), L"Incorrect channel index");
    result.SetChecked();
  }
  Device target(nullptr);
  ErrInfo missing = manager->DelTarget(&target);
  EXPECT_EQ(missing.GetText(), L"Sync target not found");
  missing.SetChecked();
  EXPECT_FALSE(manager->GetRecvChanState(0));
  // The manager was created with an empty name and logs itself under the fallback name RtpManager.
  EXPECT_TRUE(log_->Contains(L"RtpManager \"RtpManager\": Created"));
}

}  // namespace
}  // namespace Network
