#pragma once
// The stretch-buffer metrics of a soxr buffer, with its io-ratio statistics (trace flag) and its
// conversion and resampling timings (state flag).
#include <mutex>

#include "rtp/rtp_stretch_buffer_metrics.h"
#include "base/mutex.h"

namespace Network {

class RtpSoxrStretchBufferMetrics : public RtpStretchBufferMetrics {
 public:
  RtpSoxrStretchBufferMetrics(metrics::Registry& registry, const metrics::Labels& constantLabels,
                              const Media::SyncStretchBufferParams& params, Media::ISyncStretchBuffer* owner,
                              NowUsFn now = &cmn::GetPerfTimeUs);
  ~RtpSoxrStretchBufferMetrics() override;

  void ResetStats() override;
  void RegisterMetrics() override;
  // The base text, then the soxr lines; always false.
  bool WriteStats(std::wostream& out) override;

  // The caller checks the trace flag.
  void AddIoRatio(double ratio);
  void AddConversionTime(int64_t start);
  void AddResamplerTime(int64_t start);

 private:
  MetricRef<Values> ioRatio_;
  MetricRef<Timing> resamplingTime_;
  MetricRef<Timing> conversionTime_;
  os::Mutex soxrMutex_;
};

}  // namespace Network
