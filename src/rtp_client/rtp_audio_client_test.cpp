#include "rtp_client/rtp_audio_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "audiodev/audio_device_asio.h"
#include "audiodev/audio_routing_driver_settings.h"
#include "audiodev/wave_backend.h"
#include "audiodev_testing/device_families.h"
#include "audiodev_testing/fake_wave_backend.h"
#include "base/string_utils.h"
#include "base/mutex.h"
#include "base_testing/fake_clock.h"
#include "base_testing/temp_folder.h"
#include "base_testing/wait_until.h"
#include "json/parsing_builder.h"
#include "json/value.h"
#include "media/opus_parameters.h"
#include "net/packet_pipe.h"
#include "net_testing/udp_peer.h"
#include "platform_testing/asio_loopback_control.h"
#include "rtp/rtp_stretch_transceiver.h"
#include "rtp_client_testing/engine_fixture.h"
#include "rtp_client_testing/server_peer.h"
#include "rtp_client_testing/voice_signals.h"
#include "rtp_testing/json_link_pair.h"
#include "rtp_testing/rtp_sender_test_support.h"

namespace Media {
namespace {

using namespace std::chrono_literals;
using rtp_client_testing::BlockRecorder;
using rtp_client_testing::HeardHz;
using rtp_client_testing::Peak;
using rtp_client_testing::ServerPeer;
using rtp_client_testing::ToneShare;
using rtp_client_testing::ToneWriter;
using testing_support::FakeWaveBackend;
using testing_support::WaitUntil;
namespace AP = AudioProcessing;

constexpr uint32_t kRate = 48000;
const media::AudioFormat kMono16(media::PCM16Fixed, kRate, 1);
constexpr size_t kSecond = kRate;

// The longest run of samples below `level`: a hole in a tone of amplitude 0.5, whose samples
// near a zero crossing are rarely that small twice in a row.
struct Hole {
  size_t length = 0, end = 0;  // end: the index after its last sample
};
Hole LongestHole(const std::vector<float>& samples, float level = 0.01f) {
  Hole longest;
  size_t run = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    run = std::abs(samples[i]) < level ? run + 1 : 0;
    if (run > longest.length) longest = {run, i + 1};
  }
  return longest;
}

// What the owner hears from the engine: the state reports of both directions.
struct Reports {
  void Add(bool capture, bool ok, const std::wstring& text) {
    os::MutexLock lock(mutex);
    (capture ? captureReports : playbackReports).emplace_back(ok, text);
  }
  std::vector<std::pair<bool, std::wstring>> Capture() {
    os::MutexLock lock(mutex);
    return captureReports;
  }
  std::vector<std::pair<bool, std::wstring>> Playback() {
    os::MutexLock lock(mutex);
    return playbackReports;
  }
  os::Mutex mutex;
  std::vector<std::pair<bool, std::wstring>> captureReports GUARDED_BY(mutex);
  std::vector<std::pair<bool, std::wstring>> playbackReports GUARDED_BY(mutex);
};

// A canceller that passes the audio on and records what it was asked.
class CountingProcessor : public AP::IAudioProcessor {
 public:
  explicit CountingProcessor(int step) : step_(step) {}
  ErrInfo Configure(const AP::AudioProcessorInfo& info) override {
    info_ = info;
    return ErrInfo();
  }
  void Stop() override {}
  void OnBlockComplete() override {}
  int ProcessChannels(const float* const*, size_t, const float* const*, size_t, float* const*, size_t,
                      int ms) override {
    return ms;
  }
  int ProcessBuffers(const media::AudioBufferHandle& nearEnd, const media::AudioBufferHandle& farEnd,
                     const media::AudioBufferHandle&, int ms) override {
    os::MutexLock lock(mutex_);
    asked_.push_back(ms);
    farFrames_ = farEnd ? int64_t(farEnd->GetFrameCount()) : -1;
    nearFrames_ = nearEnd ? int64_t(nearEnd->GetFrameCount()) : -1;
    return std::min(ms, step_);
  }
  AP::AudioProcessorInfo GetInfo() const override { return info_; }
  DurationStatistics* GetStatistics() override { return nullptr; }

  std::vector<int> Asked() {
    os::MutexLock lock(mutex_);
    return asked_;
  }
  int64_t FarFrames() {
    os::MutexLock lock(mutex_);
    return farFrames_;
  }

 private:
  const int step_;
  AP::AudioProcessorInfo info_;
  os::Mutex mutex_;
  std::vector<int> asked_ GUARDED_BY(mutex_);
  int64_t farFrames_ GUARDED_BY(mutex_) = 0;
  int64_t nearFrames_ GUARDED_BY(mutex_) = 0;
};

class RtpAudioClientTest : public rtp_client_testing::EngineFixture {
 protected:
  RtpAudioClientTest() : EngineFixture(FakeWaveBackend::Pacing::RealTime) {
    enginePort_ = Network::net_testing::FreeUdpLoopbackAddr();
    serverPort_ = Network::net_testing::FreeUdpLoopbackAddr();
  }
  ~RtpAudioClientTest() override {
    server_.reset();
    engine_.reset();
  }

  void MakeEngine(RtpAudioClientOptions options = {}) {
    engine_ = std::make_unique<RtpAudioClient>(registry_, std::move(options));
    engine_->SetCaptureStateCallback(
        [this](bool ok, const std::wstring& text) { reports_.Add(true, ok, text); });
    engine_->SetPlaybackStateCallback(
        [this](bool ok, const std::wstring& text) { reports_.Add(false, ok, text); });
  }
  // The engine's parameters as the desktop builds them from the server's "connect".
  Network::RtpIoInfo EngineParams(const media::AudioFormat& format = kMono16, uint32_t lengthMs = 10) {
    Network::RtpIoInfo info;
    info.Name = L"desk";
    info.RtpFormat = format;
    info.RtpAudioDataLength = lengthMs;
    for (Network::RtpTransportInfo* t : {&info.RecvTransport, &info.SendTransport}) {
      t->RecvDelay = 15;
      t->RecvDelayMax = 30;
    }
    info.RecvTransport.IpAddress1 = enginePort_;
    info.SendTransport.IpAddress1 = serverPort_;
    return info;
  }
  Network::RtpIoInfo ServerParams(const media::AudioFormat& format = kMono16, uint32_t lengthMs = 10) {
    Network::RtpIoInfo info = EngineParams(format, lengthMs);
    info.Name = L"server";
    info.RecvTransport.IpAddress1 = serverPort_;
    info.SendTransport.IpAddress1 = enginePort_;
    return info;
  }
  void StartServer(double hz = 440, const Network::RtpIoInfo* params = nullptr) {
    server_ = std::make_unique<ServerPeer>(registry_, net_, hz, kRate);
    ASSERT_TRUE(server_->Start(params ? *params : ServerParams())) << log_->Dump();
  }
  AP::AudioProcessorInfo EchoInfo(bool enabled) {
    AP::AudioProcessorInfo info;
    info.EchoDetectorEnabled = info.EchoCancellerEnabled = enabled;
    return info;
  }
  // The desktop's order up to the first RTP parameters.
  void Configure(uint32_t engine = 0, bool echo = false) {
    const AP::AudioProcessorInfo info = EchoInfo(echo);
    engine_->SetAudioConfig(30, 30, engine, &info, uint32_t(AP::AudioProcMode::Sync));
  }
  // A configured engine on the loop-back driver's devices (the driver set up before); how they open
  // comes in the reports.
  void MakeEngineOnTheLoopBackDriver() {
    media::SetAsioDriverFolder(platform_testing::AsioLoopbackDriverFolder());
    const std::wstring name = cmn::Utf8ToWide(platform_testing::AsioLoopbackDriverName());
    MakeEngine();
    Configure();
    ErrInfo capture =
        engine_->SetCaptureDevice({name, media::AudioDeviceType::Capture, media::AudioDeviceDriverType::ASIO});
    ErrInfo playback =
        engine_->SetPlaybackDevice({name, media::AudioDeviceType::Playback, media::AudioDeviceDriverType::ASIO});
    capture.SetChecked();
    playback.SetChecked();
  }
  // Both directions carry their tones: the server hears ~1 kHz, the tap ~440 Hz.
  void ExpectVoiceBothWays(double fillHz = 1000, double peerHz = 440) {
    EXPECT_TRUE(WaitUntil([&] { return HeardHz(server_->heard.Samples(), kRate, kSecond / 2) != 0; }))
        << log_->Dump();
    EXPECT_TRUE(WaitUntil([&] { return HeardHz(played_.Samples(), kRate, kSecond / 2) != 0; })) << log_->Dump();
    // A second more of steady stream on both sides.
    const size_t heard = server_->heard.Size(), played = played_.Size();
    ASSERT_TRUE(
        WaitUntil([&] { return server_->heard.Size() > heard + kSecond && played_.Size() > played + kSecond; }));
    EXPECT_NEAR(HeardHz(server_->heard.Samples(), kRate, kSecond / 2), fillHz, fillHz * 0.03);
    EXPECT_NEAR(HeardHz(played_.Samples(), kRate, kSecond / 2), peerHz, peerHz * 0.03);
  }

  // The server's tone comes back to it (through the engine's loop-back mode or a loop-back
  // driver), for a second more once it is heard, at its own level.
  void ExpectTheServerHearsItsOwnTone() {
    EXPECT_TRUE(WaitUntil([&] { return HeardHz(server_->heard.Samples(), kRate, kSecond / 2) != 0; }))
        << log_->Dump();
    const size_t heard = server_->heard.Size();
    ASSERT_TRUE(WaitUntil([&] { return server_->heard.Size() > heard + kSecond; }));
    EXPECT_NEAR(HeardHz(server_->heard.Samples(), kRate, kSecond / 2), 440, 440 * 0.03);
    EXPECT_NEAR(Peak(server_->heard.Samples(), kSecond / 2), 0.5f, 0.05f);
  }

  Reports reports_;
  Network::SockAddr enginePort_, serverPort_;
  std::unique_ptr<ServerPeer> server_;
  std::unique_ptr<RtpAudioClient> engine_;
};

using Report = std::pair<bool, std::wstring>;

TEST_F(RtpAudioClientTest, VoiceCrossesBothWaysOverUdp) {
  MakeEngine();
  Configure();
  StartServer();
  ASSERT_TRUE(engine_->ResetRtp(EngineParams()).IsOk());
  ExpectVoiceBothWays();
  EXPECT_GT(Peak(server_->heard.Samples(), kSecond / 2), 0.4f);
  EXPECT_GT(Peak(played_.Samples(), kSecond / 2), 0.4f);
  EXPECT_EQ(log_->Count(L"RtpAudioClient Capture Stream RUN"), 1) << log_->Dump();
  EXPECT_EQ(log_->Count(L"RtpAudioClient Playback Stream RUN"), 1);
  EXPECT_TRUE(WaitUntil([&] { return reports_.Capture() == std::vector<Report>{{true, L""}}; }));
  EXPECT_TRUE(WaitUntil([&] { return reports_.Playback() == std::vector<Report>{{true, L""}}; }));

  engine_->Stop(true);
  engine_->Deinit(true);
  for (const wchar_t* line :
       {L"_rtpIo has stopped", L"_captureDevice has stopped", L"_playbackDevice has stopped",
        L"RtpAudioClient Capture Stream STOP", L"RtpAudioClient Playback Stream STOP",
        L"_captureDevice has Deinited", L"_playbackDevice has Deinited", L"_rtpIo has Deinited"})
    EXPECT_EQ(log_->Count(line), 1) << line;
}

// UseTcp: both directions travel as packets inside the client's JSON link.
TEST_F(RtpAudioClientTest, VoiceCrossesBothWaysThroughTheTcpPipe) {
  ::rtp_testing::JsonLinkPair links;
  ASSERT_TRUE(links.Connect(*net_, log_));
  auto clientPipes = std::make_shared<Network::PacketPipeManager>();
  Network::PacketPipeManager serverPipes;
  links.clientLink->SetPacketPipes(clientPipes.get(), L"audio-out", L"audio-in");
  links.serverLink->SetPacketPipes(&serverPipes, L"server-out", L"server-in");

  MakeEngine();
  Configure();
  engine_->SetPacketPipeManager(clientPipes);
  Network::RtpIoInfo engine = EngineParams();
  engine.UseTcp = true;
  engine.SendTransport.SetPipe(nullptr, L"audio-out");
  engine.RecvTransport.SetPipe(nullptr, L"audio-in");
  Network::RtpIoInfo server = ServerParams();
  server.UseTcp = true;
  server.SendTransport.SetPipe(&serverPipes, L"server-out");
  server.RecvTransport.SetPipe(&serverPipes, L"server-in");
  StartServer(440, &server);
  ASSERT_TRUE(engine_->ResetRtp(engine).IsOk());
  ExpectVoiceBothWays();

  server_.reset();
  engine_.reset();
  links.Release();
}

// Opus settings of a bit rate alone: the frame size reads as "Default", each side sends the
// default frame and takes whatever frame the other sends.
TEST_F(RtpAudioClientTest, OpusWithOnlyABitRateCarriesTheVoiceBothWays) {
  JSON::Value json;
  ASSERT_TRUE(JSON::ParseText(LR"({"Bitrate":"32000"})", json));
  auto params = std::make_shared<media::OpusAudioCodecParameters>();
  ASSERT_TRUE(params->FromJson(json));
  ASSERT_EQ(params->FrameSize, media::OpusFrameDefault);
  const media::AudioFormat opus(media::OPUS, kRate, 1, params);
  MakeEngine();
  Configure();
  Network::RtpIoInfo server = ServerParams(opus);
  server.RtpAudioDataLength.reset();
  StartServer(440, &server);
  Network::RtpIoInfo engine = EngineParams(opus);
  engine.RtpAudioDataLength.reset();
  ASSERT_TRUE(engine_->ResetRtp(engine).IsOk()) << log_->Dump();
  ExpectVoiceBothWays();
  EXPECT_GT(Peak(server_->heard.Samples(), kSecond / 2), 0.3f);
  EXPECT_GT(Peak(played_.Samples(), kSecond / 2), 0.3f);
  EXPECT_FALSE(log_->Contains(L"Can't size the decode buffer")) << log_->Dump();
}

// Both directions of a device that opens only 16-bit PCM convert, and the audio stays the same.
TEST_F(RtpAudioClientTest, ASixteenBitDeviceConvertsBothWays) {
  backend_.backend->SetFormatFilter([](const media::WaveFormat& f) { return f.bitsPerSample == 16; });
  MakeEngine();
  Configure();
  StartServer();
  ASSERT_TRUE(engine_->ResetRtp(EngineParams()).IsOk());
  ExpectVoiceBothWays();
  EXPECT_NEAR(Peak(server_->heard.Samples(), kSecond / 2), 0.5f, 0.05f);
  EXPECT_NEAR(Peak(played_.Samples(), kSecond / 2), 0.5f, 0.05f);
}

// Muted input sends silence without asking the canceller; muted output plays silence and pulls
// nothing (the playback stream never runs).
TEST_F(RtpAudioClientTest, MutedDirectionsCarrySilence) {
  std::shared_ptr<CountingProcessor> processor;
  RtpAudioClientOptions options;
  options.processorFactory = [&](const AP::AudioProcessorInfo&) {
    auto made = std::make_unique<CountingProcessor>(10);
    processor.reset(made.get(), [](CountingProcessor*) {});
    return made;
  };
  MakeEngine(std::move(options));
  engine_->SetInputMuted(true);
  engine_->SetOutputMuted(true);
  Configure(uint32_t(AP::AudioProcEngine::Bypass), true);
  StartServer();
  ASSERT_TRUE(engine_->ResetRtp(EngineParams()).IsOk());
  ASSERT_TRUE(processor);
  ASSERT_TRUE(WaitUntil([&] { return server_->heard.Size() > 2 * kSecond && played_.Size() > kSecond; }));
  EXPECT_EQ(Peak(server_->heard.Samples(), kSecond), 0.0f);
  EXPECT_EQ(Peak(played_.Samples(), kSecond), 0.0f);
  EXPECT_TRUE(processor->Asked().empty());
  EXPECT_EQ(log_->Count(L"RtpAudioClient Playback Stream RUN"), 0);
  EXPECT_EQ(log_->Count(L"RtpAudioClient Capture Stream RUN"), 1);

  engine_->SetInputMuted(false);
  EXPECT_TRUE(WaitUntil([&] { return HeardHz(server_->heard.Samples(), kRate, kSecond / 2) != 0; }));
  // Nothing is played, so there is no reference: the canceller is skipped.
  EXPECT_TRUE(processor->Asked().empty());
  engine_->SetOutputMuted(false);
  ExpectVoiceBothWays();
  EXPECT_TRUE(WaitUntil([&] { return !processor->Asked().empty(); }));
  engine_->Stop(false);
}

// A 20 ms block asks for 20 ms; a canceller that does 10 at a time is called twice per block.
TEST_F(RtpAudioClientTest, TheCancellerIsAskedForTheWholeBlock) {
  std::shared_ptr<CountingProcessor> processor;
  RtpAudioClientOptions options;
  options.processorFactory = [&](const AP::AudioProcessorInfo& info) {
    EXPECT_EQ(info.EchoDelay, 60);
    EXPECT_EQ(info.nearEndFormat, media::AudioFormat(media::PCM32Float, kRate, 1));
    auto made = std::make_unique<CountingProcessor>(10);
    processor.reset(made.get(), [](CountingProcessor*) {});
    return made;
  };
  MakeEngine(std::move(options));
  Configure(uint32_t(AP::AudioProcEngine::WebRTC3), true);
  Network::RtpIoInfo server = ServerParams(kMono16, 20);
  server_ = std::make_unique<ServerPeer>(registry_, net_, 440, kRate);
  ASSERT_TRUE(server_->Start(server));
  ASSERT_TRUE(engine_->ResetRtp(EngineParams(kMono16, 20)).IsOk());
  ASSERT_TRUE(processor);
  ASSERT_TRUE(WaitUntil([&] { return processor->Asked().size() >= 20; })) << log_->Dump();
  engine_->Stop(false);
  const std::vector<int> asked = processor->Asked();
  for (size_t i = 0; i + 1 < asked.size(); i += 2) {
    EXPECT_EQ(asked[i], 20) << i;
    EXPECT_EQ(asked[i + 1], 10) << i;
  }
  EXPECT_EQ(processor->FarFrames(), 960);
}

// The real engines in the chain: Bypass passes the audio on, AEC3 runs on the worker.
TEST_F(RtpAudioClientTest, RealCancellersKeepTheVoiceFlowing) {
  for (AP::AudioProcEngine engine : {AP::AudioProcEngine::Bypass, AP::AudioProcEngine::WebRTC3}) {
    SCOPED_TRACE(int(engine));
    played_.Clear();
    MakeEngine();
    const AP::AudioProcessorInfo info = EchoInfo(true);
    engine_->SetAudioConfig(30, 30, uint32_t(engine), &info, uint32_t(AP::AudioProcMode::Async));
    StartServer();
    ASSERT_TRUE(engine_->ResetRtp(EngineParams()).IsOk());
    EXPECT_TRUE(WaitUntil([&] { return server_->heard.Size() > 2 * kSecond; }));
    EXPECT_TRUE(WaitUntil([&] { return HeardHz(played_.Samples(), kRate, kSecond / 2) != 0; }));
    if (engine == AP::AudioProcEngine::Bypass)
      EXPECT_TRUE(WaitUntil([&] { return HeardHz(server_->heard.Samples(), kRate, kSecond / 2) != 0; }));
    else
      EXPECT_GT(Peak(server_->heard.Samples(), 2 * kSecond), 0.0f);
    server_.reset();
    engine_.reset();
  }
}

// The desktop's calling order, from construction to the first parameters and beyond.
TEST_F(RtpAudioClientTest, DevicesOpenOnlyOnceEverythingIsKnown) {
  MakeEngine();
  engine_->SetLoopBackAudio(false);
  engine_->SetAudioLogging(false, false, L"", 24);
  engine_->SetInputMuted(false);
  engine_->SetOutputMuted(false);
  // No record queue yet.
  const AP::AudioProcessorInfo info = EchoInfo(false);
  engine_->SetAudioConfig(0, 30, 0, &info, 0);
  const media::AudioDeviceRef mic{L"Mic", media::AudioDeviceType::Capture,
                                  media::AudioDeviceDriverType::Platform};
  const media::AudioDeviceRef speaker{L"Speaker", media::AudioDeviceType::Playback,
                                      media::AudioDeviceDriverType::Platform};
  ErrInfo capture = engine_->SetCaptureDevice(mic);
  EXPECT_EQ(capture.GetText(), L"SetCaptureDevice error: audio format is not specified yet");
  ErrInfo playback = engine_->SetPlaybackDevice(speaker);
  EXPECT_EQ(playback.GetText(), L"SetPlaybackDevice error: audio format is not specified yet");
  EXPECT_TRUE(engine_->SetCaptureDevice(mic).IsOk());
  EXPECT_EQ(backend_.backend->GetStats().opens, 0);

  StartServer();
  ASSERT_TRUE(engine_->ResetRtp(EngineParams()).IsOk());
  EXPECT_EQ(backend_.backend->GetStats().opens, 0);
  engine_->SetAudioConfig(30, 30, 0, &info, 0);
  ExpectVoiceBothWays();
  // Each direction was probed and opened.
  const int opens = backend_.backend->GetStats().opens;
  EXPECT_GE(opens, 2);
  // The references stored before the parameters are the ones opened.
  EXPECT_EQ(backend_.backend->LastOpenedName(), L"Mic");
  EXPECT_TRUE(engine_->SetPlaybackDevice(speaker).IsOk());
  EXPECT_TRUE(engine_->SetCaptureDevice(mic).IsOk());
  EXPECT_EQ(backend_.backend->GetStats().opens, opens);

  // An invalid format: refused, audio stopped, the parameters kept; the same parameters again
  // restart the devices without opening them again.
  Network::RtpIoInfo invalid = EngineParams();
  invalid.RtpFormat = media::AudioFormat();
  ErrInfo refused = engine_->ResetRtp(invalid);
  EXPECT_EQ(refused.GetText(), L"Can't reset RTP: got incomplete ClientRtpParams from server");
  const size_t played = played_.Size();
  ASSERT_TRUE(engine_->ResetRtp(EngineParams()).IsOk());
  ASSERT_TRUE(WaitUntil([&] { return played_.Size() > played + kSecond / 2; }));
  EXPECT_EQ(backend_.backend->GetStats().opens, opens);
  EXPECT_EQ(log_->Count(L"RtpAudioClient Capture Stream RUN"), 2) << log_->Dump();

  // Another capture device is probed and opened at once.
  const media::AudioDeviceRef other{L"default", media::AudioDeviceType::Capture,
                                    media::AudioDeviceDriverType::Platform};
  EXPECT_TRUE(engine_->SetCaptureDevice(other).IsOk());
  EXPECT_EQ(backend_.backend->GetStats().opens, opens + 2);

  // Nothing was reported before the devices could open; then running while they ran and waiting
  // while they were stopped (the refused parameters, the other capture device's opening, the end).
  engine_.reset();  // delivers what is queued
  EXPECT_EQ(
      reports_.Capture(),
      (std::vector<Report>{{true, L""}, {false, L""}, {true, L""}, {false, L""}, {true, L""}, {false, L""}}));
  EXPECT_EQ(reports_.Playback(), (std::vector<Report>{{true, L""}, {false, L""}, {true, L""}, {false, L""}}));
}

// Without a packet length a PCM stream's blocks are 10 ms: both devices open and carry the voice.
TEST_F(RtpAudioClientTest, APcmStreamWithoutPacketLengthRunsInTenMillisecondBlocks) {
  MakeEngine();
  Configure();
  Network::RtpIoInfo engine = EngineParams(), server = ServerParams();
  engine.RtpAudioDataLength.reset();
  server.RtpAudioDataLength.reset();
  StartServer(440, &server);
  ASSERT_TRUE(engine_->ResetRtp(engine).IsOk());
  ExpectVoiceBothWays();
  for (uint32_t bytes : backend_.backend->GetStats().playedBlockBytes) ASSERT_EQ(bytes, 480u * 4);
  EXPECT_EQ(reports_.Capture(), (std::vector<Report>{{true, L""}}));
  EXPECT_EQ(reports_.Playback(), (std::vector<Report>{{true, L""}}));
}

// A scheme the client has no parts for is refused whole, with a log line: no half-running stream.
TEST_F(RtpAudioClientTest, AnUnservedSyncSchemeIsRefusedWhole) {
  MakeEngine();
  Configure();
  StartServer();
  Network::RtpIoInfo params = EngineParams();
  params.RtpIoSyncParams.Scheme = 14;
  ASSERT_TRUE(engine_->ResetRtp(params).IsOk());
  ASSERT_TRUE(backend_.backend->WaitForBlocks(100));
  EXPECT_EQ(log_->Count(L"RtpAudioClient: RTP sync scheme 14 is not supported"), 1) << log_->Dump();
  EXPECT_EQ(Peak(server_->heard.Samples(), server_->heard.Size()), 0.0f);
  EXPECT_EQ(Peak(played_.Samples(), played_.Size()), 0.0f);
  // A scheme it serves brings the voice.
  params.RtpIoSyncParams.Scheme = 2;
  ASSERT_TRUE(engine_->ResetRtp(params).IsOk());
  ExpectVoiceBothWays();
}

// Plug-in devices open through the engine (its channel list is empty: every channel of the
// format). What the server sends plays on the loop-back driver's outputs, comes back on its
// inputs a buffer later and returns to the server.
TEST_F(RtpAudioClientTest, PlugInDevicesCarryTheVoiceBothWays) {
  platform_testing::AsioLoopback driver;
  ASSERT_TRUE(driver.ok()) << platform_testing::AsioLoopbackDriverPath();
  AsioLoopbackConfig config = driver.Defaults();
  config.sampleRate = kRate;
  config.realTime = 1;
  driver.Configure(config);
  MakeEngineOnTheLoopBackDriver();
  StartServer();
  ASSERT_TRUE(engine_->ResetRtp(EngineParams()).IsOk());
  EXPECT_TRUE(WaitUntil([&] { return reports_.Capture() == std::vector<Report>{{true, L""}}; }))
      << log_->Dump();
  EXPECT_TRUE(WaitUntil([&] { return reports_.Playback() == std::vector<Report>{{true, L""}}; }));
  ExpectTheServerHearsItsOwnTone();
  EXPECT_EQ(backend_.backend->GetStats().opens, 0);
  server_.reset();
  engine_.reset();
  media::SetAsioDriverFolder("");
}

// A plug-in driver at another rate than a 16 kHz stream: the host converts both ways. The test
// steps the driver itself, a buffer switch per driver period of its clock, and paces the server by
// the same clock: it writes a 1 kHz tone into the driver's input before each switch and keeps what
// the engine wrote to the output. Once both tones arrive, 5 s of each must be whole: the right
// frequency and level, no hole longer than one packet.
TEST_F(RtpAudioClientTest, APlugInDriverAtAnotherRateCarriesTheToneBothWays) {
  constexpr uint32_t kStream = 16000;
  const media::AudioFormat stream(media::PCM16Fixed, kStream, 1);
  for (const uint32_t rate : {44100u, 48000u}) {
    SCOPED_TRACE(rate);
    platform_testing::AsioLoopback driver;
    ASSERT_TRUE(driver.ok()) << platform_testing::AsioLoopbackDriverPath();
    AsioLoopbackConfig config = driver.Defaults();
    config.sampleRate = rate;
    config.inputs = config.outputs = 1;
    config.inputTypes[0] = config.outputTypes[0] = ASIOSTFloat32LSB;
    config.loopback = 0;
    driver.Configure(config);
    MakeEngineOnTheLoopBackDriver();
    // Generous receive delays: a busy machine's late network threads are not what is judged.
    Network::RtpIoInfo serverParams = ServerParams(stream), engineParams = EngineParams(stream);
    for (Network::RtpIoInfo* p : {&serverParams, &engineParams}) {
      p->RecvTransport.RecvDelay = 100;
      p->RecvTransport.RecvDelayMax = 200;
    }
    server_ = std::make_unique<ServerPeer>(registry_, net_, 440, kStream);
    ASSERT_TRUE(server_->Start(serverParams, false));
    ASSERT_TRUE(engine_->ResetRtp(engineParams).IsOk());

    const uint32_t size = uint32_t(config.preferredSize);
    ToneWriter mic(1000, 0.5);
    const media::WaveFormat wave{media::kWaveFormatFloat, 1, rate, rate * 4, 4, 32};
    std::vector<float> played;
    // Driver frames and server blocks so far, on one clock; how late the loop ran at worst.
    uint64_t frames = 0, blocks = 0;
    std::chrono::steady_clock::duration late{};
    const auto start = std::chrono::steady_clock::now();
    auto clockAt = [&](uint64_t f) { return start + std::chrono::nanoseconds(f * 1'000'000'000 / rate); };
    auto run = [&](double seconds) {
      late = {};
      const uint64_t until = frames + uint64_t(seconds * rate);
      while (frames < until) {
        for (; blocks * rate / 100 <= frames; ++blocks) server_->Block();
        const int half = driver.NextHalf();
        if (void* in = driver.Buffer(true, 0, half)) mic.Fill(static_cast<uint8_t*>(in), size * 4, wave);
        // Before the engine opened the driver there is nothing to step: the clock runs on.
        if (driver.Step()) {
          const auto* out = static_cast<const float*>(driver.Buffer(false, 0, half));
          if (out) played.insert(played.end(), out, out + size);
        }
        late = std::max(late, std::chrono::steady_clock::now() - clockAt(frames));
        frames += size;
        std::this_thread::sleep_until(clockAt(frames));
      }
    };
    // Up to 10 s until both tones come through, half a second at a time.
    for (int i = 0; i < 20; ++i) {
      if (HeardHz(server_->heard.Samples(), kStream, kStream / 2) != 0 && HeardHz(played, rate, rate / 2) != 0)
        break;
      run(0.5);
    }
    // A window in which the machine held the loop back longer than the receive delays absorb
    // is not judged; the next one is.
    for (int i = 0; i < 6; ++i) {
      played.clear();
      server_->heard.Clear();
      run(5);
      if (late < 50ms) break;
    }
    const std::vector<float> heard = server_->heard.Samples();
    SCOPED_TRACE(testing::Message() << "the loop ran up to " << late / 1us << " us late");
    EXPECT_NEAR(HeardHz(heard, kStream, heard.size()), 1000, 1000 * 0.03) << log_->Dump();
    EXPECT_NEAR(HeardHz(played, rate, played.size()), 440, 440 * 0.03);
    EXPECT_NEAR(Peak(heard, heard.size()), 0.5f, 0.05f);
    EXPECT_NEAR(Peak(played, played.size()), 0.5f, 0.05f);
    EXPECT_GT(ToneShare(heard, heard.size()), 0.97);
    EXPECT_GT(ToneShare(played, played.size()), 0.97);
    const Hole heardHole = LongestHole(heard), playedHole = LongestHole(played);
    // One packet; at the driver's rate the converter's ringing at its edges adds up to 1 ms.
    EXPECT_LE(heardHole.length, kStream / 100) << "ending at " << heardHole.end << " of " << heard.size();
    EXPECT_LE(playedHole.length, rate / 100 + rate / 1000)
        << "ending at " << playedHole.end << " of " << played.size();
    EXPECT_EQ(reports_.Capture().back(), (Report{true, L""}));
    server_.reset();
    engine_.reset();
    media::SetAsioDriverFolder("");
    log_->Clear();
  }
}

// ALSA devices: one whose plugins convert opens at the stream's rate; one that runs only at 48 kHz
// (as a "hw:" device does) opens at 48 kHz and the engine converts, both ways. The devices are an
// ALSA configuration of the test's own: a tone file for capture, a file for what is played.
TEST_F(RtpAudioClientTest, AlsaDevicesAtAnotherRateCarryTheVoiceBothWays) {
  constexpr uint32_t kStream = 16000, kDevice = 48000;
  struct Case {
    const char* name;
    const char* plugin;  // the plug's options: none converts, a missing converter cannot
    bool engineConverts;
  } cases[] = {{"converting", "", false}, {"fixed", "rate_converter \"orv-none\"", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempFolder folder;
    const std::string tone = folder.path() + "/tone.raw", played = folder.path() + "/played.raw";
    {
      // 20 s of a 1 kHz tone at the device's rate, float mono, as the capture device's input.
      std::ofstream out(tone, std::ios::binary);
      for (uint32_t i = 0; i < 20 * kDevice; ++i) {
        const float v = float(0.5 * std::sin(2 * M_PI * 1000 * i / kDevice));
        out.write(reinterpret_cast<const char*>(&v), sizeof v);
      }
    }
    const std::string conf = folder.path() + "/asound.conf";
    {
      std::ofstream out(conf);
      out << "pcm.orvnull { type null }\n"
          << "pcm.orvin { type file; slave.pcm \"orvnull\"; file \"/dev/null\"; infile \"" << tone
          << "\"; format \"raw\" }\n"
          << "pcm.orvout { type file; slave.pcm \"orvnull\"; file \"" << played << "\"; format \"raw\" }\n"
          << "pcm.!default { type asym; capture.pcm { type plug; " << c.plugin << " slave { pcm \"orvin\"; rate "
          << kDevice << " } } playback.pcm { type plug; " << c.plugin << " slave { pcm \"orvout\"; rate " << kDevice
          << " } } }\n";
    }
    ::setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
    media::SetWaveBackend(nullptr);
    played_.Clear();
    const media::AudioFormat stream(media::PCM16Fixed, kStream, 1);
    MakeEngine();
    Configure();
    server_ = std::make_unique<ServerPeer>(registry_, net_, 440, kStream);
    ASSERT_TRUE(server_->Start(ServerParams(stream)));
    ASSERT_TRUE(engine_->ResetRtp(EngineParams(stream)).IsOk());
    EXPECT_TRUE(WaitUntil([&] { return HeardHz(server_->heard.Samples(), kStream, kStream / 2) != 0; }))
        << log_->Dump();
    const size_t heard = server_->heard.Size();
    ASSERT_TRUE(WaitUntil([&] { return server_->heard.Size() > heard + 2 * kStream; }));
    // The engine goes first: what it played last is still the server's tone.
    engine_.reset();
    const std::vector<float> heardSamples = server_->heard.Samples();
    server_.reset();
    ::unsetenv("ALSA_CONFIG_PATH");
    media::SetWaveBackend(backend_.backend);

    EXPECT_NEAR(HeardHz(heardSamples, kStream, kStream / 2), 1000, 1000 * 0.03);
    std::ifstream in(played, std::ios::binary);
    std::vector<float> samples;
    for (float v; in.read(reinterpret_cast<char*>(&v), sizeof v);) samples.push_back(v);
    EXPECT_GT(samples.size(), size_t{kDevice});
    EXPECT_NEAR(HeardHz(samples, kDevice, kDevice / 2), 440, 440 * 0.03);
    // About the server's level; a gap on a busy machine rings a little in the resampler.
    EXPECT_GT(Peak(samples, kDevice / 2), 0.45f);
    EXPECT_LT(Peak(samples, kDevice / 2), 0.75f);
    EXPECT_EQ(log_->Count(L"device runs at 48000 Hz, the stream at 16000 Hz: resampling"), c.engineConverts ? 2 : 0)
        << log_->Dump();
    log_->Clear();
  }
}

// A failing device is reported once per distinct text.
TEST_F(RtpAudioClientTest, AFailingDeviceIsReportedOncePerText) {
  backend_.backend->RefuseOpen(FakeWaveBackend::kRefused);
  MakeEngine();
  Configure();
  ASSERT_TRUE(engine_->ResetRtp(EngineParams()).IsOk());
  Network::RtpIoInfo again = EngineParams();
  again.Name = L"again";
  ASSERT_TRUE(engine_->ResetRtp(again).IsOk());
  ASSERT_TRUE(WaitUntil([&] { return !reports_.Capture().empty(); }));
  engine_.reset();  // delivers what is queued
  ASSERT_EQ(reports_.Capture().size(), 1u);
  EXPECT_EQ(reports_.Capture()[0],
            (Report{false,
                    L"InitCapture error: capture device does not support any of the requested formats. "
                    L"Try using custom format in the config file."}));
  ASSERT_EQ(reports_.Playback().size(), 1u);
  EXPECT_FALSE(reports_.Playback()[0].first);
}

TEST_F(RtpAudioClientTest, GainsInDecibelsAreStoredLinear) {
  MakeEngine();
  Configure();
  const media::AudioFormat stereo(media::PCM16Fixed, kRate, 2);
  engine_->SetCaptureChannelGains({-6, -6}, false);
  EXPECT_TRUE(engine_->GetCaptureGains().empty());  // no channels before the first parameters
  ASSERT_TRUE(engine_->ResetRtp(EngineParams(stereo)).IsOk());
  EXPECT_EQ(engine_->GetCaptureGains(), (std::vector<float>{1, 1}));
  engine_->SetCaptureChannelGains({-6, -6}, false);
  engine_->SetPlaybackChannelGains({0.25f}, true);
  ASSERT_EQ(engine_->GetCaptureGains().size(), 2u);
  for (float g : engine_->GetCaptureGains()) EXPECT_NEAR(g, 0.501f, 0.001f);
  EXPECT_EQ(engine_->GetPlaybackGains(), (std::vector<float>{0.25f, 1}));
  // New parameters keep the gains.
  ASSERT_TRUE(engine_->ResetRtp(EngineParams(kMono16)).IsOk());
  EXPECT_EQ(engine_->GetPlaybackGains(), (std::vector<float>{0.25f, 1}));
}

// The capture gain reaches the server: half the amplitude at -6 dB.
TEST_F(RtpAudioClientTest, TheCaptureGainScalesWhatIsSent) {
  MakeEngine();
  Configure();
  StartServer();
  ASSERT_TRUE(engine_->ResetRtp(EngineParams()).IsOk());
  engine_->SetCaptureChannelGains({-6}, false);
  engine_->SetPlaybackChannelGains({0.5f}, true);
  ExpectVoiceBothWays();
  EXPECT_NEAR(Peak(server_->heard.Samples(), kSecond / 4), 0.25f, 0.03f);
  EXPECT_NEAR(Peak(played_.Samples(), kSecond / 4), 0.25f, 0.03f);
}

TEST_F(RtpAudioClientTest, TimingStatisticsAreWrittenOnceAMinute) {
  RtpAudioClientOptions options;
  options.clock = &clock_;
  MakeEngine(std::move(options));
  // A direction's first block starts its minute; the second comes after that start, so the clock
  // moves on only once both directions have had two blocks (a busy machine may start one late).
  // Held by the callbacks too: the engine outlives the test's body.
  auto captureBlocks = std::make_shared<std::atomic<int>>(0), playbackBlocks = std::make_shared<std::atomic<int>>(0);
  engine_->SetCaptureLevelCallback([captureBlocks](float) { captureBlocks->fetch_add(1); });
  engine_->SetPlaybackLevelCallback([playbackBlocks](float) { playbackBlocks->fetch_add(1); });
  Configure();
  ASSERT_TRUE(engine_->ResetRtp(EngineParams()).IsOk());
  ASSERT_TRUE(WaitUntil([&] { return captureBlocks->load() >= 2 && playbackBlocks->load() >= 2; }));
  EXPECT_EQ(log_->Count(L"STATISTICS: RtpAudioClient: Capture DO"), 0);
  clock_.Advance(61s);
  ASSERT_TRUE(WaitUntil([&] {
    return log_->Count(L"STATISTICS: RtpAudioClient: Capture DO") == 1 &&
           log_->Count(L"STATISTICS: RtpAudioClient: Playback DO") == 1;
  })) << log_->Dump();
  for (const auto& line : log_->Matching(L"STATISTICS: RtpAudioClient: Capture DO")) {
    EXPECT_EQ(line.level, -1);
    EXPECT_NE(line.text.find(L"STATISTICS: RtpAudioClient: Capture WAIT"), std::wstring::npos);
  }
  // Nothing went wrong on the transceiver: no error statistics.
  engine_->LogIoErrorStatistics();
  EXPECT_EQ(log_->Count(L"RtpIoErrors"), 0);
}

// Levels per block in both directions, and both directions recorded as WAVE files.
TEST_F(RtpAudioClientTest, LevelsAndRecordingsOfBothDirections) {
  testing_support::TempFolder folder;
  std::atomic<int> captureLevels{0}, playbackLevels{0};
  std::atomic<float> lastPlayback{0};
  MakeEngine();
  engine_->SetCaptureLevelCallback([&](float) { captureLevels.fetch_add(1); });
  engine_->SetPlaybackLevelCallback([&](float level) {
    playbackLevels.fetch_add(1);
    lastPlayback.store(level);
  });
  engine_->SetAudioLogging(true, true, folder.wpath(), uint32_t(media::PCM16Fixed));
  Configure();
  StartServer();
  ASSERT_TRUE(engine_->ResetRtp(EngineParams()).IsOk());
  ExpectVoiceBothWays();
  // Over a second of blocks each way (the wait above counts the server's pulls, not the engine's blocks).
  EXPECT_TRUE(WaitUntil([&] { return captureLevels.load() > 100 && playbackLevels.load() > 100; }))
      << captureLevels.load() << " capture and " << playbackLevels.load() << " playback levels";
  // The played tone's level; a busy machine may leave a single block silent (an empty jitter
  // buffer), so the level is awaited rather than read once.
  EXPECT_TRUE(WaitUntil([&] { return std::abs(lastPlayback.load() - 0.5f) <= 0.05f; })) << lastPlayback.load();
  engine_->Stop(true);

  for (const auto& [sub, hz] : {std::pair<const char*, double>{"Capture", 1000}, {"Playback", 440}}) {
    SCOPED_TRACE(sub);
    const rtp_client_testing::WaveFiles recorded =
        rtp_client_testing::ReadWaveFiles(std::filesystem::path(folder.path()) / sub);
    EXPECT_GE(recorded.files, 1);
    EXPECT_TRUE(recorded.whole);
    EXPECT_EQ(recorded.rate, kRate);
    EXPECT_GT(recorded.samples.size(), kSecond);
    EXPECT_NEAR(HeardHz(recorded.samples, kRate, kSecond / 2), hz, hz * 0.03);
  }
}

// A recorder that cannot start (a planar format has no WAVE form) is dropped; the voice goes on.
TEST_F(RtpAudioClientTest, ARecorderThatFailsLeavesTheVoiceAlone) {
  testing_support::TempFolder folder;
  MakeEngine();
  engine_->SetAudioLogging(true, true, folder.wpath(), uint32_t(media::PCM16FixedP));
  Configure();
  StartServer();
  ASSERT_TRUE(engine_->ResetRtp(EngineParams()).IsOk());
  ExpectVoiceBothWays();
  engine_->Stop(true);
  EXPECT_EQ(rtp_client_testing::ReadWaveFiles(folder.path()).files, 0);
  EXPECT_EQ(log_->Count(L"Cannot init: not possible PCM format for RIFF/WAVE"), 2) << log_->Dump();
}

// The recording follows the devices: with none usable at the first parameters nothing records;
// the devices chosen while the link stands are recorded, capture and playback.
TEST_F(RtpAudioClientTest, TheRecordingFollowsDevicesChosenWhileTheLinkStands) {
  testing_support::TempFolder folder;
  backend_.backend->RefuseOpen(FakeWaveBackend::kRefused);
  MakeEngine();
  std::atomic<float> played{0};
  std::atomic<int> captureBlocks{0}, playbackBlocks{0};
  engine_->SetCaptureLevelCallback([&](float) { captureBlocks.fetch_add(1); });
  engine_->SetPlaybackLevelCallback([&](float level) {
    played.store(level);
    playbackBlocks.fetch_add(1);
  });
  engine_->SetAudioLogging(true, true, folder.wpath(), uint32_t(media::PCM16Fixed));
  Configure();
  StartServer();
  ASSERT_TRUE(engine_->ResetRtp(EngineParams()).IsOk());
  ASSERT_TRUE(WaitUntil([&] { return !reports_.Capture().empty() && !reports_.Playback().empty(); }));

  ASSERT_TRUE(engine_->SetCaptureDevice({L"Sinus", media::AudioDeviceType::Capture,
                                         media::AudioDeviceDriverType::Emulation})
                  .IsOk());
  ASSERT_TRUE(engine_->SetPlaybackDevice({L"Null", media::AudioDeviceType::Playback,
                                          media::AudioDeviceDriverType::Emulation})
                  .IsOk());
  ASSERT_TRUE(WaitUntil([&] { return std::abs(played.load() - 0.5f) < 0.05f; })) << log_->Dump();
  // Over a second of the new devices' own blocks (10 ms each), each recorded: what the server heard
  // meanwhile is no measure, as a busy machine's devices may lag the network's pace.
  ASSERT_TRUE(WaitUntil([&] { return captureBlocks.load() > 120 && playbackBlocks.load() > 120; }))
      << captureBlocks.load() << " capture and " << playbackBlocks.load() << " playback blocks";
  engine_->Stop(true);

  for (const auto& [sub, hz] : {std::pair<const char*, double>{"Capture", 1000}, {"Playback", 440}}) {
    SCOPED_TRACE(sub);
    const rtp_client_testing::WaveFiles recorded =
        rtp_client_testing::ReadWaveFiles(std::filesystem::path(folder.path()) / sub);
    EXPECT_GE(recorded.files, 1);
    EXPECT_GT(recorded.samples.size(), kSecond);
    EXPECT_NEAR(HeardHz(recorded.samples, kRate, kSecond / 2), hz, hz * 0.03);
  }
}

// Loop-back: the emulated playback device's clock drives the loop, and what the server sends
// comes back unchanged; the capture device goes.
TEST_F(RtpAudioClientTest, LoopBackReturnsWhatIsReceived) {
  testing_support::FakeClock clock;
  media::AudioSystemReference audioSystem;
  media::GetAudioSystem()->SetClock(&clock);
  std::atomic<bool> pumping{true};
  // The fake clock keeps pace with the server's real one.
  std::thread pump([&] {
    auto next = std::chrono::steady_clock::now();
    while (pumping.load()) {
      next += 5ms;
      std::this_thread::sleep_until(next);
      clock.Advance(5ms);
    }
  });
  std::atomic<int> levels{0};
  MakeEngine();
  engine_->SetPlaybackLevelCallback([&](float) { levels.fetch_add(1); });
  engine_->SetCaptureChannelGains({0.1f}, true);
  engine_->SetLoopBackAudio(true);
  Configure();
  StartServer();
  ASSERT_TRUE(engine_->ResetRtp(EngineParams()).IsOk());
  // No gains (the tone comes back at its level), no meters, no device of ours played.
  ExpectTheServerHearsItsOwnTone();
  EXPECT_EQ(levels.load(), 0);
  EXPECT_EQ(played_.Size(), 0u);
  EXPECT_EQ(backend_.backend->GetStats().opens, 0);
  server_.reset();
  engine_.reset();
  EXPECT_EQ(reports_.Capture(),
            (std::vector<Report>{{false, L"CheckStartCapture error: capture device object not created"}}));
  pumping.store(false);
  pump.join();
  media::GetAudioSystem()->SetClock(nullptr);
}

// Reconfiguration from a control thread of its own while the audio runs: nothing is used after it
// went, nothing waits on a block.
TEST_F(RtpAudioClientTest, ReconfigurationWhileTheAudioRuns) {
  MakeEngine();
  Configure();
  StartServer();
  ASSERT_TRUE(engine_->ResetRtp(EngineParams()).IsOk());
  ASSERT_TRUE(backend_.backend->WaitForBlocks(10));
  testing_support::TempFolder folder;
  engine_->DetachControlThread();
  std::thread control([this, &folder] {
    const media::AudioDeviceRef mics[] = {
        {L"Mic", media::AudioDeviceType::Capture, media::AudioDeviceDriverType::Platform},
        {L"default", media::AudioDeviceType::Capture, media::AudioDeviceDriverType::Platform}};
    const media::AudioDeviceRef speakers[] = {
        {L"Speaker", media::AudioDeviceType::Playback, media::AudioDeviceDriverType::Platform},
        {L"default", media::AudioDeviceType::Playback, media::AudioDeviceDriverType::Platform}};
    for (int i = 0; i < 24; ++i) {
      Network::RtpIoInfo params = EngineParams(kMono16, i % 3 == 0 ? 20 : 10);
      ErrInfo reset = engine_->ResetRtp(params);
      const AP::AudioProcessorInfo info = EchoInfo(i % 2 == 0);
      engine_->SetAudioConfig(20 + 10 * (i % 3), 30 + 10 * (i % 2), uint32_t(i % 3), &info, uint32_t(i % 2));
      ErrInfo capture = engine_->SetCaptureDevice(mics[i % 2]);
      ErrInfo playback = engine_->SetPlaybackDevice(speakers[(i / 2) % 2]);
      engine_->SetCaptureChannelGains({float(-i)}, false);
      engine_->SetInputMuted(i % 5 == 0);
      engine_->SetOutputMuted(i % 7 == 0);
      engine_->SetAudioLogging(i % 4 < 2, i % 4 != 1, folder.wpath(), uint32_t(media::PCM16Fixed));
      engine_->SetLoopBackAudio(i % 6 == 5);
      std::this_thread::sleep_for(5ms);  // lets some blocks run in between
    }
    engine_->SetInputMuted(false);
    engine_->SetOutputMuted(false);
    engine_->SetLoopBackAudio(false);
    engine_->Stop(false);
    engine_->DetachControlThread();
  });
  control.join();
  // The voice heard before the engine stopped would meet the waits below at once.
  server_->heard.Clear();
  played_.Clear();
  ASSERT_TRUE(engine_->ResetRtp(EngineParams()).IsOk());
  ExpectVoiceBothWays();
}

// A device family as the engine opens it: the references chosen, what the server hears of the
// capture (0: silence), and what the family needs set up.
struct DeviceFamily {
  const char* name;
  media::AudioDeviceRef capture, playback;
  double heardHz;
};

class RtpAudioClientFamilyTest : public RtpAudioClientTest,
                                 public ::testing::WithParamInterface<DeviceFamily> {
 protected:
  void SetUp() override {
    const std::string family = GetParam().name;
    const std::string unavailable = testing_support::PrepareDeviceFamily(family, asio_, kRate);
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    ASSERT_FALSE(HasFailure());
    secondPort_ = Network::net_testing::FreeUdpLoopbackAddr();
    MakeEngine();
    engine_->SetPlaybackLevelCallback([this](float level) { playedLevel_.store(level); });
    Configure();
    ErrInfo capture = engine_->SetCaptureDevice(GetParam().capture);
    ErrInfo playback = engine_->SetPlaybackDevice(GetParam().playback);
    capture.SetChecked();
    playback.SetChecked();
  }
  void TearDown() override {
    server_.reset();
    engine_.reset();
    testing_support::ReleaseDeviceFamilies();
  }

  // The server of the given port sends its 440 Hz tone (amplitude 0.5) and listens.
  void StartServerOn(const Network::SockAddr& port) {
    Network::RtpIoInfo params = ServerParams();
    params.RecvTransport.IpAddress1 = port;
    StartServer(440, &params);
  }
  Network::RtpIoInfo ParamsFor(const Network::SockAddr& port) {
    Network::RtpIoInfo params = EngineParams();
    params.SendTransport.IpAddress1 = port;
    return params;
  }
  // The owner hears both directions' last state.
  bool LastReportsAre(const Report& state) {
    return WaitUntil([&] {
      const auto capture = reports_.Capture(), playback = reports_.Playback();
      return !capture.empty() && capture.back() == state && !playback.empty() && playback.back() == state;
    });
  }
  // The link dropped: the desktop stops the engine, which then reads as waiting.
  void LinkDrops() {
    engine_->Stop(false);
    server_.reset();
    EXPECT_TRUE(LastReportsAre({false, L""}));
  }
  // The engine runs again: its RTP reaches the server with the family's capture in it, what it
  // plays is the server's tone, and both directions read as running.
  void ExpectVoiceAgain(const char* after) {
    SCOPED_TRACE(after);
    EXPECT_TRUE(LastReportsAre({true, L""})) << log_->Dump();
    playedLevel_.store(0);
    server_->heard.Clear();
    EXPECT_TRUE(WaitUntil([&] { return server_->rtpArrived.load(); })) << log_->Dump();
    EXPECT_TRUE(WaitUntil([&] { return std::abs(playedLevel_.load() - 0.5f) < 0.05f; }))
        << playedLevel_.load() << "\n"
        << log_->Dump();
    const double hz = GetParam().heardHz;
    if (hz == 0) return;
    EXPECT_TRUE(WaitUntil([&] {
      return server_->heard.Size() > kSecond &&
             std::abs(HeardHz(server_->heard.Samples(), kRate, kSecond / 2) - hz) < hz * 0.03;
    })) << HeardHz(server_->heard.Samples(), kRate, kSecond / 2);
  }

  media::AudioSystemReference audioSystem_;
  platform_testing::AsioLoopback asio_;
  Network::SockAddr secondPort_;
  std::atomic<float> playedLevel_{0};
};

// The server restarts, a reserve server takes over and hands back, the echo canceller is switched
// on and off: after each the same devices run again.
TEST_P(RtpAudioClientFamilyTest, VoiceComesBackAfterEveryRestart) {
  StartServer();
  ASSERT_TRUE(engine_->ResetRtp(EngineParams()).IsOk());
  ExpectVoiceAgain("first parameters");

  // The link drops (the desktop stops the engine) and the same server logs in again: the same
  // parameters restart the stopped devices.
  LinkDrops();
  StartServer();
  ASSERT_TRUE(engine_->ResetRtp(EngineParams()).IsOk());
  ExpectVoiceAgain("the same server again");

  // A processor setting changes while the voice runs, then changes back.
  const AP::AudioProcessorInfo echo = EchoInfo(true), plain = EchoInfo(false);
  engine_->SetAudioConfig(30, 30, uint32_t(AP::AudioProcEngine::Bypass), &echo,
                          uint32_t(AP::AudioProcMode::Sync));
  ExpectVoiceAgain("the canceller switched on");
  engine_->SetAudioConfig(30, 30, uint32_t(AP::AudioProcEngine::Bypass), &plain,
                          uint32_t(AP::AudioProcMode::Sync));
  ExpectVoiceAgain("the canceller switched off");

  // Failover to the reserve (other parameters: its own port) and back.
  LinkDrops();
  StartServerOn(secondPort_);
  ASSERT_TRUE(engine_->ResetRtp(ParamsFor(secondPort_)).IsOk());
  ExpectVoiceAgain("the reserve server");
  LinkDrops();
  StartServer();
  ASSERT_TRUE(engine_->ResetRtp(EngineParams()).IsOk());
  ExpectVoiceAgain("back to the main server");

  EXPECT_EQ(log_->Count(L"Cannot start"), 0) << log_->Dump();
}

const media::AudioDeviceRef Ref(const wchar_t* name, media::AudioDeviceType type,
                                media::AudioDeviceDriverType driver) {
  return {name, type, driver};
}
constexpr auto kCap = media::AudioDeviceType::Capture;
constexpr auto kPlay = media::AudioDeviceType::Playback;
using Driver = media::AudioDeviceDriverType;

INSTANTIATE_TEST_SUITE_P(Families, RtpAudioClientFamilyTest,
                         ::testing::Values(DeviceFamily{"Emulation", Ref(L"Sinus", kCap, Driver::Emulation),
                                                        Ref(L"Null", kPlay, Driver::Emulation), 1000},
                                           DeviceFamily{"AlsaFake", Ref(L"Mic", kCap, Driver::Platform),
                                                        Ref(L"Speaker", kPlay, Driver::Platform), 1000},
                                           DeviceFamily{"AlsaNull", Ref(L"null", kCap, Driver::Platform),
                                                        Ref(L"null", kPlay, Driver::Platform), 0},
                                           DeviceFamily{"Router", Ref(L"Loop:mono(01)", kCap, Driver::Router),
                                                        Ref(L"Loop:mono(01)", kPlay, Driver::Router), 440}),
                         [](const ::testing::TestParamInfo<DeviceFamily>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace Media
