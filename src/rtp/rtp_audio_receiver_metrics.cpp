/*
 * Collects the receiver's runtime timings and counters and reports its error counts as text. The
 * receive path calls the On... methods, which update per-network and shared metrics; most metrics
 * live in the registry, while empty pulls are counted in a plain atomic. WriteStats() reads and
 * clears the error counts, and ResetStats() clears everything. Both take statsMutex_, which the
 * On... methods do not.
 */
#include "rtp/rtp_audio_receiver_metrics.h"

#include "rtp/media_metric_ids.h"

namespace Network {

namespace ids = metrics::media_ids;

RtpAudioReceiverMetrics::RtpAudioReceiverMetrics(metrics::Registry& registry,
                                                 const metrics::Labels& constantLabels, NowUsFn now)
    : IRtpAudioStatsData(registry, "receiver", L"RtpAudioReceiver", L"RtpAudioReceiver", now) {
  auto* timings = AddFamily<Timing>("Benchmarks", "Receiver runtime timing metrics", constantLabels);
  auto* counters = AddFamily<Counter>("Counters", "Receiver runtime counters", constantLabels);
  // Register() is given only ids, so each metric needs its family set before
  // RegisterMetricsLogged() at the end of the constructor.
  for (PerNet& n : net_) {
    n.processingTotal.family = timings;
    n.processingIdle.family = timings;
    n.packets.family = counters;
    n.bytes.family = counters;
  }
  decoding_.family = timings;
  audioMks_.family = counters;
  streamErrors_.family = counters;
  droppedPackets_.family = counters;
  RegisterMetricsLogged();
}

RtpAudioReceiverMetrics::~RtpAudioReceiverMetrics() = default;

void RtpAudioReceiverMetrics::RegisterMetrics() {
  for (int i = 0; i < 2; ++i) {
    PerNet& n = net_[i];
    n.processingTotal.Register({ids::kNetworks[i], ids::kParamProcessingTotalTime});
    n.processingIdle.Register({ids::kNetworks[i], ids::kParamProcessingIdleTime});
    n.packets.Register({ids::kNetworks[i], ids::kParamPacketsCount});
    n.bytes.Register({ids::kNetworks[i], ids::kLifecycle, ids::kParamTotalDataProcessed});
  }
  decoding_.Register({ids::kParamDecodingTime});
  audioMks_.Register({ids::kLifecycle, ids::kParamTotalAudioProcessedMks});
  streamErrors_.Register({ids::kParamTotalStreamErrors});
  droppedPackets_.Register({ids::kParamDroppedPackets});
}

// Only networks 0 and 1 exist here; a higher index is ignored, which also protects the array
// access.
void RtpAudioReceiverMetrics::OnPacketBegin(uint32_t net, int64_t bytes) {
  if (net > 1) return;
  const int64_t t = now_();
  PerNet& n = net_[net];
  if (n.packets) n.packets->Increment();
  if (bytes > 0 && n.bytes) n.bytes->Increment(bytes);
  if (n.processingIdle) {
    // Lap() and Start() share one clock reading, so an interval ends exactly where the next
    // begins.
    n.processingIdle->Lap(t);
    n.processingIdle->Start(t);
  }
  if (n.processingTotal) n.processingTotal->Start(t);
}

void RtpAudioReceiverMetrics::OnPacketEnd(uint32_t net) {
  if (net > 1) return;
  const int64_t t = now_();
  if (net_[net].processingTotal) net_[net].processingTotal->Lap(t);
}

void RtpAudioReceiverMetrics::OnDecodeBegin() {
  const int64_t t = now_();
  if (decoding_) decoding_->Start(t);
}

// A decode that yields no audio (audioUs of 0) still counts towards the decoding time.
void RtpAudioReceiverMetrics::OnDecodeEnd(uint32_t audioUs) {
  const int64_t t = now_();
  if (decoding_) decoding_->Lap(t);
  if (audioUs != 0 && audioMks_) audioMks_->Increment(audioUs);
}

void RtpAudioReceiverMetrics::OnDroppedPacket() {
  if (droppedPackets_) droppedPackets_->Increment();
}

void RtpAudioReceiverMetrics::OnEmptyPull() {
  emptyPulls_.fetch_add(1, std::memory_order_relaxed);
}

// The processed audio total starts again from zero with the stream, and the reset itself counts as
// one stream error.
void RtpAudioReceiverMetrics::OnStreamReset() {
  if (audioMks_) audioMks_->Exchange(0);
  if (streamErrors_) streamErrors_->Increment();
}

// The figures cover the time since the last call, because Exchange(0) fetches and clears in one
// step and loses no increment in between. After three drops the first call prints rtp_drops=3; the
// next returns false and writes nothing if no new event came in.
bool RtpAudioReceiverMetrics::WriteStats(std::wostream& out) {
  os::MutexLock lock(statsMutex_);
  const long long drops = droppedPackets_ ? droppedPackets_->Exchange(0) : 0;
  const long long errors = streamErrors_ ? streamErrors_->Exchange(0) : 0;
  const long long empty = emptyPulls_.exchange(0);
  if (drops == 0 && errors == 0 && empty == 0) return false;
  out << L"\r\n" << name_ << L": rtp_drops=" << drops << L", rtp_stream_errors=" << errors
      << L", rtp_empty_pulls=" << empty;
  return true;
}

void RtpAudioReceiverMetrics::ResetStats() {
  os::MutexLock lock(statsMutex_);
  for (PerNet& n : net_) {
    if (n.processingTotal) n.processingTotal->Reset();
    if (n.processingIdle) n.processingIdle->Reset();
    if (n.packets) n.packets->Reset();
    if (n.bytes) n.bytes->Reset();
  }
  if (decoding_) decoding_->Reset();
  if (audioMks_) audioMks_->Reset();
  if (streamErrors_) streamErrors_->Reset();
  if (droppedPackets_) droppedPackets_->Reset();
  emptyPulls_.store(0);
}

}  // namespace Network
