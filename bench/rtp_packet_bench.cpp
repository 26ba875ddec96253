#include <benchmark/benchmark.h>

#include <vector>

#include "core/metrics_registry.h"
#include "media/sample_format_convert.h"
#include "rtp/media_metric_ids.h"
#include "rtp/rtp_audio_receiver_metrics.h"
#include "rtp/rtp_io_info.h"
#include "rtp/rtp_packet.h"

// One 10 ms packet of 48 kHz stereo 16-bit audio (type 95): both channels written from and read
// back into interleaved float, against the row converters over the same 960 samples (goal: at most
// 2x). Then the receiver's metric updates for one packet against the 10 ms packet interval.
namespace {

constexpr uint32_t kFrames = 480;
constexpr uint32_t kChannels = 2;

std::vector<float> Samples() {
  std::vector<float> s(kFrames * kChannels);
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<float>(static_cast<int>(i % 2001) - 1000) / 1000;
  return s;
}

void BM_PacketWriteRead(benchmark::State& state) {
  const std::vector<float> in = Samples();
  std::vector<float> out(in.size());
  auto packet = Network::CreateRtpPcmPacket(95, kFrames);
  for (auto _ : state) {
    for (uint32_t c = 0; c < kChannels; ++c)
      Network::WriteRtpPcmChannel(*packet, in.data() + c, c, kChannels, 0, kFrames);
    for (uint32_t c = 0; c < kChannels; ++c)
      Network::ReadRtpPcmChannel(*packet, out.data() + c, c, kChannels, 0, kFrames);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kFrames * kChannels));
}

void BM_ConvertRowS16F32(benchmark::State& state) {
  using namespace SampleFormatConvert;
  const std::vector<float> in = Samples();
  std::vector<float> out(in.size());
  std::vector<uint8_t> s16(in.size() * 2);
  for (auto _ : state) {
    ConvertRow<S16, F32>(s16.data(), in.data(), in.size());
    ConvertRow<F32, S16>(out.data(), s16.data(), in.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kFrames * kChannels));
}

// The four updates the receiver makes per delivered packet; the counter "ppm_of_10ms" is the share
// of one packet interval they take, in parts per million (goal: under 0.01 %, that is 100 ppm).
void BM_ReceiverMetricsPerPacket(benchmark::State& state) {
  metrics::Registry registry;
  metrics::Labels labels = Network::MakeDeviceLabels(L"bench");
  labels.insert(metrics::media_ids::kCompReceiver);
  Network::RtpAudioReceiverMetrics m(registry, labels);
  for (auto _ : state) {
    m.OnPacketBegin(0, 972);
    m.OnDecodeBegin();
    m.OnDecodeEnd(10000);
    m.OnPacketEnd(0);
  }
  // seconds / (1e-8 x iterations) = time per packet / 10 ms x 1e6.
  state.counters["ppm_of_10ms"] =
      benchmark::Counter(1e-8, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_PacketWriteRead)->Name("RtpPacket/write+read 10ms s16 stereo");
BENCHMARK(BM_ConvertRowS16F32)->Name("ConvertRow/S16<-F32 + F32<-S16 same samples");
BENCHMARK(BM_ReceiverMetricsPerPacket)->Name("RtpAudioReceiverMetrics/one packet");

}  // namespace
