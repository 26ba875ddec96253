#include <benchmark/benchmark.h>
#include <opus/opus.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "core/metrics_registry.h"
#include "media/audio_buffer.h"
#include "media/opus_parameters.h"
#include "net/net_manager.h"
#include "net_testing/udp_peer.h"
#include "rtp/rtp_audio_sender.h"

// CPU of the senders per second of audio (one iteration = 1 s), each against its bare baseline:
// PCM 48 kHz stereo 16-bit pushed in 10 ms blocks to two loopback peers against a raw sendto loop
// of the same datagrams (goal: at most 1.5x); Opus in 20 ms frames against bare opus_encode_float
// on the same audio (goal: at most 1.1x). The peers are drained on threads of their own, whose CPU
// is not counted.
namespace {

constexpr uint32_t kRate = 48000;
constexpr uint32_t kChannels = 2;

// A loopback peer read empty on its own thread, so that sends never meet a full buffer.
class DrainedPeer {
 public:
  DrainedPeer() : thread_([this] { Run(); }) {}
  ~DrainedPeer() {
    stop_.store(true);
    thread_.join();
  }
  Network::SockAddr Addr() const { return peer_.Addr(); }

 private:
  void Run() {
    std::vector<char> buffer(65536);
    while (!stop_.load()) {
      pollfd p{peer_.Fd(), POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      while (recv(peer_.Fd(), buffer.data(), buffer.size(), MSG_DONTWAIT) > 0) {
      }
    }
  }
  Network::net_testing::RawUdpPeer peer_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::vector<float> Sine(int64_t frames) {
  std::vector<float> s;
  for (int64_t i = 0; i < frames; ++i)
    for (uint32_t c = 0; c < kChannels; ++c) s.push_back(static_cast<float>(0.3 * std::sin(2 * M_PI * 440 * i / kRate)));
  return s;
}

void BM_PcmSenderSecond(benchmark::State& state) {
  DrainedPeer a, b;
  metrics::Registry registry;
  auto net = Network::CreateNetManager(L"bench", true, 0, false);
  const media::AudioFormat format(media::PCM16Fixed, kRate, kChannels);
  auto sender = Network::CreateRtpAudioSender(registry, {}, format, L"bench", net);
  Network::RtpAudioSenderParams params;
  params.RtpFormat = format;
  params.IpAddress1 = a.Addr();
  params.IpAddress2 = b.Addr();
  params.RtpAudioDataLength = 10;
  if (!sender->Init(params).IsOk()) {
    state.SkipWithError("Init failed");
    return;
  }
  auto block = media::AudioBuffer::CreateWithFrames(format, 480);
  const std::vector<float> sine = Sine(480);
  block->WriteFloat(sine.data(), 480, kChannels, false);
  for (auto _ : state)
    for (int i = 0; i < 100; ++i) sender->Push(*block);
}
BENCHMARK(BM_PcmSenderSecond)->Unit(benchmark::kMicrosecond);

// The same datagrams (1432 bytes, 355 frames each, 48000 / 355 a second) sent with sendto.
void BM_PcmRawSendtoSecond(benchmark::State& state) {
  DrainedPeer a, b;
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  std::vector<uint8_t> datagram(1432, 0x55);
  const Network::SockAddr to[2] = {a.Addr(), b.Addr()};
  uint64_t frames = 0;
  for (auto _ : state) {
    frames += kRate;
    for (; frames >= 355; frames -= 355) {
      ++datagram[2];
      for (const auto& addr : to)
        benchmark::DoNotOptimize(sendto(fd, datagram.data(), datagram.size(), 0, addr.Get(), addr.Length()));
    }
  }
  close(fd);
}
BENCHMARK(BM_PcmRawSendtoSecond)->Unit(benchmark::kMicrosecond);

std::shared_ptr<media::OpusAudioCodecParameters> OpusParams() {
  auto params = std::make_shared<media::OpusAudioCodecParameters>();
  params->FrameSize = media::OpusFrame20;
  params->Application = media::OpusAppAudio;
  params->Bitrate = 64000;
  return params;
}

void BM_OpusSenderSecond(benchmark::State& state) {
  DrainedPeer a;
  metrics::Registry registry;
  auto net = Network::CreateNetManager(L"bench", true, 0, false);
  const media::AudioFormat format(media::OPUS, kRate, kChannels, OpusParams());
  auto sender = Network::CreateRtpAudioSender(registry, {}, format, L"bench", net);
  Network::RtpAudioSenderParams params;
  params.RtpFormat = format;
  params.IpAddress1 = a.Addr();
  if (!sender->Init(params).IsOk()) {
    state.SkipWithError("Init failed");
    return;
  }
  auto block = media::AudioBuffer::CreateWithFrames(media::AudioFormat(media::PCM32Float, kRate, kChannels), 960);
  const std::vector<float> sine = Sine(960);
  block->WriteFloat(sine.data(), 960, kChannels, false);
  for (auto _ : state)
    for (int i = 0; i < 50; ++i) sender->Push(*block);
}
BENCHMARK(BM_OpusSenderSecond)->Unit(benchmark::kMicrosecond);

void BM_OpusBareSecond(benchmark::State& state) {
  int error = 0;
  OpusEncoder* enc = opus_encoder_create(kRate, kChannels, OPUS_APPLICATION_AUDIO, &error);
  opus_encoder_ctl(enc, OPUS_SET_COMPLEXITY(9));
  opus_encoder_ctl(enc, OPUS_SET_BITRATE(64000));
  opus_encoder_ctl(enc, OPUS_SET_VBR(1));
  opus_encoder_ctl(enc, OPUS_SET_VBR_CONSTRAINT(0));
  const std::vector<float> sine = Sine(960);
  unsigned char packet[1460];
  for (auto _ : state)
    for (int i = 0; i < 50; ++i) benchmark::DoNotOptimize(opus_encode_float(enc, sine.data(), 960, packet, 1460));
  opus_encoder_destroy(enc);
}
BENCHMARK(BM_OpusBareSecond)->Unit(benchmark::kMicrosecond);

}  // namespace
