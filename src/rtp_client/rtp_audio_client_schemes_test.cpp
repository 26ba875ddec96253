// The engine under every sync scheme the client serves, with and without a packet length: a
// simulated minute of voice both ways, stepped 10 ms at a time on a fake clock. The devices are the
// fake wave backend's, stepped by hand; the server is a transceiver of its own; the packets travel
// through in-process pipes, so each step's packets have arrived before the next step.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "net/packet.h"
#include "net/packet_pipe.h"
#include "rtp_client_testing/engine_fixture.h"
#include "rtp_client_testing/server_peer.h"

namespace Media {
namespace {

using namespace std::chrono_literals;
using rtp_client_testing::HeardHz;
using rtp_client_testing::LongestSilence;

constexpr uint32_t kRate = 16000;
constexpr uint32_t kBlock = kRate / 100;
const media::AudioFormat kFormat(media::PCM16Fixed, kRate, 1);

// Counts events of other threads; the test waits for a count.
class Counter {
 public:
  void Add() {
    {
      os::MutexLock lock(mutex_);
      ++count_;
    }
    cv_.NotifyAll();
  }
  uint64_t Get() {
    os::MutexLock lock(mutex_);
    return count_;
  }
  bool WaitFor(uint64_t n) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    os::MutexLock lock(mutex_);
    while (count_ < n) {
      if (!cv_.WaitUntil(mutex_, deadline) && count_ < n) return false;
    }
    return true;
  }

 private:
  os::Mutex mutex_;
  os::ConditionVariable cv_;
  uint64_t count_ GUARDED_BY(mutex_) = 0;
};

// Counts the packets that pass through a pipe, before its other receivers, without taking them.
class PipeTap final : public Network::IPacketPipeReceiver {
 public:
  PipeTap(Network::PacketPipeManager& pipes, const std::wstring& name) : pipe_(pipes.GetPipe(name, this)) {
    pipe_->AddReceiver(this, this);
  }
  ~PipeTap() override { pipe_->Release(this); }
  void OnPipePacket(std::unique_ptr<Network::Packet>&) override { packets.Add(); }
  // Waits for n packets and until the last has reached the receivers after the tap too (an empty
  // push takes the pipe's lock, which a push holds while it offers its packet).
  bool WaitFor(uint64_t n) {
    if (!packets.WaitFor(n)) return false;
    pipe_->PushPacket(nullptr);
    return true;
  }
  Counter packets;

 private:
  std::shared_ptr<Network::PacketPipe> pipe_;
};

struct SchemeCase {
  int32_t scheme;
  bool packetLength;
};

std::string Name(const ::testing::TestParamInfo<SchemeCase>& info) {
  static const std::map<int32_t, std::string> names = {
      {0, "NoSync"}, {1, "Channels"}, {2, "PtpOff"}, {6, "PtpOn"}, {10, "PtpOff_VQ5XX"}};
  return names.at(info.param.scheme) + (info.param.packetLength ? "With" : "Without") + "PacketLength";
}

class RtpAudioClientSchemesTest : public rtp_client_testing::EngineFixture,
                                  public ::testing::WithParamInterface<SchemeCase> {
 protected:
  RtpAudioClientSchemesTest() : EngineFixture(testing_support::FakeWaveBackend::Pacing::Manual) {
    // Overflows and underflows of every stretch buffer are written to the log.
    log_->EnableStream(L"*.Receiver.Log");
    log_->EnableStream(L"*.Sender.Log");
  }

  // The server's side always says the packet length; the engine is given the stream with or without it.
  Network::RtpIoInfo Params(bool engine) const {
    Network::RtpIoInfo info = PipeParams(engine, kFormat);
    if (!GetParam().packetLength && engine) info.RtpAudioDataLength.reset();
    info.RtpIoSyncParams = {GetParam().scheme, 5};
    return info;
  }
};

TEST_P(RtpAudioClientSchemesTest, AMinuteOfVoiceBothWays) {
  PipeTap up(*pipes_, L"up"), down(*pipes_, L"down");
  Counter captured, playedBlocks;
  auto engine = MakePipeEngine();
  engine->SetCaptureLevelCallback([&](float) { captured.Add(); });
  engine->SetPlaybackLevelCallback([&](float) { playedBlocks.Add(); });
  rtp_client_testing::ServerPeer server(registry_, net_, 440, kRate, clock_);
  ASSERT_TRUE(server.Start(Params(false), false)) << log_->Dump();
  ASSERT_TRUE(engine->ResetRtp(Params(true)).IsOk());

  constexpr uint64_t kSteps = 6000;  // a minute
  constexpr uint64_t kWarmUp = 100;  // the first second fills the buffers
  int linesAtWarmUp = 0;
  // The Channels scheme's packets come from each side's renderer, one a tick of the clock (the
  // first at its start); the other schemes' from the pushes themselves.
  const bool renderers = GetParam().scheme == 1;
  // Each renderer's clock starts (and sends its first packet) before the clock moves.
  if (renderers) {
    ASSERT_TRUE(up.WaitFor(1) && down.WaitFor(1));
  }
  for (uint64_t step = 1; step <= kSteps; ++step) {
    clock_.Advance(10ms);
    if (renderers) {
      ASSERT_TRUE(up.WaitFor(step + 1)) << step;
      ASSERT_TRUE(down.WaitFor(step + 1)) << step;
    }
    server.Block();
    const uint64_t blocks = playedBlocks.Get();
    backend_.backend->Step(media::AudioDeviceType::Capture, 1);
    backend_.backend->Step(media::AudioDeviceType::Playback, 1);
    ASSERT_TRUE(captured.WaitFor(step)) << step;
    ASSERT_TRUE(playedBlocks.WaitFor(blocks + 1)) << step;
    if (!renderers) {
      // The soxr stretch sender may still hold part of this step's packet in its resampler.
      const uint64_t sent = GetParam().scheme == 10 ? step - 1 : step;
      ASSERT_TRUE(up.WaitFor(sent)) << step;
      ASSERT_TRUE(down.WaitFor(sent)) << step;
    }
    if (step == kWarmUp) linesAtWarmUp = log_->Count(L"flow");
  }
  engine->Stop(false);
  server.Stop();

  const std::vector<float> heard = server.heard.Samples(), played = played_.Samples();
  EXPECT_NEAR(HeardHz(heard, kRate, kRate / 2), 1000, 30) << log_->Dump();
  EXPECT_NEAR(HeardHz(played, kRate, kRate / 2), 440, 15);
  EXPECT_GE(heard.size(), kSteps * kBlock);
  EXPECT_GE(played.size(), (kSteps - 10) * kBlock);
  // No gap over 20 ms once the first second has passed, and no buffer dropped or inserted audio.
  EXPECT_LE(LongestSilence(heard, kWarmUp * kBlock), size_t{kRate / 50});
  EXPECT_LE(LongestSilence(played, kWarmUp * kBlock), size_t{kRate / 50});
  EXPECT_EQ(log_->Count(L"flow"), linesAtWarmUp) << log_->Dump();

  engine.reset();
}

INSTANTIATE_TEST_SUITE_P(EveryScheme, RtpAudioClientSchemesTest,
                         ::testing::Values(SchemeCase{0, true}, SchemeCase{0, false}, SchemeCase{1, true},
                                           SchemeCase{1, false}, SchemeCase{2, true}, SchemeCase{2, false},
                                           SchemeCase{6, true}, SchemeCase{6, false}, SchemeCase{10, true},
                                           SchemeCase{10, false}),
                         Name);

}  // namespace
}  // namespace Media
