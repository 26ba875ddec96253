/*
 * Tests the device session from Init to Stop over loopback UDP, against a fake unit whose answers
 * each test can change. The tests read three things: the messages the unit received, the device's
 * own getters and the log. Where a timeout is expected, the blocking call runs while the test
 * moves the session's clock, so the 2 s waits need not pass in real time. Work done on other
 * threads is awaited by polling before it is checked.
 */
#include "dravlink_device_base.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "audiodev_testing/dravlink_session_test.h"
#include "audiodev_testing/fake_dravlink_unit.h"
#include "base/mutex.h"
#include "base_testing/fake_clock.h"
#include "base_testing/fake_process_log.h"
#include "base_testing/wait_until.h"
#include "dravlink_device_vq262.h"
#include "dravlink_device_vq4.h"
#include "dravlink_device_vq415.h"
#include "net/packet.h"
#include "rtp/rtp_header.h"
#include "rtp/rtp_packet.h"
#include "rtp/rtp_payload_type.h"

namespace Dravlink {
namespace {

using namespace std::chrono_literals;
using audiodev_testing::FakeDravlinkUnit;
using audiodev_testing::FreeBasePort;
using Network::JsonMsg;

using DravlinkDeviceTest = audiodev_testing::DravlinkSessionTest;

TEST_F(DravlinkDeviceTest, InitIdentifiesTheUnitAndAnswersItsTimeRequests) {
  auto device = Make<DeviceVq262>();
  ASSERT_EQ(Text(device->Init(Params())), L"") << log_->Dump();
  EXPECT_EQ(device->GetState(), Connected);
  const std::vector<std::wstring> names = unit_.ReceivedNames();
  // At least two rather than exactly two, because the model's connect hook adds a bypass request
  // when the unit reports control protocol 2 or higher.
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[0], L"get_dev_info");
  EXPECT_EQ(names[1], L"get_state");
  EXPECT_TRUE(log_->Contains(L"Device connected: 127.0.0.1:" + std::to_wstring(unit_.ControlPort()) +
                             L" type=VQ262 id=unit-1; rec.chans=2 play.chans=1"))
      << log_->Dump();
  const DeviceInfo info = device->GetDeviceInfo();
  EXPECT_EQ(info.UnitId, L"unit-1");
  EXPECT_EQ(info.RtpPort, unit_.Rtp().Addr().GetPort());
  EXPECT_EQ(device->GetSampleRate(), 48000u);
  EXPECT_EQ(device->GetChunkFrames(), 192u);
  EXPECT_TRUE(device->GetVq262());
  EXPECT_FALSE(device->GetVq415());
  EXPECT_FALSE(device->GetVq4());
  // A second Init is refused by the state check, before it touches the running connection.
  EXPECT_EQ(Text(device->Init(Params())), L"Can not init object, device already connected");

  // The answer is stamped by the session's clock.
  unit_.SendToClient(std::make_shared<Network::JsonMsgGetTime>());
  auto answer = std::dynamic_pointer_cast<Network::JsonMsgCurTime>(unit_.WaitFor(L"cur_time"));
  ASSERT_TRUE(answer);
  // An exact match holds only if the clock does not move between the unit's request and this line.
  EXPECT_EQ(answer->utc, Network::DateTimeFields::FromUtc(clock_.UtcNow(), false));

  device->Deinit();
  EXPECT_EQ(device->GetState(), Disconnected);
  EXPECT_EQ(device->GetDeviceInfo(), DeviceInfo{});
}

TEST_F(DravlinkDeviceTest, BasicUnitIsAskedForItsIdentityOnly) {
  unit_.Change([](FakeDravlinkUnit::Answers& a) {
    a.devInfo.unit_type = L"VQ4";
    // The hex escape ends at the bracket, which is not a hex digit, so the id holds a single ESC
    // character followed by plain text.
    a.devInfo.unit_id = L"vq\x1b[2J";
  });
  auto device = Make<DeviceVq4>();
  ASSERT_EQ(Text(device->Init(Params())), L"") << log_->Dump();
  // The whole list is compared, so a state request to this model would fail the test. The rate
  // checked next is therefore the one Init sets itself.
  EXPECT_EQ(unit_.ReceivedNames(), std::vector<std::wstring>{L"get_dev_info"});
  EXPECT_EQ(device->GetSampleRate(), 48000u);
  EXPECT_TRUE(device->GetVq4());
  EXPECT_FALSE(device->GetVq262());
  // The unit's text reaches the log with its control characters escaped.
  EXPECT_TRUE(log_->Contains(L"id=vq\\x1B[2J; rec.chans=2")) << log_->Dump();
  EXPECT_FALSE(log_->Contains(L"\x1b"));
}

TEST_F(DravlinkDeviceTest, FactoryBuildsTheModelOfACode) {
  EXPECT_TRUE(CreateDevice(DeviceTypeVq262, *jsonNet_, rtpNet_)->GetVq262());
  EXPECT_TRUE(CreateDevice(DeviceTypeVq415, *jsonNet_, rtpNet_)->GetVq415());
  EXPECT_TRUE(CreateDevice(DeviceTypeVq4, *jsonNet_, rtpNet_)->GetVq4());
  // A code without a model gives a null device. Likewise an unknown name gives 0, an unknown code
  // gives an empty name, and names are matched with their case.
  EXPECT_FALSE(CreateDevice(3, *jsonNet_, rtpNet_));
  EXPECT_EQ(DeviceTypeFromString(L"VQ999"), 0);
  EXPECT_EQ(DeviceTypeFromString(L"vq4"), 0);
  EXPECT_EQ(DeviceTypeToString(DeviceTypeVq4), L"VQ4");
  EXPECT_EQ(DeviceTypeToString(7), L"");
}

// The unit acknowledges the request, but OnDevInfo discards an identity of the wrong type. So the
// wait for the reply runs out, not the wait for the ack, and Init gives up before it asks for the
// state.
TEST_F(DravlinkDeviceTest, UnitOfAnotherModelTimesOutInit) {
  unit_.Change([](FakeDravlinkUnit::Answers& a) { a.devInfo.unit_type = L"VQ415"; });
  auto device = Make<DeviceVq262>();
  EXPECT_EQ(Text(WithClockRunning([&] { return device->Init(Params()); }, UnansweredAfter(*device, L"get_dev_info"))),
            L"Dravlink device Init() : Timeout on response to 'get_dev_info'");
  // The fake clock can run out before the answer lands on a busy machine: the line comes with the answer.
  EXPECT_TRUE(testing_support::WaitUntil([&] {
    return log_->Contains(L"Unexpected device type: 'VQ415' instead of 'VQ262'");
  })) << log_->Dump();
  EXPECT_EQ(device->GetState(), Disconnected);
  EXPECT_EQ(unit_.Count(L"get_state"), 0u);
}

TEST_F(DravlinkDeviceTest, UnitThatNeverAcksFailsTheSend) {
  Network::net_testing::RawUdpPeer silent;
  auto device = Make<DeviceVq262>();
  DeviceInitParams params = Params();
  params.RemotePort = silent.Addr().GetPort();
  // Init blocks, so it runs on its own thread while the test reads the first datagram. The clock
  // is set running only afterwards, so the timeout cannot come before the request was seen.
  auto init = std::async(std::launch::async, [&] { return device->Init(params); });
  auto first = silent.Receive(20000);
  ASSERT_TRUE(first);
  EXPECT_NE(first->find("\"get_dev_info\""), std::string::npos);
  const std::wstring text = Text(WithClockRunning([&] { return init.get(); }));
  EXPECT_EQ(text, L"Dravlink device : send 'get_dev_info' : Timeout on 'ack' response");
  EXPECT_EQ(device->GetState(), Disconnected);
}

TEST_F(DravlinkDeviceTest, ControlMessagesFromAnotherHostAreDroppedAndCounted) {
  auto device = Make<DeviceVq262>();
  ASSERT_EQ(Text(device->Init(Params())), L"") << log_->Dump();
  Network::net_testing::RawUdpPeer stranger("127.0.0.2");
  Network::JsonMsgState state;
  // Differs from the 48000 the unit reports, so an accepted message would show in the sample rate.
  state.device_freq = 32000;
  Network::Packet packet;
  ASSERT_TRUE(state.ToPacket(packet, false, 0).IsOk());
  stranger.SendBytes(unit_.ClientAddr(), std::string(packet.Vector().begin(), packet.Vector().end()));
  // Waiting for the counter proves that the packet was handled. Without it the rate check could
  // pass merely because the packet had not arrived yet.
  ASSERT_TRUE(
      testing_support::WaitUntil([&] { return device->GetConnectionStatistics().foreignDropped >= 1; }));
  EXPECT_EQ(device->GetSampleRate(), 48000u);
}

TEST_F(DravlinkDeviceTest, StartExchangesAudioWithTheUnitAndStopSwitchesItsInputsOff) {
  struct Case {
    uint32_t audioProtocol;
    uint8_t payloadType;
  };
  // Both cases run at 48000, where Start picks payload type 72 for audio protocol 1 and 100 for
  // protocol 2.
  for (const Case c : {Case{1, 72}, Case{2, 100}}) {
    SCOPED_TRACE(c.audioProtocol);
    unit_.Change([&](FakeDravlinkUnit::Answers& a) { a.devInfo.audio_protocol = c.audioProtocol; });
    // The unit serves both cases, and each case adds two of these messages, one from Start and one
    // from Stop. The second case therefore waits for the third and fourth.
    const size_t setInputsBefore = unit_.Count(L"set_inputs");
    auto device = Make<DeviceVq262>();
    ASSERT_EQ(Text(device->Init(Params())), L"") << log_->Dump();
    const int32_t base = FreeBasePort();
    ASSERT_NE(base, 0);

    // The process callback runs on the RTP manager's thread, so what it records is shared with the
    // test under this lock.
    os::Mutex mutex;
    std::vector<float> heard;  // left sample of input 1 per tick
    size_t captureEntries = 0, playbackEntries = 0;
    DeviceStartParams start;
    start.BasePort = base;
    start.RecvDelay = 2;
    start.ProcessCallback = [&](BufferList& capture, BufferList& playback, uint32_t frames) {
      for (float* p : playback) std::fill(p, p + frames, 0.25f);
      os::MutexLock lock(mutex);
      captureEntries = capture.size();
      playbackEntries = playback.size();
      // Each input has a left and a right entry, so index 2 is the left side of the second input.
      heard.push_back(capture[2][0]);
    };
    ASSERT_EQ(Text(device->Start(start)), L"") << log_->Dump();
    EXPECT_EQ(device->GetState(), RtpActive);
    // Start demands exactly the Connected state, so a running session is refused with the same
    // text as an unconnected one.
    EXPECT_EQ(Text(device->Start(start)), L"Cannot start: device not connected");

    auto setInputs = std::dynamic_pointer_cast<Network::JsonMsgSetInputs>(
        unit_.WaitFor(L"set_inputs", setInputsBefore + 1));
    ASSERT_TRUE(setInputs);
    ASSERT_EQ(setInputs->inputs.size(), 2u);
    EXPECT_EQ(setInputs->inputs[0],
              (Network::InputEndpoint{true, Network::SockAddr(L"127.0.0.1", base + 2)}));
    EXPECT_EQ(setInputs->inputs[1],
              (Network::InputEndpoint{true, Network::SockAddr(L"127.0.0.1", base + 4)}));

    // The unit streams both inputs; every pair of packets is one tick.
    const Network::SockAddr in1(L"127.0.0.1", base + 2), in2(L"127.0.0.1", base + 4);
    auto heardInput = [&] {
      os::MutexLock lock(mutex);
      for (float v : heard)
        if (std::abs(v - 0.5f) < 1e-3) return true;
      return false;
    };
    for (uint16_t seq = 0; seq < 400 && !heardInput(); ++seq) {
      const size_t ticks = [&] {
        os::MutexLock lock(mutex);
        return heard.size();
      }();
      unit_.Rtp().SendBytes(in1, FakeDravlinkUnit::AudioPacket(c.payloadType, seq, 192u * seq, 0.1f));
      unit_.Rtp().SendBytes(in2, FakeDravlinkUnit::AudioPacket(c.payloadType, seq, 192u * seq, 0.5f));
      // The next pair goes out only after a new tick, which keeps the sender in step with the
      // device. The first pair is not waited for.
      ASSERT_TRUE(testing_support::WaitUntil([&] {
        os::MutexLock lock(mutex);
        return heard.size() > ticks || seq == 0;
      }));
    }
    EXPECT_TRUE(heardInput()) << log_->Dump();
    {
      os::MutexLock lock(mutex);
      EXPECT_EQ(captureEntries, 4u);
      EXPECT_EQ(playbackEntries, 2u);
    }

    // One packet of 192 stereo 16-bit frames per tick went to the unit's rtp_port.
    auto sent = unit_.Rtp().Receive(20000);
    ASSERT_TRUE(sent);
    Network::Packet packet;
    packet.Append(sent->data(), sent->size());
    // A 12-byte RTP header plus 192 frames of two samples: at 2 bytes a sample that is 12 + 768 =
    // 780 bytes.
    EXPECT_EQ(sent->size(), 12u + 192u * 2u * Network::GetRtpPayloadSampleBytes(c.payloadType));
    EXPECT_EQ(Network::GetRtpPacketFrames(packet), 192u);
    // The expected type is read back from a packet built for the same code, so both sides pass
    // through the same encoding.
    EXPECT_EQ(Network::GetRtpPacketPayloadType(packet.Data()),
              Network::GetRtpPacketPayloadType(Network::CreateRtpPcmPacket(c.payloadType, 1)->Data()));
    std::vector<float> left(192);
    Network::ReadRtpPcmChannel(packet, left.data(), 0, 1, 0, 192);
    EXPECT_NEAR(left[100], 0.25f, 1e-3);

    device->Stop();
    EXPECT_EQ(device->GetState(), Connected);
    auto off = std::dynamic_pointer_cast<Network::JsonMsgSetInputs>(
        unit_.WaitFor(L"set_inputs", setInputsBefore + 2));
    ASSERT_TRUE(off);
    EXPECT_EQ(off->inputs, (std::vector<Network::InputEndpoint>(2, Network::InputEndpoint{true, {}})));
    device->Stop();  // a second Stop does nothing
    EXPECT_EQ(unit_.Count(L"set_inputs"), setInputsBefore + 2);
    // Empties the unit's socket without waiting, so that the next case does not read a packet left
    // over from this one.
    while (unit_.Rtp().Receive(0)) {
    }
  }
}

TEST_F(DravlinkDeviceTest, StartRefusesRatesOtherThan44100And48000) {
  auto device = Make<DeviceVq262>();
  EXPECT_EQ(Text(device->Start(DeviceStartParams{})), L"Cannot start: device not connected");
  unit_.Change([](FakeDravlinkUnit::Answers& a) { a.state.device_freq = 32000; });
  ASSERT_EQ(Text(device->Init(Params())), L"") << log_->Dump();
  // Init accepts 32000, since it only needs a non-zero rate. Start refuses it before any message
  // goes out, so the state and the unit's inputs stay as they were.
  EXPECT_EQ(Text(device->Start(DeviceStartParams{})), L"Cannot start: invalid sample frequency");
  EXPECT_EQ(device->GetState(), Connected);
  EXPECT_EQ(unit_.Count(L"set_inputs"), 0u);
}

}  // namespace
}  // namespace Dravlink
