#pragma once
// Push, pull and loss errors of a stretch buffer, the time of the last one of each, its fill level
// and push/pull timings, a description, and the once-a-minute statistics text. Pushes come from the
// packet thread, pulls from the playback side, WriteStats from the brain thread; the updates that
// touch the counters share one mutex, taken before the buffer's own lock.
#include <cstdint>
#include <string>

#include "base/time_utils.h"
#include "core/metrics.h"
#include "rtp/rtp_audio_stats_data.h"
#include "rtp/sync_stretch_buffer.h"
#include "rtp/sync_stretch_buffer_params.h"

namespace Network {

class RtpStretchBufferMetrics : public IRtpAudioStatsData {
 public:
  // owner: the buffer whose fill is sampled; not owned, may be null.
  RtpStretchBufferMetrics(metrics::Registry& registry, const metrics::Labels& constantLabels,
                          const std::string& component, const Media::SyncStretchBufferParams& params,
                          Media::ISyncStretchBuffer* owner, NowUsFn now = &cmn::GetPerfTimeUs);
  ~RtpStretchBufferMetrics() override;

  void ResetStats() override;
  void RegisterMetrics() override;
  // Nothing before the first fill sample; takes and zeroes the period counters. Always false.
  bool WriteStats(std::wostream& out) override;

  // start: GetPerfTimeUs before the operation.
  virtual void OnPullDone(int64_t start, bool ok);
  // A failed push counts only with the state flag.
  virtual void OnPushDone(int64_t start, bool ok);
  void OnDroppedPacket();
  void AddBufferSize(double ms);

  // "<type>.<OnPull|OnPush>[<RecvDelay>:<RecvDelayMax>]".
  static std::string Describe(const std::wstring& typeName, const Media::SyncStretchBufferParams& params);

 protected:
  using Counter = metrics::Counter<long long>;
  using Gauge = metrics::Gauge<long long>;
  using Timing = metrics::DurationStat<long long>;
  using Values = metrics::ValueStat<double>;
  using InfoText = metrics::Info<std::string>;

  struct ErrorCounters {
    MetricRef<Counter> pullErrors;
    MetricRef<Counter> pushErrors;
    MetricRef<Counter> droppedPackets;
  };

  void SetDescription(const std::wstring& typeName);
  // The owner's fill in milliseconds.
  double FillMs() const;

  ErrorCounters period_;
  ErrorCounters total_;
  MetricRef<Values> bufferSize_;
  MetricRef<Timing> pushTime_;
  MetricRef<Timing> pullTime_;
  MetricRef<Gauge> lastPullErrTime_;
  MetricRef<Gauge> lastPushErrTime_;
  MetricRef<Gauge> lastDropPacketTime_;
  MetricRef<InfoText> info_;
  metrics::CustomFamily<Values>* sizeFamily_ = nullptr;
  metrics::CustomFamily<Timing>* timingFamily_ = nullptr;
  const Media::SyncStretchBufferParams params_;
  Media::ISyncStretchBuffer* const owner_;
  const bool stateOn_;
  const bool traceOn_;
};

}  // namespace Network
