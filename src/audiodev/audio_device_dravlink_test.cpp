/*
 * Checks the channel mask and format helpers on plain values, then drives the audio system against
 * a fake unit over loopback UDP. The fixture points discovery and control at that unit and gives
 * the system a clock which the tests move by hand. Discover must come before an Init by name,
 * since it is what makes the unit known. After Init and Start, Stream sends RTP packets to the
 * session's receive ports and polls until the effect of a tick shows in a callback, a counter or
 * the device's state.
 */
#include "audio_device_dravlink.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <future>
#include <string>
#include <vector>

#include "audiodev/audio_system.h"
#include "audiodev_testing/fake_dravlink_unit.h"
#include "base/mutex.h"
#include "base_testing/fake_clock.h"
#include "base_testing/fake_process_log.h"
#include "base_testing/wait_until.h"
#include "net/packet.h"
#include "net_testing/udp_peer.h"
#include "rtp/rtp_packet.h"
#include "rtp_testing/media_environment.h"

namespace media {
namespace {

using namespace std::chrono_literals;
using audiodev_testing::FakeDravlinkUnit;
using DT = AudioDeviceDriverType;
using Network::SockAddr;

const AudioDeviceType kCap = AudioDeviceType::Capture;
const AudioDeviceType kPlay = AudioDeviceType::Playback;

// Marks the error as checked, because one dropped unchecked is logged, and gives an empty string
// for success. One comparison thus covers both outcomes and prints the error text when it fails.
std::wstring Text(ErrInfo err) {
  err.SetChecked();
  return err.IsOk() ? std::wstring() : err.GetText();
}

TEST(DravlinkChannelsTest, MaskOfTheSelectedDeviceChannels) {
  struct Case {
    uint32_t deviceChannels, channels;
    std::vector<AudioChannelRange> ranges;
    bool ok;
    uint32_t mask;
  };
  // Worked masks: no ranges and two channels take bits 0 and 1, 0x03; {6, 7} gives 0x40 + 0x80 =
  // 0xC0; {1, 1} with {5, 5} gives 0x02 + 0x20 = 0x22.
  const Case cases[] = {
      {8, 2, {}, true, 0x03},
      {8, 2, {{6, 7}}, true, 0xC0},
      {8, 2, {{1, 1}, {5, 5}}, true, 0x22},
      {8, 2, {{1, 1}, {1, 1}, {5, 5}}, true, 0x22},  // a channel counts once
      {8, 2, {{3, 1}, {4, 5}}, true, 0x30},          // first > last adds nothing
      {8, 2, {{0, 2}}, false, 0},                    // three channels for two
      {8, 2, {{7, 8}}, false, 0},                    // past the device's channels
      {32, 32, {}, true, 0xFFFFFFFF},
      {40, 2, {{31, 32}}, false, 0},                 // past bit 31
      {8, 9, {}, false, 0},
      {8, 0, {}, false, 0},
  };
  for (const Case& c : cases) {
    // The junk start value proves that a refused selection writes the mask too, setting it to 0
    // instead of leaving it as it was.
    uint32_t mask = 0xDEAD;
    EXPECT_EQ(SelectDravlinkChannels(c.deviceChannels, c.channels, c.ranges, mask), c.ok) << c.channels;
    EXPECT_EQ(mask, c.mask) << c.channels;
  }
}

TEST(DravlinkFormatTest, FirstPcmCandidateAtTheUnitsRateWithinItsChannels) {
  Dravlink::DeviceInfoEx record;
  record.Inputs = 1;
  record.Outputs = 2;
  record.SampleRate = 48000;
  const std::vector<AudioFormat> candidates{AudioFormat(OPUS, 48000, 2), AudioFormat(PCM16Fixed, 44100, 2),
                                            AudioFormat(PCM16Fixed, 48000, 4), AudioFormat(PCM32Float, 48000, 2)};
  // One input allows two channels: index 0 is not PCM, 1 has another rate, 2 has four channels, so
  // 3 is the first that fits. Two outputs allow four channels, so playback already stops at index
  // 2.
  EXPECT_EQ(FindDravlinkFormat(candidates, record, kCap), 3);
  EXPECT_EQ(FindDravlinkFormat(candidates, record, kPlay), 2);
  EXPECT_EQ(FindDravlinkFormat(candidates, record, AudioDeviceType::Undefined), -1);
  record.SampleRate = 0;  // not reported: any rate
  EXPECT_EQ(FindDravlinkFormat(candidates, record, kCap), 1);
  record.Inputs = 0;
  // No inputs means a limit of 0 channels, which no candidate can meet.
  EXPECT_EQ(FindDravlinkFormat(candidates, record, kCap), -1);
}

// A unit at 127.0.0.3 answers the discovery of the interface 127.0.0.2/30 (whose directed broadcast
// is 127.0.0.3) and the sessions; the audio system runs on a fake clock.
class DravlinkAudioSystemTest : public ::testing::Test {
 protected:
  DravlinkAudioSystemTest() {
    cmn::SetProcessLog(log_);
    // Four inputs give eight capture channels, two for each input, so the tests can select device
    // channels 0 to 7.
    unit_.Change([](FakeDravlinkUnit::Answers& a) { a.devInfo.inputs = 4; });
    reference_ = std::make_unique<AudioSystemReference>();
    system_ = GetAudioSystem();
    system_->SetClock(&clock_);
    options_.discovery.port = port_;
    options_.discovery.interfaces = std::vector<Dravlink::InterfaceAddressRecord>{{"127.0.0.2", "255.255.255.252"}};
    options_.discovery.onRecord = [this](const Dravlink::DeviceInfoEx&) {
      os::MutexLock lock(mutex_);
      ++records_;
    };
    // The fake unit answers sessions on the same port as discovery, so the model's default control
    // port must be overridden.
    options_.controlPort = port_;
    system_->SetDravlinkOptions(options_);
  }
  // The reference is dropped explicitly because mutex_ is declared after it and would otherwise be
  // destroyed first, while the system's onRecord callback still locks it. The log is taken away
  // only after that, so messages from the shutdown still reach it.
  ~DravlinkAudioSystemTest() override {
    reference_.reset();
    cmn::SetProcessLog(nullptr);
  }

  size_t Records() {
    os::MutexLock lock(mutex_);
    return records_;
  }
  // A refreshed capture list, the clock moved past the discovery's wait once `answers` more came.
  std::vector<AudioDeviceRef> Discover(size_t answers = 1) {
    // Read before the search starts, so that records of earlier runs cannot satisfy the wait
    // below.
    const size_t before = Records();
    std::vector<AudioDeviceRef> list;
    // The call blocks until the clock has passed the discovery's wait, and this thread is the one
    // that moves the clock, so the call needs a thread of its own.
    auto run = std::async(std::launch::async, [&] { system_->GetCaptureDevices(list, {DT::Dravlink}, true); });
    EXPECT_TRUE(testing_support::WaitUntil([&] { return Records() >= before + answers; })) << log_->Dump();
    clock_.Advance(2000ms);  // exactly the wait: the pause after the run starts now
    EXPECT_EQ(run.wait_for(30s), std::future_status::ready);
    run.get();
    return list;
  }
  // The RTP base port of the session shared for "unit-1" (a device of it must be initialised).
  int32_t BasePortOfUnit1() {
    // This use lasts only as long as the read. The initialised device holds its own use, which
    // keeps the session alive after the release.
    auto shared = system_->AcquireDravlinkDevice(L"unit-1").first;
    const int32_t port = shared->GetStartParams().BasePort;
    system_->ReleaseDravlinkDevice(L"unit-1");
    return port;
  }
  // Settings for "unit-1"; with no ranges the first channels are taken. The ranges exist only in
  // the Dravlink settings type, hence the As call on the base pointer.
  std::unique_ptr<AudioDeviceInitSettings> Settings(AudioFormat format, std::vector<AudioChannelRange> ranges = {}) {
    auto settings = system_->CreateInitSettings(DT::Dravlink);
    settings->Name = L"unit-1";
    settings->Format = format;
    settings->As<AudioDeviceInitSettingsDravlink>()->Channels = std::move(ranges);
    return settings;
  }
  // One packet on every unit input i (value[i] left, -value[i] right) until `done` or a bound.
  template <class Done>
  bool Stream(const std::vector<float>& values, int32_t basePort, Done done) {
    // 2000 rounds of at most 5 ms of polling bound the wait to about 10 s. Each round raises the
    // sequence number by one and the sample count by 192, one packet's frames: round 3 carries
    // 576.
    for (uint16_t seq = 0; seq < 2000; ++seq) {
      if (done()) return true;
      // Input i receives on basePort + 2 + 2 * i. With a base port of 30002 the four inputs listen
      // on 30004, 30006, 30008 and 30010.
      for (size_t i = 0; i < values.size(); ++i)
        unit_.Rtp().SendBytes(SockAddr(L"127.0.0.2", static_cast<uint16_t>(basePort + 2 * i + 2)),
                              FakeDravlinkUnit::AudioPacket(100, seq, 192u * seq, values[i]));
      testing_support::WaitUntil(done, 5ms);  // a tick's effect, or on with the next packets
    }
    return done();
  }

  rtp_testing::MediaEnvironment media_;
  std::shared_ptr<testing_support::FakeProcessLog> log_ = std::make_shared<testing_support::FakeProcessLog>();
  testing_support::FakeClock clock_;
  // unit_ below is built from this value, so port_ has to stay declared before it.
  const uint16_t port_ = Network::net_testing::FreeUdpLoopbackAddr().GetPort();
  FakeDravlinkUnit unit_{SockAddr(L"127.0.0.3", port_)};
  std::unique_ptr<AudioSystemReference> reference_;
  IAudioSystemInternal* system_ = nullptr;
  DravlinkOptions options_;
  // The onRecord callback counts while the test thread polls Records(), so the counter needs the
  // lock.
  os::Mutex mutex_;
  size_t records_ GUARDED_BY(mutex_) = 0;
};

TEST_F(DravlinkAudioSystemTest, DiscoveredUnitsAreListedCheckedAndSharedAndRediscoveryIsPaced) {
  // Before the first discovery the unit is unknown, so even a plain PCM format is not found for
  // it.
  EXPECT_EQ(system_->CheckFormat({AudioFormat(PCM16Fixed, 48000, 2)}, {L"unit-1", kCap, DT::Dravlink}), kAudioFormatNotFound);
  EXPECT_EQ(Discover(), (std::vector<AudioDeviceRef>{{L"unit-1", kCap, DT::Dravlink}}));
  EXPECT_EQ(unit_.Count(L"dev_find"), 1u);
  EXPECT_EQ(unit_.ClientAddr(), SockAddr(L"127.0.0.2", port_));
  auto record = system_->GetDravlinkDeviceInfo(L"unit-1");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->InterfaceAddress, SockAddr(L"127.0.0.2", port_));
  EXPECT_EQ(record->DeviceAddress, SockAddr(L"127.0.0.3", port_));
  EXPECT_EQ(record->Inputs, 4);

  // Within 1000 ms of the last run a refresh does not search again.
  std::vector<AudioDeviceRef> list;
  system_->GetPlaybackDevices(list, {DT::Dravlink}, true);
  EXPECT_EQ(list, (std::vector<AudioDeviceRef>{{L"unit-1", kPlay, DT::Dravlink}}));
  // With no type given, a unit that has both directions comes back as a playback device.
  EXPECT_EQ(system_->FindDevice(L"unit-1", AudioDeviceType::Undefined, {DT::Dravlink}, true),
            (AudioDeviceRef{L"unit-1", kPlay, DT::Dravlink}));
  EXPECT_EQ(unit_.Count(L"dev_find"), 1u);

  // PCM with up to 2 x Inputs channels for capture, 2 x Outputs for playback (this model reports
  // its rate only to a session: any rate).
  const std::vector<AudioFormat> candidates{AudioFormat(OPUS, 48000, 2), AudioFormat(PCM16Fixed, 48000, 10),
                                            AudioFormat(PCM16Fixed, 44100, 8), AudioFormat(PCM16Fixed, 48000, 2)};
  // Capture allows 2 x 4 = 8 channels, which rules out index 1 with ten and admits index 2 with
  // exactly eight. For playback eight are too many, which leaves the stereo format at index 3.
  EXPECT_EQ(system_->CheckFormat(candidates, {L"unit-1", kCap, DT::Dravlink}), 2u);
  EXPECT_EQ(system_->CheckFormat(candidates, {L"unit-1", kPlay, DT::Dravlink}), 3u);

  // Two uses share one device.
  auto first = system_->AcquireDravlinkDevice(L"unit-1");
  auto second = system_->AcquireDravlinkDevice(L"unit-1");
  ASSERT_TRUE(first.first);
  EXPECT_EQ(first.first, second.first);
  EXPECT_EQ(first.second, record);
  EXPECT_FALSE(system_->AcquireDravlinkDevice(L"unit-2").first);
  // Gives back one of the two uses. The other one stays, so the unit counts as in use when the
  // next search misses it; the failed acquire of "unit-2" has nothing to release.
  system_->ReleaseDravlinkDevice(L"unit-1");

  // The unit vanishes while in use: still listed and known, no longer acquired.
  unit_.Change([](FakeDravlinkUnit::Answers& a) { a.silent.insert(L"dev_find"); });
  // Ends the pause after the first run, so the refresh below does search again.
  clock_.Advance(1000ms);
  auto run = std::async(std::launch::async, [&] { system_->GetCaptureDevices(list, {DT::Dravlink}, true); });
  // A silent unit brings no record to count, so the arrival of the query is what shows that the
  // run has begun before the clock moves.
  ASSERT_TRUE(testing_support::WaitUntil([&] { return unit_.Count(L"dev_find") == 2; }));
  clock_.Advance(2000ms);
  ASSERT_EQ(run.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(list, (std::vector<AudioDeviceRef>{{L"unit-1", kCap, DT::Dravlink}}));
  EXPECT_TRUE(system_->GetDravlinkDeviceInfo(L"unit-1"));
  EXPECT_FALSE(system_->AcquireDravlinkDevice(L"unit-1").first);
  // The last use ends here. The unit remains known until the next run fails to find it.
  system_->ReleaseDravlinkDevice(L"unit-1");

  // Released, it goes at the next rediscovery.
  clock_.Advance(1000ms);
  run = std::async(std::launch::async, [&] { system_->GetCaptureDevices(list, {DT::Dravlink}, true); });
  ASSERT_TRUE(testing_support::WaitUntil([&] { return unit_.Count(L"dev_find") == 3; }));
  clock_.Advance(2000ms);
  ASSERT_EQ(run.wait_for(30s), std::future_status::ready);
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(system_->GetDravlinkDeviceInfo(L"unit-1"));
}

TEST_F(DravlinkAudioSystemTest, OneRediscoveryAtATimeAndAFailedInterfaceKeepsTheOthersRecords) {
  // The second interface's discovery port is taken.
  const int blocker = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const SockAddr taken(L"127.0.0.10", port_);
  // Binding the address first leaves the discovery unable to open its own socket on that
  // interface.
  ASSERT_EQ(bind(blocker, taken.Get(), SockAddr::Length()), 0);
  options_.discovery.interfaces->push_back({"127.0.0.10", "255.255.255.252"});
  system_->SetDravlinkOptions(options_);

  std::vector<AudioDeviceRef> first, second;
  auto a = std::async(std::launch::async, [&] { system_->GetCaptureDevices(first, {DT::Dravlink}, true); });
  auto b = std::async(std::launch::async, [&] { system_->GetPlaybackDevices(second, {DT::Dravlink}, true); });
  // One record is all that can come, since only the first interface reaches the unit.
  ASSERT_TRUE(testing_support::WaitUntil([&] { return Records() == 1; }));
  // One step to the end of the run's wait, and no further: the other call, which waited for that
  // run, returns on its results without a search of its own. A clock moved on until a call had
  // returned could pass the pause after the run before the other call looked, which then searched
  // again on a clock that no longer moved.
  clock_.Advance(2000ms);
  ASSERT_EQ(a.wait_for(30s), std::future_status::ready);
  ASSERT_EQ(b.wait_for(30s), std::future_status::ready);
  close(blocker);

  EXPECT_EQ(unit_.Count(L"dev_find"), 1u);
  EXPECT_EQ(first, (std::vector<AudioDeviceRef>{{L"unit-1", kCap, DT::Dravlink}}));
  EXPECT_EQ(second, (std::vector<AudioDeviceRef>{{L"unit-1", kPlay, DT::Dravlink}}));
  // The interface that failed is named in the log, while the record found through the other one
  // still reached both lists.
  EXPECT_NE(log_->Dump().find(L"127.0.0.10"), std::wstring::npos) << log_->Dump();
}

TEST_F(DravlinkAudioSystemTest, CaptureHearsTheChosenChannelsAndPlaybackJoinsTheRunningSession) {
  Discover();
  auto capture = system_->CreateCaptureDevice(DT::Dravlink);
  auto settings = Settings(AudioFormat(PCM32Float, 48000, 2), {{6, 7}});
  // The requested chunk sizes do not apply: the device works in the session's packets, so
  // GetChunkFrames reports 192 below and not 960.
  settings->ChunkFrames = 960;
  settings->TotalFrames = 1920;
  ASSERT_EQ(Text(capture->Init(*settings)), L"") << log_->Dump();
  EXPECT_EQ(capture->GetState(), AudioDeviceState::Initialized);
  EXPECT_EQ(capture->GetChunkFrames(), 192u);
  EXPECT_EQ(capture->GetSampleRate(), 48000u);

  // Borrows the shared device to read what the capture's Init set up. Releasing it does not end
  // the session, because the capture has its own use.
  auto shared = system_->AcquireDravlinkDevice(L"unit-1").first;
  ASSERT_TRUE(shared);
  const Dravlink::DeviceStartParams start = shared->GetStartParams();
  const uint16_t localPort = shared->GetLocalPort();
  system_->ReleaseDravlinkDevice(L"unit-1");
  EXPECT_EQ(start.RecvDelay, 5);
  EXPECT_EQ(start.RecvWindow, 10);
  // The session picks its control port from this range when the settings name none, and RTP starts
  // two above it: control port 30000 gives base port 30002.
  EXPECT_GE(localPort, 30000);
  EXPECT_LE(localPort, 37998);
  EXPECT_EQ(start.BasePort, localPort + 2);
  EXPECT_EQ(unit_.ClientAddr(), SockAddr(L"127.0.0.2", localPort));

  // The data callback runs on the tick thread, so what it stores is shared with the polling test
  // thread.
  os::Mutex mutex;
  std::vector<float> heard;
  capture->SetDataCallback([&](const uint8_t* data, uint32_t bytes) {
    // One packet in the client's format: 192 frames x 2 channels x 4 bytes = 1536 bytes. Only the
    // first frame is kept, which is enough to tell the inputs apart.
    ASSERT_EQ(bytes, 192u * 2 * sizeof(float));
    const auto* samples = reinterpret_cast<const float*>(data);
    os::MutexLock lock(mutex);
    heard.assign(samples, samples + 2);
  });
  // Taken between Init and Start, so the comparisons further down count only the commands sent by
  // starting and stopping.
  const size_t setInputs = unit_.Count(L"set_inputs");
  ASSERT_EQ(Text(capture->Start()), L"") << log_->Dump();
  EXPECT_TRUE(capture->IsRunning());
  ASSERT_TRUE(unit_.WaitFor(L"set_inputs", setInputs + 1));

  // Input 3 carries device channels 6 and 7.
  auto heardInput3 = [&] {
    // Stream sends 0.5 on the left and -0.5 on the right of input 3, so the sum with the second
    // sample must be near zero. Any other input would give 0.1, 0.2 or 0.3.
    os::MutexLock lock(mutex);
    return heard.size() == 2 && std::abs(heard[0] - 0.5f) < 1e-3 && std::abs(heard[1] + 0.5f) < 1e-3;
  };
  // The device counts the frames after the callback returned.
  EXPECT_TRUE(Stream({0.1f, 0.2f, 0.3f, 0.5f}, start.BasePort,
                     [&] { return heardInput3() && capture->GetCapturedFrames() > 0; }))
      << log_->Dump();
  EXPECT_GT(capture->GetCapturedFrames(), 0u);
  EXPECT_EQ(capture->GetCapturedFrames() % 192, 0u);

  // The playback joins the running session: no second start.
  auto playback = system_->CreatePlaybackDevice(DT::Dravlink);
  ASSERT_EQ(Text(playback->Init(*Settings(AudioFormat(PCM16Fixed, 48000, 2)))), L"");
  std::atomic<int> fills{0};
  // Returning the full byte count keeps the playback in Started. A shorter count would make it
  // drain and end the calls, and the test needs several fills.
  playback->SetDataCallback([&](uint8_t* data, uint32_t bytes) {
    auto* samples = reinterpret_cast<int16_t*>(data);
    for (uint32_t i = 0; i < bytes / 2; ++i) samples[i] = 8192;
    ++fills;
    return bytes;
  });
  ASSERT_EQ(Text(playback->Start()), L"");
  EXPECT_TRUE(Stream({0.1f, 0.2f, 0.3f, 0.5f}, start.BasePort, [&] { return fills.load() > 2; }));
  // An unchanged count shows that the second direction joined without starting the session again.
  EXPECT_EQ(unit_.Count(L"set_inputs"), setInputs + 1);
  auto sent = unit_.Rtp().Receive(20000);
  ASSERT_TRUE(sent);

  // Stopping the capture keeps the session running for the playback.
  capture->Stop();
  EXPECT_EQ(capture->GetState(), AudioDeviceState::Initialized);
  // Ticks may have gone on since the last check, so progress is measured from the count as it is
  // now, after the capture's Stop.
  const int before = fills.load();
  EXPECT_TRUE(Stream({0.1f, 0.2f, 0.3f, 0.5f}, start.BasePort, [&] { return fills.load() > before + 2; }));
  EXPECT_EQ(unit_.Count(L"set_inputs"), setInputs + 1);

  // This was the last running direction, so only now does the session stop and send its second
  // command.
  playback->Stop();
  ASSERT_TRUE(unit_.WaitFor(L"set_inputs", setInputs + 2));  // the unit's inputs turned off
  playback->Deinit();
  capture->Deinit();
  EXPECT_EQ(capture->GetState(), AudioDeviceState::Created);
  EXPECT_EQ(capture->GetChunkFrames(), 0u);
}

TEST_F(DravlinkAudioSystemTest, StartRefusesAChannelMismatchAndAnotherRate) {
  Discover();
  auto capture = system_->CreateCaptureDevice(DT::Dravlink);
  capture->SetDataCallback([](const uint8_t*, uint32_t) {});
  // Three channels selected for two: Init succeeds, Start fails.
  ASSERT_EQ(Text(capture->Init(*Settings(AudioFormat(PCM32Float, 48000, 2), {{0, 2}}))), L"");
  EXPECT_EQ(Text(capture->Start()), L"Number of channels mismatch for capture on Dravlink device");
  // A device that is still initialised refuses another Init, so each attempt is followed by a
  // Deinit.
  capture->Deinit();
  // Init accepts any rate; the comparison with the unit's 48000 comes at Start.
  ASSERT_EQ(Text(capture->Init(*Settings(AudioFormat(PCM32Float, 44100, 2)))), L"");
  EXPECT_EQ(Text(capture->Start()), L"Dravlink device does not support requested sample frequency");
  capture->Deinit();

  EXPECT_EQ(Text(capture->Start()), L"Dravlink capture device not initialized");
  // Settings of another type fail the As cast, so Init refuses them before it looks at the name.
  auto wrongKind = system_->CreateInitSettings(DT::Platform);
  wrongKind->Name = L"unit-1";
  EXPECT_EQ(Text(capture->Init(*wrongKind)),
            L"Invalid init settings struct, must be AudioDeviceInitSettingsDravlink");
  auto unknown = Settings(AudioFormat(PCM32Float, 48000, 2));
  unknown->Name = L"unit-9";
  EXPECT_EQ(Text(capture->Init(*unknown)), L"Invalid Dravlink device Name: unit-9 (cannot find device info)");
  // Every failed Init gave its use back: the device is dropped.
  auto use = system_->AcquireDravlinkDevice(L"unit-1");
  ASSERT_TRUE(use.first);
  EXPECT_EQ(use.first.use_count(), 2);  // the table's and this one
  system_->ReleaseDravlinkDevice(L"unit-1");
}

TEST_F(DravlinkAudioSystemTest, InitRefusesPortsWhoseReceivePortsPass65535) {
  Discover();
  // Without an RtpPort the base port is LocalPort + 2, and the last of four receive ports is the
  // base + 8. LocalPort 65527 gives 65529 and 65537, two too many. The sums are not wrapped at 16
  // bits, which is why the messages can show 65536 and more.
  struct Case {
    uint16_t localPort, rtpPort;
    std::wstring error;  // empty: accepted
  } cases[] = {
      {65534, 0, L"Invalid Dravlink RTP base port: 65536 (receive ports up to 65544, at most 65535)"},
      {65535, 0, L"Invalid Dravlink RTP base port: 65537 (receive ports up to 65545, at most 65535)"},
      {65527, 0, L"Invalid Dravlink RTP base port: 65529 (receive ports up to 65537, at most 65535)"},
      {0, 65528, L"Invalid Dravlink RTP base port: 65528 (receive ports up to 65536, at most 65535)"},
      {0, 65527, L""},  // four inputs: 65529 .. 65535
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.localPort << " " << c.rtpPort);
    auto capture = system_->CreateCaptureDevice(DT::Dravlink);
    auto settings = Settings(AudioFormat(PCM32Float, 48000, 2));
    settings->As<AudioDeviceInitSettingsDravlink>()->LocalPort = c.localPort;
    settings->As<AudioDeviceInitSettingsDravlink>()->RtpPort = c.rtpPort;
    EXPECT_EQ(Text(capture->Init(*settings)), c.error);
    if (c.error.empty()) {
      auto shared = system_->AcquireDravlinkDevice(L"unit-1").first;
      ASSERT_TRUE(shared);
      EXPECT_EQ(shared->GetStartParams().BasePort, c.rtpPort);
      system_->ReleaseDravlinkDevice(L"unit-1");
      capture->Deinit();
    } else {
      // A refused Init leaves the object as it was created, so there is nothing to deinitialise.
      EXPECT_EQ(capture->GetState(), AudioDeviceState::Created);
    }
  }
  // The single request comes from the accepted case, so the port check runs before the session
  // contacts the unit.
  EXPECT_EQ(unit_.Count(L"get_dev_info"), 1u);  // the refused ones never reached the unit
}

TEST_F(DravlinkAudioSystemTest, UnitWithoutInputsIsNoCaptureDevice) {
  // Must come before Discover, because the capture list and Init both go by the inputs in the
  // discovery record.
  unit_.Change([](FakeDravlinkUnit::Answers& a) { a.devInfo.inputs = 0; });
  EXPECT_TRUE(Discover().empty());
  std::vector<AudioDeviceRef> list;
  // Without a refresh the list is built from the run that has just finished.
  system_->GetPlaybackDevices(list, {DT::Dravlink}, false);
  EXPECT_EQ(list.size(), 1u);
  auto capture = system_->CreateCaptureDevice(DT::Dravlink);
  // InitClient sees the record's zero inputs and gives the use back before any session is created,
  // so the playback below starts from a clean state.
  EXPECT_EQ(Text(capture->Init(*Settings(AudioFormat(PCM32Float, 48000, 2)))), L"This Dravlink device cannot record");
  auto playback = system_->CreatePlaybackDevice(DT::Dravlink);
  EXPECT_EQ(Text(playback->Init(*Settings(AudioFormat(PCM32Float, 48000, 2)))), L"");
  playback->Deinit();
}

TEST_F(DravlinkAudioSystemTest, SecondDirectionOfAnotherUnitIdFails) {
  Discover();
  // The unit now names itself differently from its discovery record.
  unit_.Change([](FakeDravlinkUnit::Answers& a) { a.devInfo.unit_id = L"unit-1b"; });
  // The record still says "unit-1", so both objects get the same shared device by that name, while
  // the session opened by the capture learns "unit-1b".
  auto capture = system_->CreateCaptureDevice(DT::Dravlink);
  auto playback = system_->CreatePlaybackDevice(DT::Dravlink);
  ASSERT_EQ(Text(capture->Init(*Settings(AudioFormat(PCM32Float, 48000, 2)))), L"");
  // The playback names the unit by its record, which no longer matches the running session, and is
  // refused. The capture's session stays up until its own Deinit.
  EXPECT_EQ(Text(playback->Init(*Settings(AudioFormat(PCM32Float, 48000, 2)))),
            L"Init parameters playback/capture mismatch for Dravlink device");
  EXPECT_EQ(playback->GetState(), AudioDeviceState::Created);
  capture->Deinit();
}

TEST_F(DravlinkAudioSystemTest, ShortPlaybackIsPaddedWithSilenceAndDrainsUntilRestarted) {
  Discover();
  auto playback = system_->CreatePlaybackDevice(DT::Dravlink);
  ASSERT_EQ(Text(playback->Init(*Settings(AudioFormat(PCM32Float, 48000, 2)))), L"");
  std::atomic<int> fills{0};
  // Of 192 x 2 x 4 = 1536 bytes the callback reports 768, which is 96 frames. It fills the whole
  // buffer on purpose, so the silence found later must come from the device.
  playback->SetDataCallback([&](uint8_t* data, uint32_t bytes) {
    auto* samples = reinterpret_cast<float*>(data);
    for (uint32_t i = 0; i < bytes / 4; ++i) samples[i] = 0.25f;
    ++fills;
    return bytes / 2;  // half a packet
  });
  const int32_t base = BasePortOfUnit1();
  ASSERT_EQ(Text(playback->Start()), L"");
  // The device counts the frames after the callback returned.
  ASSERT_TRUE(Stream({0.1f, 0.1f, 0.1f, 0.1f}, base, [&] { return playback->GetPlayedFrames() > 0; }));
  // The short return moved the device to Draining, after which the callback is not asked again.
  EXPECT_EQ(fills.load(), 1);
  EXPECT_EQ(playback->GetState(), AudioDeviceState::Draining);
  EXPECT_FALSE(playback->IsRunning());
  EXPECT_EQ(playback->GetPlayedFrames(), 96u);

  // The unit got the half packet, the rest silent.
  bool padded = false;
  // The half packet need not be the first to arrive, so up to 200 packets are searched for it.
  for (int i = 0; i < 200 && !padded; ++i) {
    auto sent = unit_.Rtp().Receive(20000);
    ASSERT_TRUE(sent);
    Network::Packet packet;
    packet.Append(sent->data(), sent->size());
    std::vector<float> left(192);
    // Reads the left channel only. Sample 95 is the last one the callback reported and 96 the
    // first that has to be silent.
    Network::ReadRtpPcmChannel(packet, left.data(), 0, 1, 0, 192);
    padded = std::abs(left[0] - 0.25f) < 1e-3 && std::abs(left[95] - 0.25f) < 1e-3 && left[96] == 0.0f &&
             left[191] == 0.0f;
  }
  EXPECT_TRUE(padded);

  // Not called again while draining, however many ticks pass.
  size_t received = 0;
  // The condition also empties the socket, so the loop ends once more than 20 packets have come
  // in.
  Stream({0.1f, 0.1f, 0.1f, 0.1f}, base, [&] {
    while (unit_.Rtp().Receive(0)) ++received;
    return received > 20;
  });
  EXPECT_EQ(fills.load(), 1);

  // Stop works from Draining as well, and the next Start makes the device call the callback again:
  // the second fill.
  playback->Stop();
  EXPECT_EQ(playback->GetState(), AudioDeviceState::Initialized);
  ASSERT_EQ(Text(playback->Start()), L"");
  EXPECT_TRUE(Stream({0.1f, 0.1f, 0.1f, 0.1f}, base, [&] { return fills.load() == 2; }));
  playback->Deinit();
}

// As the plug-in device: what the client left in another layout reached no plane.
TEST_F(DravlinkAudioSystemTest, PlaybackBufferWhoseFormatTheClientChangedIsSilenceAndDrains) {
  Discover();
  auto playback = system_->CreatePlaybackDevice(DT::Dravlink);
  ASSERT_EQ(Text(playback->Init(*Settings(AudioFormat(PCM32FloatP, 48000, 2)))), L"");
  std::atomic<int> fills{0};
  playback->SetBufferCallback([&](const AudioBufferHandle& buffer) {
    // Turns the stereo planar buffer into a mono one, so its layout no longer matches the format
    // given at Init.
    buffer->SetFormatAndFrames(std::make_shared<AudioFormat>(PCM32FloatP, 48000, 1), 192);
    auto* samples = reinterpret_cast<float*>(buffer->GetData());
    std::fill(samples, samples + 192, 0.25f);
    ++fills;
  });
  const int32_t base = BasePortOfUnit1();
  ASSERT_EQ(Text(playback->Start()), L"");
  // The device changes the state after the callback returned.
  ASSERT_TRUE(Stream({0.1f, 0.1f, 0.1f, 0.1f}, base,
                     [&] { return playback->GetState() == AudioDeviceState::Draining; }));
  EXPECT_EQ(fills.load(), 1);
  // None of the changed buffer counts as played, although the callback filled 192 samples.
  EXPECT_EQ(playback->GetPlayedFrames(), 0u);

  // Every packet on the wire is silent in both channels.
  size_t received = 0, silent = 0;
  EXPECT_TRUE(Stream({0.1f, 0.1f, 0.1f, 0.1f}, base, [&] {
    while (auto sent = unit_.Rtp().Receive(0)) {
      Network::Packet packet;
      packet.Append(sent->data(), sent->size());
      // Prefilled with 1 so that a read which wrote nothing could not pass for silence.
      std::vector<float> left(192, 1.0f), right(192, 1.0f);
      Network::ReadRtpPcmChannel(packet, left.data(), 0, 1, 0, 192);
      Network::ReadRtpPcmChannel(packet, right.data(), 1, 1, 0, 192);
      ++received;
      if (left == std::vector<float>(192, 0.0f) && right == left) ++silent;
    }
    return received >= 5;
  }));
  EXPECT_EQ(silent, received);
  EXPECT_EQ(fills.load(), 1);
  // Deinit stops a draining device itself, so no Stop is needed first.
  playback->Deinit();
}

}  // namespace
}  // namespace media
