#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "base_testing/fake_clock.h"
#include "core/metrics_registry.h"
#include "media/library_init.h"
#include "rtp/bypass_stretch_buffer.h"
#include "rtp/float_ring_buffer.h"
#include "rtp/rtp_audio_depacketizer_pcm.h"
#include "rtp/rtp_header.h"
#include "rtp/rtp_in_queue.h"
#include "rtp/rtp_io_info.h"
#include "rtp/rtp_stretch_receiver.h"
#include "net/net_manager.h"
#include "net_testing/udp_peer.h"

// The receive chain for one 10 ms packet of 48 kHz stereo 16-bit PCM: reorder queue, PCM
// depacketizer and bypass push (converted to float), and the playback side's 10 ms pull; the
// counter "ppm_of_10ms" is the share of one packet interval, in parts per million (goal: packet
// path under 0.02 %, that is 200 ppm). Then the ring's write + read + drop of one 10 ms stereo block
// against memcpy of the same bytes (goal: at most 3x).
namespace {

constexpr uint32_t kFrames = 480;
constexpr uint32_t kChannels = 2;

void SetPpmCounter(benchmark::State& state) {
  // seconds / (1e-8 x iterations) = time per packet / 10 ms x 1e6.
  state.counters["ppm_of_10ms"] =
      benchmark::Counter(1e-8, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

Media::BypassStretchBufferParams BufferParams() { return {L"bench", 48000, kChannels, 20, 60}; }

void BM_PcmPacketPath(benchmark::State& state) {
  media::impl::LibraryInitTerm library;
  metrics::Registry registry;
  Media::BypassStretchBuffer buffer(registry, {}, BufferParams());
  Network::RtpTransportContext context;
  context.RtpFormat = media::AudioFormat(media::PCM16Fixed, 48000, kChannels);
  context.ProtocolVersion = Network::RtpProtocolMultiPcm;

  std::unique_ptr<Network::Packet> spare = Network::Packet::Create(Network::kRtpHeaderSize + kFrames * kChannels * 2);
  spare->Resize(Network::kRtpHeaderSize + kFrames * kChannels * 2);
  Network::InitRtpHeader(spare->Data(), 2);
  Network::SetRtpPayloadType(spare->Data(), 80);
  for (size_t i = Network::kRtpHeaderSize; i < spare->Size(); ++i) spare->Data()[i] = static_cast<uint8_t>(i * 7);

  RtpInQueue queue(L"bench");
  queue.Init({2, 200});
  queue.SetDeliverCallback([&](std::unique_ptr<Network::Packet> p) {
    Network::RtpAudioDepacketizerPcm view(p, context);
    buffer.PushBuffer(*view.GetBuffer());
    spare = std::move(p);  // reused: the benchmark measures the path, not the allocator
  });
  uint16_t seq = 0;
  for (auto _ : state) {
    Network::SetRtpSequence(spare->Data(), seq++);
    queue.Push(std::move(spare));
  }
  SetPpmCounter(state);
}

// The same packet through the receiver's own arrival path, as its socket hands it over: the
// sender's host and the header are checked, the packet is queued, depacketized and pushed into a
// bypass buffer, with the receiver's metrics. The datagram is made afresh each time, as the socket
// does. Beside it the cost of a packet of another stream, which the receiver refuses.
void BM_ReceiverPath(benchmark::State& state) {
  media::impl::LibraryInitTerm library;
  metrics::Registry registry;
  auto net = Network::CreateNetManager(L"bench", true, 0, false);
  // Time stands still: the stream never falls silent, so another SSRC never takes over.
  testing_support::FakeClock clock;
  auto receiver = Network::RtpStretchReceiver::Create(registry, {}, Network::ComponentInfo{L"bench"}, net, clock);
  Network::RtpStretchReceiverParams params;
  params.RtpFormat = media::AudioFormat(media::PCM16Fixed, 48000, kChannels);
  params.ProtocolVersion = Network::RtpProtocolMultiPcm;
  params.RtpAudioDataLength = 10;
  params.IpAddress1 = Network::net_testing::FreeUdpLoopbackAddr();
  params.StretchBufferType = static_cast<uint32_t>(Network::StretchBufferType::Bypass);
  params.QueueSize = 2;
  params.RecvDelay = 20;
  params.RecvDelayMax = 60;
  const Network::SockAddr server(L"127.0.0.1", 6800);
  receiver->SetAcceptedHosts({server});
  if (!receiver->Init(params).IsOk()) {
    state.SkipWithError("receiver init failed");
    return;
  }
  const size_t size = Network::kRtpHeaderSize + kFrames * kChannels * 2;
  std::vector<uint8_t> datagram(size);
  Network::InitRtpHeader(datagram.data(), 2);
  Network::SetRtpPayloadType(datagram.data(), 80);
  Network::SetRtpSsrc(datagram.data(), 6799);
  for (size_t i = Network::kRtpHeaderSize; i < size; ++i) datagram[i] = static_cast<uint8_t>(i * 7);
  // foreign: after one packet of the stream, packets of another SSRC, which are refused.
  const bool foreign = state.range(0) != 0;
  uint16_t seq = 0;
  auto deliver = [&] {
    Network::SetRtpSequence(datagram.data(), seq);
    Network::SetRtpTimestamp(datagram.data(), uint32_t{seq} * kFrames);
    ++seq;
    std::unique_ptr<Network::Packet> packet = Network::Packet::Create(size);
    packet->Resize(size);
    std::memcpy(packet->Data(), datagram.data(), size);
    receiver->OnDataReceived(nullptr, std::move(packet), server);
  };
  if (foreign) {
    deliver();
    Network::SetRtpSsrc(datagram.data(), 0xF00D);
  }
  for (auto _ : state) deliver();
  SetPpmCounter(state);
  receiver->Deinit();
}

void BM_Pull10ms(benchmark::State& state) {
  media::impl::LibraryInitTerm library;
  metrics::Registry registry;
  Media::BypassStretchBuffer buffer(registry, {}, BufferParams());
  auto out = media::AudioBuffer::CreateWithFrames(media::AudioFormat(media::PCM32Float, 48000, kChannels), kFrames);
  auto block = media::AudioBuffer::CreateWithFrames(media::AudioFormat(media::PCM32Float, 48000, kChannels), kFrames);
  buffer.PushBuffer(*block);
  for (auto _ : state) {
    state.PauseTiming();
    buffer.PushBuffer(*block);
    state.ResumeTiming();
    benchmark::DoNotOptimize(buffer.PullBuffer(*out));
  }
  SetPpmCounter(state);
}

void BM_RingWriteReadDrop(benchmark::State& state) {
  std::vector<float> in(kFrames * kChannels, 0.25f), out(in.size());
  FloatRingBuffer ring;
  ring.Reserve(3 * in.size() + 7);  // not a multiple of the block: the runs wrap at varying places
  for (auto _ : state) {
    ring.Write(in.data(), in.size());
    ring.Read(out.data(), 0, out.size());
    ring.DropFront(out.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size() * sizeof(float)));
}

void BM_Memcpy(benchmark::State& state) {
  std::vector<float> in(kFrames * kChannels, 0.25f), out(in.size());
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size() * sizeof(float));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size() * sizeof(float)));
}

BENCHMARK(BM_PcmPacketPath)->Name("RtpReceive/queue+depacketize+bypass push 10ms s16 stereo");
BENCHMARK(BM_ReceiverPath)->Arg(0)->Name("RtpReceive/receiver arrival path 10ms s16 stereo");
BENCHMARK(BM_ReceiverPath)->Arg(1)->Name("RtpReceive/receiver arrival path, another SSRC refused");
BENCHMARK(BM_Pull10ms)->Name("RtpReceive/bypass pull 10ms f32 stereo");
BENCHMARK(BM_RingWriteReadDrop)->Name("FloatRingBuffer/write+read+drop 10ms stereo");
BENCHMARK(BM_Memcpy)->Name("memcpy/10ms stereo f32");

}  // namespace
