/*
 * Collects the pull, push, drop, fill and timing figures of one stretch buffer in a metrics
 * registry and prints them as a block of statistics lines. The constructor creates the metric
 * families and registers the metrics in them; after that events come in through the On... hooks,
 * and WriteStats() turns the figures into text. The hooks, WriteStats() and ResetStats() share
 * statsMutex_. Errors are kept twice: in a period set that a printed report sets back to zero, and
 * in a total set that reports leave alone. A metric that is not registered is skipped at each use.
 */
#include "rtp/rtp_stretch_buffer_metrics.h"

#include <exception>

#include "base/string_format.h"
#include "base/string_utils.h"
#include "rtp/media_metric_ids.h"

namespace Network {

namespace ids = metrics::media_ids;

namespace {

// "(HH:MM:SS)" of a wall-clock gauge; "()" while it was never set.
void WriteTimeOfDay(std::wostream& out, long long time100ns) {
  out << L"(";
  // Division by 10,000,000 turns 100 ns ticks into whole seconds, so 9,999,999 ticks still count
  // as never set and print "()".
  if (time100ns / 10000000 != 0) out << cmn::TimeFormat(time100ns, L"%T", false);
  out << L")";
}

}  // namespace

// owner may be null, which makes the fill read as 0. It is held as a plain pointer and not owned,
// so it must stay alive while OnPullDone() or OnPushDone() can still be called.
RtpStretchBufferMetrics::RtpStretchBufferMetrics(metrics::Registry& registry, const metrics::Labels& constantLabels,
                                                 const std::string& component,
                                                 const Media::SyncStretchBufferParams& params,
                                                 Media::ISyncStretchBuffer* owner, NowUsFn now)
    : IRtpAudioStatsData(registry, component, L"RtpStretchBuffer", L"RtpStretchBuffer", now),
      params_(params),
      owner_(owner),
      stateOn_(params.StateLogOn),
      traceOn_(params.TraceLogOn) {
  auto* periodFamily = AddFamily<Counter>("period_rtp_errors", "Observation period errors", constantLabels);
  auto* totalFamily = AddFamily<Counter>("total_rtp_errors", "Total app life cycle errors", constantLabels);
  sizeFamily_ = AddFamily<Values>("buffer_size", "Stretch buffer size statistics (ms)", constantLabels);
  timingFamily_ = AddFamily<Timing>("buffer_timing", "Stretch buffer timing statistics", constantLabels);
  auto* lastErrFamily =
      AddFamily<Gauge>("rtp_stretch_last_err_time", "Last stretch buffer error timepoints", constantLabels);
  info_.family = AddFamily<InfoText>("info", "Stretch buffer information", {});
  // This registration has its own try, so a failure here is logged and the remaining metrics still
  // get their turn below.
  try {
    info_.Register({componentLabel_, ids::kParamDescription});
  } catch (const std::exception& e) {
    LogException(e);
  }
  for (ErrorCounters* g : {&period_, &total_}) {
    auto* family = g == &period_ ? periodFamily : totalFamily;
    g->pullErrors.family = g->pushErrors.family = g->droppedPackets.family = family;
  }
  bufferSize_.family = sizeFamily_;
  pushTime_.family = pullTime_.family = timingFamily_;
  lastPullErrTime_.family = lastPushErrTime_.family = lastDropPacketTime_.family = lastErrFamily;
  // An exception ends the block at the first call that fails; the metrics after it stay
  // unregistered, but the constructor still completes.
  try {
    SetDescription(StretchBufferTypeToString(params.StretchBufferType));
    RegisterMetrics();
  } catch (const std::exception& e) {
    LogException(e);
  }
}

RtpStretchBufferMetrics::~RtpStretchBufferMetrics() = default;

// With type "Bypass", ResampleOnPull false and delays of 15 and 30 this gives
// "Bypass.OnPush[15:30]".
std::string RtpStretchBufferMetrics::Describe(const std::wstring& typeName,
                                              const Media::SyncStretchBufferParams& params) {
  return cmn::WideToUtf8(StringFormat(L"%ls.%ls[%d:%d]", typeName.c_str(), params.ResampleOnPull ? L"OnPull" : L"OnPush",
                                      static_cast<int>(params.RecvDelay), static_cast<int>(params.RecvDelayMax)));
}

void RtpStretchBufferMetrics::SetDescription(const std::wstring& typeName) {
  if (info_) info_->Set(Describe(typeName, params_));
}

void RtpStretchBufferMetrics::RegisterMetrics() {
  period_.pullErrors.Register({ids::kParamPullErrors});
  period_.pushErrors.Register({ids::kParamPushErrors});
  period_.droppedPackets.Register({ids::kParamDroppedPackets});
  total_.pullErrors.Register({ids::kLifecycle, ids::kParamPullErrors});
  total_.pushErrors.Register({ids::kLifecycle, ids::kParamPushErrors});
  total_.droppedPackets.Register({ids::kLifecycle, ids::kParamDroppedPackets});
  bufferSize_.Register({ids::kParamBufferSize});
  pushTime_.Register({ids::kParamBufferPushTime});
  pullTime_.Register({ids::kParamBufferPullTime});
  lastPullErrTime_.Register({ids::kParamLastPullErrTime});
  lastPushErrTime_.Register({ids::kParamLastPushErrTime});
  lastDropPacketTime_.Register({ids::kParamLastDropPacketTime});
}

double RtpStretchBufferMetrics::FillMs() const {
  if (!owner_) return 0;
  const double fill = static_cast<double>(owner_->GetFillFrames().Get());
  // The integer division below drops the remainder, so 441 frames at 44100 Hz read as 441 / 44 =
  // 10.02 ms.
  const uint32_t rate = params_.RtpFormat.GetSampleFreq();
  // Whole frames per millisecond as specified; a rate under 1000 Hz uses the exact rate instead.
  if (rate >= 1000) return fill / static_cast<double>(rate / 1000);
  // At 800 Hz, 960 frames give 960 * 1000 / 800 = 1200 ms; a rate of 0 gives 0 instead of a
  // division by zero.
  return rate ? fill * 1000.0 / rate : 0.0;
}

void RtpStretchBufferMetrics::OnPullDone(int64_t start, bool ok) {
  // The end time is read before the lock, so waiting for statsMutex_ does not count as pull time.
  // start must come from the same clock as now_.
  const int64_t t = now_();
  os::MutexLock lock(statsMutex_);
  if (bufferSize_) bufferSize_->Add(FillMs());
  if (!ok) {
    if (total_.pullErrors) total_.pullErrors->Increment();
    if (period_.pullErrors) period_.pullErrors->Increment();
    if (lastPullErrTime_) lastPullErrTime_->Set(metrics::NowTicks100ns());
  }
  if (pullTime_) pullTime_->Add(start, t);
}

void RtpStretchBufferMetrics::OnPushDone(int64_t start, bool ok) {
  const int64_t t = now_();
  os::MutexLock lock(statsMutex_);
  if (bufferSize_) bufferSize_->Add(FillMs());
  // A failed push is counted only with the state log flag, while a failed pull is counted
  // regardless; fill and duration are recorded either way.
  if (!ok && stateOn_) {
    if (total_.pushErrors) total_.pushErrors->Increment();
    if (period_.pushErrors) period_.pushErrors->Increment();
    if (lastPushErrTime_) lastPushErrTime_->Set(metrics::NowTicks100ns());
  }
  if (pushTime_) pushTime_->Add(start, t);
}

// Adds no size sample, so drops alone do not make WriteStats() print.
void RtpStretchBufferMetrics::OnDroppedPacket() {
  os::MutexLock lock(statsMutex_);
  if (period_.droppedPackets) period_.droppedPackets->Increment();
  if (total_.droppedPackets) total_.droppedPackets->Increment();
  if (lastDropPacketTime_) lastDropPacketTime_->Set(metrics::NowTicks100ns());
}

void RtpStretchBufferMetrics::AddBufferSize(double ms) {
  if (bufferSize_) bufferSize_->Add(ms);
}

// Figures are copied under the lock and formatted after it is released, so slow stream output does
// not hold up the hooks. The result is false on both paths, printed or not.
bool RtpStretchBufferMetrics::WriteStats(std::wostream& out) {
  using TimingData = metrics::DurationStatData<long long>;
  using ValueData = metrics::ValueStatData<double>;
  auto take = [](MetricRef<Counter>& c) { return c ? c->Exchange(0) : 0LL; };
  auto read = [](MetricRef<Counter>& c) { return c ? c->Value() : 0LL; };
  auto gauge = [](MetricRef<Gauge>& g) { return g ? g->Value() : 0LL; };
  long long pullP, pushP, dropP, pullT, pushT, dropT, pullAt, pushAt, dropAt;
  ValueData size;
  TimingData push, pull;
  {
    os::MutexLock lock(statsMutex_);
    // Leaving here, before the take() calls, keeps the period counts for the first report that has
    // a size sample to show.
    if (!bufferSize_ || bufferSize_->Snapshot(false).steps == 0) return false;
    // Exchange(0) reads and clears in one step. After one failed pull the first report shows 1/1
    // and the next one 0/1.
    pullP = take(period_.pullErrors);
    pushP = take(period_.pushErrors);
    dropP = take(period_.droppedPackets);
    pullT = read(total_.pullErrors);
    pushT = read(total_.pushErrors);
    dropT = read(total_.droppedPackets);
    pullAt = gauge(lastPullErrTime_);
    pushAt = gauge(lastPushErrTime_);
    dropAt = gauge(lastDropPacketTime_);
    size = bufferSize_->Snapshot(true);
    push = pushTime_ ? pushTime_->Snapshot(true) : TimingData{};
    pull = pullTime_ ? pullTime_->Snapshot(true) : TimingData{};
  }
  const std::wstring sep = Separator();
  const wchar_t* s = L"STATISTICS: RtpStretchBuffer: ";
  out << sep << s << L"BufferSize: " << size;
  out << sep << s << L"PushTime (mks): " << push;
  out << sep << s << L"PullTime (mks): " << pull;
  out << sep << s << L"drops=" << dropP << L"/" << dropT;
  WriteTimeOfDay(out, dropAt);
  out << L", pull_errors=" << pullP << L"/" << pullT;
  WriteTimeOfDay(out, pullAt);
  out << L", push_errors=" << pushP << L"/" << pushT;
  WriteTimeOfDay(out, pushAt);
  out << sep;
  return false;
}

// Unlike a printed report, this also resets the totals and the last-error times. The description
// in info_ stays.
void RtpStretchBufferMetrics::ResetStats() {
  os::MutexLock lock(statsMutex_);
  for (ErrorCounters* g : {&period_, &total_})
    for (MetricRef<Counter>* c : {&g->pullErrors, &g->pushErrors, &g->droppedPackets})
      if (*c) (*c)->Reset();
  for (MetricRef<Gauge>* g : {&lastPullErrTime_, &lastPushErrTime_, &lastDropPacketTime_})
    if (*g) (*g)->Reset();
  if (pushTime_) pushTime_->Reset();
  if (pullTime_) pullTime_->Reset();
  if (bufferSize_) bufferSize_->Reset();
}

}  // namespace Network
