#pragma once
// Counters and timings of an RTP sender in the families "sender_counters" and "sender_timing".
// Updates take no lock; the send step's pair runs under the sender's send mutex.
#include <cstdint>

#include "base/time_utils.h"
#include "core/metrics.h"
#include "rtp/rtp_audio_stats_data.h"

namespace Network {

class RtpAudioSenderMetrics : public IRtpAudioStatsData {
 public:
  RtpAudioSenderMetrics(metrics::Registry& registry, const metrics::Labels& constantLabels,
                        NowUsFn now = &cmn::GetPerfTimeUs);
  ~RtpAudioSenderMetrics() override;

  void ResetStats() override;
  void RegisterMetrics() override;
  // Collects the three printed timings with reset; always false.
  bool WriteStats(std::wostream& out) override;

  // A push of capture audio; audioUs is the audio it carried.
  virtual void OnProcessBegin();
  virtual void OnProcessEnd(int64_t audioUs);
  // One packet's send step; bytes include the RTP header.
  virtual void OnSendBegin();
  virtual void OnSendEnd(int64_t bytes);
  void OnEncodeBegin();
  void OnEncodeEnd();

 private:
  using Counter = metrics::Counter<long long>;
  using Timing = metrics::DurationStat<long long>;

  MetricRef<Counter> packets_;
  MetricRef<Timing> encoding_;
  MetricRef<Timing> processingTotal_;
  MetricRef<Timing> processingIdle_;
  MetricRef<Timing> sendPackets_;
  MetricRef<Counter> bytes_;
  MetricRef<Counter> audioMks_;
};

}  // namespace Network
