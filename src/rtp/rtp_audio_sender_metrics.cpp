/*
 * Keeps the counters and timings of an RTP audio sender and prints some of them as text. The hooks
 * come in Begin and End pairs around processing, sending and encoding: Begin starts a timing and
 * End laps it. Idle time is the complement, started at the end of processing or sending and lapped
 * when either begins again. A metric that is not there is skipped, so the hooks work without
 * registration.
 */
#include "rtp/rtp_audio_sender_metrics.h"

#include "rtp/media_metric_ids.h"

namespace Network {

namespace ids = metrics::media_ids;

RtpAudioSenderMetrics::RtpAudioSenderMetrics(metrics::Registry& registry,
                                             const metrics::Labels& constantLabels, NowUsFn now)
    : IRtpAudioStatsData(registry, "sender", L"RtpAudioSender", L"RtpAudioSender", now) {
  auto* counters = AddFamily<Counter>("sender_counters", "Rtp sender counters", constantLabels);
  auto* timings = AddFamily<Timing>("sender_timing", "Rtp sender timing statistics", constantLabels);
  // Three counters share one family and four timings the other; both are assigned before the
  // registration call below.
  packets_.family = bytes_.family = audioMks_.family = counters;
  encoding_.family = processingTotal_.family = processingIdle_.family = sendPackets_.family = timings;
  RegisterMetricsLogged();
}

RtpAudioSenderMetrics::~RtpAudioSenderMetrics() = default;

void RtpAudioSenderMetrics::RegisterMetrics() {
  packets_.Register({ids::kParamPacketsCount});
  encoding_.Register({ids::kParamEncodingTimeStatistics});
  processingTotal_.Register({ids::kParamProcessingTotalTime});
  processingIdle_.Register({ids::kParamProcessingIdleTime});
  sendPackets_.Register({ids::kParamSendPacketsTimeStatistics});
  // The two running totals carry the lifecycle id in addition to their own.
  bytes_.Register({ids::kLifecycle, ids::kParamTotalDataProcessed});
  audioMks_.Register({ids::kLifecycle, ids::kParamTotalAudioProcessedMks});
}

void RtpAudioSenderMetrics::OnProcessBegin() {
  // One clock reading serves both timings, so idle time ends exactly where processing starts, with
  // no gap or overlap.
  const int64_t t = now_();
  if (processingIdle_) processingIdle_->Lap(t);
  if (processingTotal_) processingTotal_->Start(t);
}

void RtpAudioSenderMetrics::OnProcessEnd(int64_t audioUs) {
  const int64_t t = now_();
  if (processingTotal_) processingTotal_->Lap(t);
  // A duration of 0, as for a stream without a rate, adds nothing.
  if (audioUs > 0 && audioMks_) audioMks_->Increment(audioUs);
  if (processingIdle_) processingIdle_->Start(t);
}

void RtpAudioSenderMetrics::OnSendBegin() {
  const int64_t t = now_();
  if (sendPackets_) sendPackets_->Start(t);
  // Sending counts as work too, so it ends the idle time just as processing does.
  if (processingIdle_) processingIdle_->Lap(t);
  if (processingTotal_) processingTotal_->Start(t);
}

void RtpAudioSenderMetrics::OnSendEnd(int64_t bytes) {
  const int64_t t = now_();
  if (sendPackets_) sendPackets_->Lap(t);
  // Counts the packet whatever its size, while bytes are added only when positive: a send reported
  // with 0 bytes raises the packet count alone.
  if (packets_) packets_->Increment();
  if (bytes > 0 && bytes_) bytes_->Increment(bytes);
  if (processingTotal_) processingTotal_->Lap(t);
  if (processingIdle_) processingIdle_->Start(t);
}

// Leaves the idle and total timings alone; encoding is measured only for itself.
void RtpAudioSenderMetrics::OnEncodeBegin() {
  const int64_t t = now_();
  if (encoding_) encoding_->Start(t);
}

void RtpAudioSenderMetrics::OnEncodeEnd() {
  const int64_t t = now_();
  if (encoding_) encoding_->Lap(t);
}

bool RtpAudioSenderMetrics::WriteStats(std::wostream& out) {
  os::MutexLock lock(statsMutex_);
  using Data = metrics::DurationStatData<long long>;
  // All three snapshots are taken before any output; a missing metric prints as an empty one.
  const Data total = processingTotal_ ? processingTotal_->Snapshot(true) : Data{};
  const Data idle = processingIdle_ ? processingIdle_->Snapshot(true) : Data{};
  const Data encode = encoding_ ? encoding_->Snapshot(true) : Data{};
  const std::wstring sep = Separator();
  const std::wstring prefix = L"STATISTICS: " + name_ + L".State: ";
  out << sep << prefix << L"[AudioSender]:";
  out << sep << prefix << L"CycleTime (mks):" << total;
  out << sep << prefix << L"IdleTime (mks):" << idle;
  out << sep << prefix << L"EncodeTime (mks):" << encode;
  return false;
}

void RtpAudioSenderMetrics::ResetStats() {
  if (bytes_) bytes_->Reset();
  if (encoding_) encoding_->Reset();
  if (packets_) packets_->Reset();
  if (processingTotal_) processingTotal_->Reset();
  if (audioMks_) audioMks_->Reset();
  if (processingIdle_) processingIdle_->Reset();
}

}  // namespace Network
