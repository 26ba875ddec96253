#pragma once
// The stretch buffer without resampling: a FIFO primed with silence to a target delay. A push into
// an empty buffer primes it again; a push that does not fit cuts the fill back to the target; a pull
// of more than is held empties it. One mutex serialises the pushing network thread and the pulling
// playback thread; it is held while samples are copied.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "base/mutex.h"
#include "base/process_log.h"
#include "core/metrics.h"
#include "core/metrics_registry.h"
#include "rtp/float_ring_buffer.h"
#include "rtp/rtp_audio_stats_data.h"
#include "rtp/sync_stretch_buffer.h"

namespace Media {

struct BypassStretchBufferParams {
  std::wstring name;
  uint32_t rate = 0;
  uint32_t channels = 0;
  uint32_t target = 0;  // ms of silence the buffer is primed to
  uint32_t size = 0;    // ms of capacity
  bool log = false;     // state lines
  bool state = false;   // not used
  bool trace = false;   // not used
};

class BypassStretchBuffer : public ISyncStretchBuffer {
 public:
  BypassStretchBuffer(metrics::Registry& registry, const std::map<std::string, std::string>& labels,
                      const BypassStretchBufferParams& params);
  ~BypassStretchBuffer() override;

  bool PushBuffer(const media::AudioBuffer& buffer) override;
  bool PushWriter(const SampleWriter& writer, const media::SampleCounter& frames) override;
  bool PushPlanar(const float* planes, const media::SampleCounter& frames) override;
  bool PullPlanar(float* planes, const media::SampleCounter& frames) override;
  bool PullBuffer(media::AudioBuffer& out) override;
  media::SampleCounter GetFillFrames() override;
  void SetTextCallback(StretchTextCallback callback) override;
  void SetErrorTextCallback(StretchTextCallback callback) override;
  double GetRatio() override { return 1.0; }
  double SetRatio(const double&) override { return 1.0; }
  // No effect.
  void OnSyncError() override {}
  // Writes nothing: the fill statistic reaches the metrics registry instead.
  bool WriteStats(std::wostream&) override { return false; }

  uint64_t GetCapacityFrames();

 private:
  using SizeStat = metrics::ValueStat<double>;

  // Whether a push of `frames` may write; clears ok on priming, overflow or refusal.
  bool CheckPush(int64_t frames, bool& ok) REQUIRES(mutex_);
  void Prefill() REQUIRES(mutex_);
  bool PullLocked(media::AudioBuffer& out, bool& refused) REQUIRES(mutex_);
  void RecordPull(int64_t frames) REQUIRES(mutex_);
  uint64_t CapacityFramesLocked() const REQUIRES(mutex_);
  // A buffer of this stream's interleaved float samples, usable without conversion.
  bool IsDirect(const media::AudioBuffer& buffer) const;
  void Log(int level, const std::wstring& text) const;

  std::shared_ptr<cmn::IProcessLog> log_;
  const std::wstring prefix_;
  const bool logOn_;
  const uint32_t rate_;
  const uint32_t channels_;
  const uint64_t targetFrames_;
  const uint64_t sizeFrames_;

  os::Mutex mutex_;
  StretchTextCallback textCallback_ GUARDED_BY(mutex_);
  StretchTextCallback errorTextCallback_ GUARDED_BY(mutex_);
  double pulledMs_ GUARDED_BY(mutex_) = 0;
  Network::MetricRef<SizeStat> sizeStat_;
  FloatRingBuffer ring_ GUARDED_BY(mutex_);
  media::AudioFormat format_;
  media::AudioBufferHandle interleavedScratch_ GUARDED_BY(mutex_);
  // Touched only by the pulling thread.
  media::AudioBufferHandle planarScratch_;
};

}  // namespace Media
