// The engine on sound devices that run only at 48 kHz, with streams at lower rates: half a minute
// of voice both ways, stepped 10 ms at a time on a fake clock, the devices' blocks handed back by
// hand and the packets carried through in-process pipes, so each step's packet has arrived before
// the devices take their next block.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/string_format.h"
#include "base_testing/wait_until.h"
#include "rtp_client_testing/engine_fixture.h"
#include "rtp_client_testing/server_peer.h"

namespace Media {
namespace {

using namespace std::chrono_literals;
using rtp_client_testing::HeardHz;
using rtp_client_testing::LongestSilence;
using rtp_client_testing::Peak;

constexpr uint32_t kDeviceRate = 48000;

class RtpAudioClientRatesTest : public rtp_client_testing::EngineFixture,
                                public ::testing::WithParamInterface<uint32_t> {
 protected:
  RtpAudioClientRatesTest() : EngineFixture(testing_support::FakeWaveBackend::Pacing::Manual) {
    backend_.backend->SetFormatFilter(
        [](const media::WaveFormat& format) { return format.samplesPerSec == kDeviceRate; });
  }

  Network::RtpIoInfo Params(bool engine) const {
    return PipeParams(engine, media::AudioFormat(media::PCM16Fixed, GetParam(), 1));
  }
};

// Every device block moves the stream's 10 ms, no more: the receive queue of 15 ms never runs dry
// and the tone plays whole; what the engine sends is whole too. The minute statistics count the
// pulls that found nothing: none while the stream flows, some once it stops.
TEST_P(RtpAudioClientRatesTest, AFixedRateDeviceCarriesTheToneWholeBothWays) {
  const uint32_t rate = GetParam(), block = rate / 100;
  auto engine = MakePipeEngine();
  rtp_client_testing::ServerPeer server(registry_, net_, 440, rate, clock_);
  ASSERT_TRUE(server.Start(Params(false), false)) << log_->Dump();
  ASSERT_TRUE(engine->ResetRtp(Params(true)).IsOk());
  ASSERT_EQ(log_->Count(StringFormat(L"Playback device runs at 48000 Hz, the stream at %u Hz: resampling", rate)), 1)
      << log_->Dump();
  ASSERT_EQ(log_->Count(StringFormat(L"Capture device runs at 48000 Hz, the stream at %u Hz: resampling", rate)), 1);

  // One step of 10 ms: the server's block each way (or none from it), then one block of each device.
  // Every seventh of the server's packets comes a step late, with the next: a queue of 15 ms covers
  // that at the stream's rate.
  int sent = 0;
  auto step = [&](bool serverSends) {
    clock_.Advance(10ms);
    if (serverSends && ++sent % 7 != 3) {
      for (int late = sent % 7 == 4 ? 2 : 1; late > 0; --late) server.Send();
    }
    server.Receive();
    // A device queues its block again once the engine has filled (or taken) it.
    const int queued = backend_.backend->GetStats().addBuffers;
    backend_.backend->Step(media::AudioDeviceType::Capture, 1);
    backend_.backend->Step(media::AudioDeviceType::Playback, 1);
    return testing_support::WaitUntil([&] { return backend_.backend->GetStats().addBuffers >= queued + 2; });
  };
  constexpr int kSteps = 3000;  // 30 s
  constexpr int kWarmUp = 100;  // the first second fills the buffers
  for (int i = 1; i <= kSteps; ++i) {
    ASSERT_TRUE(step(true)) << i;
    // The statistics so far are written; what the run counts from here is written below.
    if (i == kWarmUp) engine->LogIoErrorStatistics();
  }
  const int linesAfterWarmUp = log_->Count(L"rtp_empty_pulls=");
  engine->LogIoErrorStatistics();
  EXPECT_EQ(log_->Count(L"rtp_empty_pulls="), linesAfterWarmUp) << log_->Dump();
  const std::vector<float> heard = server.heard.Samples(), played = played_.Samples();

  // The server falls silent: the pulls that find nothing are counted in the next statistics.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(step(false));
  engine->LogIoErrorStatistics();
  EXPECT_EQ(log_->Count(L"rtp_empty_pulls="), linesAfterWarmUp + 1) << log_->Dump();
  EXPECT_EQ(log_->Count(L"rtp_empty_pulls=0"), 0);
  engine->Stop(false);
  server.Stop();

  ASSERT_GE(played.size(), size_t{kSteps - 10} * kDeviceRate / 100);
  EXPECT_NEAR(HeardHz(played, kDeviceRate, kDeviceRate / 2), 440, 15);
  EXPECT_NEAR(HeardHz(heard, rate, rate / 2), 1000, 30) << log_->Dump();
  EXPECT_NEAR(Peak(played, kDeviceRate / 2), 0.5f, 0.05f);
  EXPECT_NEAR(Peak(heard, rate / 2), 0.5f, 0.05f);
  // No hole longer than one packet once the first second has passed.
  EXPECT_LE(LongestSilence(played, kWarmUp * kDeviceRate / 100), size_t{kDeviceRate / 100});
  EXPECT_LE(LongestSilence(heard, kWarmUp * block), size_t{block});

  engine.reset();
}

INSTANTIATE_TEST_SUITE_P(StreamRates, RtpAudioClientRatesTest, ::testing::Values(16000u, 8000u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                           return std::to_string(info.param / 1000) + "kHz";
                         });

}  // namespace
}  // namespace Media
