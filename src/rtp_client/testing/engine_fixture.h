#pragma once
// The fixture of the engine's tests: the fake wave backend, whose capture devices record a 1 kHz tone
// and whose playback devices' blocks are kept, and a fake clock. For the tests that step the devices
// by hand, the engine and a server transceiver describe one stream pair over in-process pipes ("up"
// to the server, "down" to the engine), so each step's packets have arrived before the next step.
#include <gtest/gtest.h>

#include <memory>

#include "audiodev_testing/fake_wave_backend.h"
#include "base_testing/fake_clock.h"
#include "media/audio_format.h"
#include "net/packet_pipe.h"
#include "rtp/rtp_io_info.h"
#include "rtp_client/rtp_audio_client.h"
#include "rtp_client_testing/voice_signals.h"
#include "rtp_testing/rtp_sender_test_support.h"

namespace rtp_client_testing {

class EngineFixture : public ::rtp_testing::SenderTestBase {
 protected:
  explicit EngineFixture(testing_support::FakeWaveBackend::Pacing pacing) {
    backend_.backend->SetPacing(pacing);
    ConnectToneAndRecorder(*backend_.backend, fill_, played_);
  }

  // One side's description of the stream pair over the pipes, as the server's "connect" gives it:
  // 10 ms packets, receive delay 15 ms (30 at most).
  Network::RtpIoInfo PipeParams(bool engine, const media::AudioFormat& format) const {
    Network::RtpIoInfo info;
    info.Name = engine ? L"desk" : L"server";
    info.RtpFormat = format;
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

  // The engine on the fake clock and the pipes, with device queues of 30 ms and no echo canceller.
  std::unique_ptr<Media::RtpAudioClient> MakePipeEngine() {
    Media::RtpAudioClientOptions options;
    options.clock = &clock_;
    auto engine = std::make_unique<Media::RtpAudioClient>(registry_, std::move(options));
    engine->SetPacketPipeManager(pipes_);
    Media::AudioProcessing::AudioProcessorInfo noEcho;
    engine->SetAudioConfig(30, 30, 0, &noEcho, 0);
    return engine;
  }

  // Members outlive the engines and server peers of the tests derived from this fixture; the tone
  // and the recorder outlive the backend's streams.
  std::shared_ptr<Network::PacketPipeManager> pipes_ = std::make_shared<Network::PacketPipeManager>();
  testing_support::FakeClock clock_;
  ToneWriter fill_{1000, 0.5};
  BlockRecorder played_;
  testing_support::ScopedFakeWaveBackend backend_;
};

}  // namespace rtp_client_testing
