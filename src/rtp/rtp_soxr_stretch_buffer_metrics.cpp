/*
 * Extends the common stretch buffer statistics with the io ratio, conversion time and resampling
 * time of the soxr variant. The new statistics reuse the metric families of the base class, and
 * the trace and state switches decide which of them are registered and printed. Writing and
 * resetting run the base class step first and then handle the added values under soxrMutex_.
 */
#include "rtp/rtp_soxr_stretch_buffer_metrics.h"

#include <exception>

#include "rtp/media_metric_ids.h"

namespace Network {

namespace ids = metrics::media_ids;

RtpSoxrStretchBufferMetrics::RtpSoxrStretchBufferMetrics(metrics::Registry& registry,
                                                         const metrics::Labels& constantLabels,
                                                         const Media::SyncStretchBufferParams& params,
                                                         Media::ISyncStretchBuffer* owner, NowUsFn now)
    : RtpStretchBufferMetrics(registry, constantLabels, "soxr_stretch", params, owner, now) {
  // The families have to be assigned before RegisterMetrics runs below, since Register works on
  // them.
  ioRatio_.family = sizeFamily_;
  resamplingTime_.family = conversionTime_.family = timingFamily_;
  // A standard exception during registration is logged and construction still completes.
  // Statistics may then be absent, so the methods below test each one before using it.
  try {
    SetDescription(StretchBufferTypeToString(static_cast<uint32_t>(StretchBufferType::Soxr)));
    RegisterMetrics();
  } catch (const std::exception& e) {
    LogException(e);
  }
}

RtpSoxrStretchBufferMetrics::~RtpSoxrStretchBufferMetrics() = default;

void RtpSoxrStretchBufferMetrics::RegisterMetrics() {
  RtpStretchBufferMetrics::RegisterMetrics();
  // The io ratio lives in the buffer-size family under a parameter id of its own.
  if (traceOn_) ioRatio_.Register({ids::kParamIoRatio});
  if (stateOn_) {
    resamplingTime_.Register({ids::kParamResamplingTime});
    conversionTime_.Register({ids::kParamConversionTime});
  }
}

void RtpSoxrStretchBufferMetrics::AddIoRatio(double ratio) {
  if (ioRatio_) ioRatio_->Add(ratio);
}

void RtpSoxrStretchBufferMetrics::AddConversionTime(int64_t start) {
  // The start value must come from the same clock as now_, because the duration is taken between
  // the two.
  if (stateOn_ && conversionTime_) conversionTime_->Add(start, now_());
}

void RtpSoxrStretchBufferMetrics::AddResamplerTime(int64_t start) {
  if (traceOn_ && resamplingTime_) resamplingTime_->Add(start, now_());
}

bool RtpSoxrStretchBufferMetrics::WriteStats(std::wostream& out) {
  using TimingData = metrics::DurationStatData<long long>;
  using ValueData = metrics::ValueStatData<double>;
  RtpStretchBufferMetrics::WriteStats(out);
  ValueData ratio, size;
  TimingData push, pull, conversion, resampling;
  {
    // The figures are copied under the lock and formatted after it is released, so a slow output
    // stream does not hold up other users of the lock.
    os::MutexLock lock(soxrMutex_);
    if (traceOn_ && ioRatio_) ratio = ioRatio_->Snapshot(true);
    if (bufferSize_) size = bufferSize_->Snapshot(true);
    if (pushTime_) push = pushTime_->Snapshot(true);
    if (pullTime_) pull = pullTime_->Snapshot(true);
    if (stateOn_) {
      if (conversionTime_) conversion = conversionTime_->Snapshot(true);
      if (resamplingTime_) resampling = resamplingTime_->Snapshot(true);
    }
  }
  const std::wstring sep = Separator();
  const wchar_t* s = L"STATISTICS: SoxrStretchBuffer: ";
  out << s << L"Type: " << RtpResamplerTypeName(params_.RtpIoSyncParams.ResamplerType);
  if (traceOn_) out << sep << s << L"IoRatio: " << ratio;
  // The size is printed whatever the switches say; if it was never registered, the default value
  // from above appears.
  out << sep << s << L"BufferSize: " << size;
  if (stateOn_) {
    out << sep << s << L"ConversionTime (mks)" << conversion;
    out << sep << s << L"PushTime (mks): " << push;
    out << sep << s << L"PullTime (mks): " << pull;
    out << sep << s << L"SoxrResamplerTime (mks)" << resampling;
  }
  return false;
}

void RtpSoxrStretchBufferMetrics::ResetStats() {
  RtpStretchBufferMetrics::ResetStats();
  os::MutexLock lock(soxrMutex_);
  if (traceOn_ && ioRatio_) ioRatio_->Reset();
  if (stateOn_) {
    if (conversionTime_) conversionTime_->Reset();
    if (resamplingTime_) resamplingTime_->Reset();
  }
}

}  // namespace Network
