#pragma once
// The soxr stretch sender's resampling ratio, in parts per million, in the family "soxr".
#include "base/time_utils.h"
#include "core/metrics.h"
#include "rtp/rtp_audio_stats_data.h"

namespace Network {

class RtpSoxrAudioSenderMetrics : public IRtpAudioStatsData {
 public:
  RtpSoxrAudioSenderMetrics(metrics::Registry& registry, const metrics::Labels& constantLabels);
  ~RtpSoxrAudioSenderMetrics() override;

  void ResetStats() override;
  void RegisterMetrics() override;
  // Collects the ratio with reset; always false.
  bool WriteStats(std::wostream& out) override;

  // One sample per processed block.
  void AddIoRatio(double ratio);

 private:
  MetricRef<metrics::ValueStat<double>> ratioPpm_;
};

}  // namespace Network
