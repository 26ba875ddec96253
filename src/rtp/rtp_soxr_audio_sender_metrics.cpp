/*
 * Gathers the resampling ratio of the soxr sender as one value statistic and prints it on request.
 * The constructor sets the statistic's family before it starts registration, and every later use
 * tests the statistic first, so an unregistered one is skipped.
 */
#include "rtp/rtp_soxr_audio_sender_metrics.h"

#include "rtp/media_metric_ids.h"

namespace Network {

RtpSoxrAudioSenderMetrics::RtpSoxrAudioSenderMetrics(metrics::Registry& registry,
                                                     const metrics::Labels& constantLabels)
    : IRtpAudioStatsData(registry, "soxr", L"RtpSoxrAudioSender", L"RtpSoxrAudioSenderMetrics",
                         &cmn::GetPerfTimeUs) {
  ratioPpm_.family = AddFamily<metrics::ValueStat<double>>("soxr", "Soxr sender statistics", constantLabels);
  RegisterMetricsLogged();
}

RtpSoxrAudioSenderMetrics::~RtpSoxrAudioSenderMetrics() = default;

void RtpSoxrAudioSenderMetrics::RegisterMetrics() {
  ratioPpm_.Register({metrics::media_ids::kParamTxStreamRateRatioPpm});
}

void RtpSoxrAudioSenderMetrics::AddIoRatio(double ratio) {
  // The whole ratio is scaled, not its distance from one: 1.001 is recorded as 1001000.
  if (ratioPpm_) ratioPpm_->Add(ratio * 1000000.0);
}

bool RtpSoxrAudioSenderMetrics::WriteStats(std::wostream& out) {
  os::MutexLock lock(statsMutex_);
  // Without a registered statistic a default value is printed, so the line keeps its shape.
  const metrics::ValueStatData<double> ratio =
      ratioPpm_ ? ratioPpm_->Snapshot(true) : metrics::ValueStatData<double>{};
  const std::wstring sep = Separator();
  out << sep << L"STATISTICS: " << name_ << L".State: [SoxrStretchSender]: " << sep << L"STATISTICS: "
      << L"IoRateRatio: " << ratio;
  return false;
}

void RtpSoxrAudioSenderMetrics::ResetStats() {
  if (ratioPpm_) ratioPpm_->Reset();
}

}  // namespace Network
