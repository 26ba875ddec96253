#pragma once
// Counters and timings of the RTP receiver, per receiving socket where it has two, in the families
// "Benchmarks" and "Counters". Updates take no lock and run on the receiving thread.
#include <atomic>
#include <cstdint>

#include "base/time_utils.h"
#include "core/metrics.h"
#include "rtp/rtp_audio_stats_data.h"

namespace Network {

class RtpAudioReceiverMetrics : public IRtpAudioStatsData {
 public:
  RtpAudioReceiverMetrics(metrics::Registry& registry, const metrics::Labels& constantLabels,
                          NowUsFn now = &cmn::GetPerfTimeUs);
  ~RtpAudioReceiverMetrics() override;

  void ResetStats() override;
  void RegisterMetrics() override;
  // Takes and zeroes the drops, stream errors and empty pulls; writes a line only when one is not 0.
  bool WriteStats(std::wostream& out) override;

  // net: 0 for the first socket or the pipe, 1 for the second socket; other values are ignored.
  void OnPacketBegin(uint32_t net, int64_t bytes);
  void OnPacketEnd(uint32_t net);
  void OnDecodeBegin();
  void OnDecodeEnd(uint32_t audioUs);
  void OnDroppedPacket();
  // Audio since the last reset starts over; one more stream error.
  void OnStreamReset();
  // The playback side asked for audio and the stream had none for it.
  void OnEmptyPull();

 private:
  using Counter = metrics::Counter<long long>;
  using Timing = metrics::DurationStat<long long>;

  struct PerNet {
    MetricRef<Timing> processingTotal;
    MetricRef<Timing> processingIdle;
    MetricRef<Counter> packets;
    MetricRef<Counter> bytes;
  };

  PerNet net_[2];
  MetricRef<Timing> decoding_;
  MetricRef<Counter> audioMks_;
  MetricRef<Counter> streamErrors_;
  MetricRef<Counter> droppedPackets_;
  // Written in the minute statistics only, not served with the metrics.
  std::atomic<long long> emptyPulls_{0};
};

}  // namespace Network
