// The engine on sound devices that run only at 48 kHz, with streams at lower rates: half a minute
// of voice both ways, stepped 10 ms at a time on a fake clock, the devices' blocks handed back by
// hand and the packets carried through in-process pipes, so each step's packet has arrived before
// the devices take their next block.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "audiodev_testing/fake_wave_backend.h"
#include "base/string_format.h"
#include "base_testing/fake_clock.h"
#include "base_testing/wait_until.h"
#include "net/packet_pipe.h"
#include "rtp/rtp_stretch_transceiver.h"
#include "rtp_client/rtp_audio_client.h"
#include "rtp_client_testing/voice_signals.h"
#include "rtp_testing/rtp_sender_test_support.h"

namespace Media {
namespace {

using namespace std::chrono_literals;
using rtp_client_testing::BlockRecorder;
using rtp_client_testing::HeardHz;
using rtp_client_testing::Peak;
using rtp_client_testing::ToneWriter;
using testing_support::FakeWaveBackend;

constexpr uint32_t kDeviceRate = 48000;

// The longest run of samples below a twentieth of full scale after `from`: a tone of 0.5 has none
// longer than a few samples around its zero crossings.
size_t LongestSilence(const std::vector<float>& samples, size_t from) {
  size_t longest = 0, run = 0;
  for (size_t i = from; i < samples.size(); ++i) {
    run = std::fabs(samples[i]) < 0.05f ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

class RtpAudioClientRatesTest : public ::rtp_testing::SenderTestBase,
                                public ::testing::WithParamInterface<uint32_t> {
 protected:
  RtpAudioClientRatesTest() {
    backend_.backend->SetPacing(FakeWaveBackend::Pacing::Manual);
    backend_.backend->SetFormatFilter(
        [](const media::WaveFormat& format) { return format.samplesPerSec == kDeviceRate; });
    rtp_client_testing::ConnectToneAndRecorder(*backend_.backend, fill_, played_);
  }

  // Both sides' description of the one stream pair, as the server's "connect" gives it.
  Network::RtpIoInfo Params(bool engine) {
    Network::RtpIoInfo info;
    info.Name = engine ? L"desk" : L"server";
    info.RtpFormat = media::AudioFormat(media::PCM16Fixed, GetParam(), 1);
    info.RtpAudioDataLength = 10;
    info.UseTcp = true;
    for (Network::RtpTransportInfo* t : {&info.RecvTransport, &info.SendTransport}) {
      t->RecvDelay = 15;
      t->RecvDelayMax = 30;
    }
    info.SendTransport.SetPipe(engine ? nullptr : pipes_.get(), engine ? L"up" : L"down");
    info.RecvTransport.SetPipe(engine ? nullptr : pipes_.get(), engine ? L"down" : L"up");
    return info;
  }

  std::shared_ptr<Network::PacketPipeManager> pipes_ = std::make_shared<Network::PacketPipeManager>();
  testing_support::FakeClock clock_;
  testing_support::ScopedFakeWaveBackend backend_;
  ToneWriter fill_{1000, 0.5};
  BlockRecorder played_;
};

// Every device block moves the stream's 10 ms, no more: the receive queue of 15 ms never runs dry
// and the tone plays whole; what the engine sends is whole too. The minute statistics count the
// pulls that found nothing: none while the stream flows, some once it stops.
TEST_P(RtpAudioClientRatesTest, AFixedRateDeviceCarriesTheToneWholeBothWays) {
  const uint32_t rate = GetParam(), block = rate / 100;
  RtpAudioClientOptions options;
  options.clock = &clock_;
  auto engine = std::make_unique<RtpAudioClient>(registry_, std::move(options));
  engine->SetPacketPipeManager(pipes_);
  AudioProcessing::AudioProcessorInfo noEcho;
  engine->SetAudioConfig(30, 30, 0, &noEcho, 0);

  auto server = Network::RtpStretchTransceiver::Create(registry_, net_, L"Server", clock_);
  ASSERT_TRUE(server->Init(Params(false)).IsOk()) << log_->Dump();
  ASSERT_TRUE(server->Start().IsOk());
  ASSERT_TRUE(engine->ResetRtp(Params(true)).IsOk());
  ASSERT_EQ(log_->Count(StringFormat(L"Playback device runs at 48000 Hz, the stream at %u Hz: resampling", rate)), 1)
      << log_->Dump();
  ASSERT_EQ(log_->Count(StringFormat(L"Capture device runs at 48000 Hz, the stream at %u Hz: resampling", rate)), 1);

  const media::AudioFormat serverFormat(media::PCM32Float, rate, 1);
  auto serverOut = media::AudioBuffer::CreateWithFrames(serverFormat, block);
  auto serverIn = media::AudioBuffer::CreateWithFrames(serverFormat, block);
  const media::WaveFormat wave{media::kWaveFormatFloat, 1, rate, rate * 4, 4, 32};
  ToneWriter serverTone(440, 0.5);
  BlockRecorder serverHeard;
  // One step of 10 ms: the server's block each way (or none from it), then one block of each device.
  // Every seventh of the server's packets comes a step late, with the next: a queue of 15 ms covers
  // that at the stream's rate.
  int sent = 0;
  auto step = [&](bool serverSends) {
    clock_.Advance(10ms);
    if (serverSends && ++sent % 7 != 3) {
      for (int late = sent % 7 == 4 ? 2 : 1; late > 0; --late) {
        serverTone.Fill(serverOut->GetData(), block * 4, wave);
        server->PushCapture(*serverOut);
      }
    }
    serverIn->SilenceChannels(~0u);
    server->PullPlayback(*serverIn);
    serverHeard.AddFloats(reinterpret_cast<const float*>(serverIn->GetData()), block, 1);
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
  const std::vector<float> heard = serverHeard.Samples(), played = played_.Samples();

  // The server falls silent: the pulls that find nothing are counted in the next statistics.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(step(false));
  engine->LogIoErrorStatistics();
  EXPECT_EQ(log_->Count(L"rtp_empty_pulls="), linesAfterWarmUp + 1) << log_->Dump();
  EXPECT_EQ(log_->Count(L"rtp_empty_pulls=0"), 0);
  engine->Stop(false);
  server->Stop();

  ASSERT_GE(played.size(), size_t{kSteps - 10} * kDeviceRate / 100);
  EXPECT_NEAR(HeardHz(played, kDeviceRate, kDeviceRate / 2), 440, 15);
  EXPECT_NEAR(HeardHz(heard, rate, rate / 2), 1000, 30) << log_->Dump();
  EXPECT_NEAR(Peak(played, kDeviceRate / 2), 0.5f, 0.05f);
  EXPECT_NEAR(Peak(heard, rate / 2), 0.5f, 0.05f);
  // No hole longer than one packet once the first second has passed.
  EXPECT_LE(LongestSilence(played, kWarmUp * kDeviceRate / 100), size_t{kDeviceRate / 100});
  EXPECT_LE(LongestSilence(heard, kWarmUp * block), size_t{block});

  engine.reset();
  server->Deinit();
}

INSTANTIATE_TEST_SUITE_P(StreamRates, RtpAudioClientRatesTest, ::testing::Values(16000u, 8000u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                           return std::to_string(info.param / 1000) + "kHz";
                         });

}  // namespace
}  // namespace Media
