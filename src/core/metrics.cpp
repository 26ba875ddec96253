/*
 * Gathers counters, texts, durations and values, and turns each into a ClientMetric stamped with
 * the current time in microseconds. The statistics and the text sit behind a mutex: public methods
 * take it, and the methods ending in Locked expect the caller to hold it. In the duration
 * statistics a time of 0 means not set.
 */
#include "core/metrics.h"

#include "base/time_utils.h"

namespace metrics {

int64_t NowTicks100ns() { return cmn::GetUtcTime100ns(); }

int64_t NowMicroseconds() { return NowTicks100ns() / 10; }

namespace {

ClientMetric Stamped(ClientMetric::Value value) {
  ClientMetric m;
  m.value = std::move(value);
  m.timestamp = NowMicroseconds();
  return m;
}

}  // namespace

ClientMetric Counter<long long>::Collect() const { return Stamped(ClientMetric::Counter{Value()}); }

ClientMetric Gauge<long long>::Collect() const {
  return Stamped(ClientMetric::Gauge{static_cast<double>(Value())});
}

void Info<std::string>::Set(const std::string& text) {
  os::MutexLock lock(mutex_);
  text_ = text;
}

std::string Info<std::string>::Value() const {
  os::MutexLock lock(mutex_);
  return text_;
}

// Takes no lock itself, since Value() locks and returns a copy.
ClientMetric Info<std::string>::Collect() const { return Stamped(ClientMetric::Info{Value()}); }

void Info<std::string>::Reset() {
  os::MutexLock lock(mutex_);
  text_.clear();
}

// Sets the mark for the next Lap without recording a step. A window already open keeps its start.
void DurationStat<long long>::Start(long long t) {
  os::MutexLock lock(mutex_);
  lastMark_ = t;
  if (windowStart_ == 0) windowStart_ = t;
}

// Records the time since the last mark. Laps at 100, 130 and 150 give the durations 30 and 20: the
// first only sets the mark.
void DurationStat<long long>::Lap(long long t) {
  os::MutexLock lock(mutex_);
  if (lastMark_ == 0) {
    lastMark_ = t;
    windowEnd_ = t;
    if (windowStart_ == 0) windowStart_ = t;
    return;
  }
  // After a reset the window re-opens at the last mark, so the ratio covers only the new window.
  if (windowStart_ == 0) windowStart_ = lastMark_;
  RecordLocked(t - lastMark_);
  lastMark_ = t;
  windowEnd_ = t;
}

// Gaps between the calls lower the ratio: 100 to 110 and 150 to 160 give 20 over a window of 60,
// about 0.33.
void DurationStat<long long>::Add(long long begin, long long end) {
  os::MutexLock lock(mutex_);
  if (begin == 0) {
    lastMark_ = end;
    windowEnd_ = end;
    if (windowStart_ == 0) windowStart_ = end;
    return;
  }
  if (windowStart_ == 0) windowStart_ = begin;
  RecordLocked(end - begin);
  lastMark_ = end;
  windowEnd_ = end;
}

void DurationStat<long long>::RecordLocked(long long d) {
  ++data_.steps;
  total_ += d;
  if (d > data_.max) {
    data_.max = d;
    data_.maxTimePoint = NowTicks100ns();
  }
  // A negative minimum means that none is recorded yet.
  if (data_.min < 0 || d < data_.min) data_.min = d;
}

DurationStatData<long long> DurationStat<long long>::SnapshotLocked() const {
  DurationStatData<long long> s;
  if (data_.steps == 0) return s;
  s.steps = data_.steps;
  s.min = data_.min;
  s.max = data_.max;
  s.maxTimePoint = data_.maxTimePoint;
  s.avg = total_ / static_cast<int64_t>(data_.steps);
  const int64_t window = windowEnd_ - windowStart_;
  s.ratio = window != 0 ? static_cast<double>(total_) / static_cast<double>(window) : 0.0;
  return s;
}

// The last mark stays, so a lap that spans the reset is still measured in full.
void DurationStat<long long>::ResetLocked() {
  data_ = DurationStatData<long long>{};
  total_ = 0;
  windowStart_ = 0;
  windowEnd_ = 0;
}

DurationStatData<long long> DurationStat<long long>::Snapshot(bool reset) {
  os::MutexLock lock(mutex_);
  // Copy and reset share one lock, so no step can fall between them and get lost.
  DurationStatData<long long> s = SnapshotLocked();
  if (reset) ResetLocked();
  return s;
}

ClientMetric DurationStat<long long>::Collect() const {
  os::MutexLock lock(mutex_);
  if (data_.steps == 0) return ClientMetric{};
  return Stamped(ClientMetric::DurationStat(SnapshotLocked()));
}

void DurationStat<long long>::Reset() {
  os::MutexLock lock(mutex_);
  ResetLocked();
}

void ValueStat<double>::Add(double x) {
  os::MutexLock lock(mutex_);
  // The first value sets both limits; compared with a minimum of 0, a first value of 3 would leave
  // 0 standing.
  if (data_.steps == 0) {
    sum_ = x;
    data_.min = x;
    data_.max = x;
    data_.maxTimePoint = NowTicks100ns();
    data_.steps = 1;
    return;
  }
  if (x < data_.min) data_.min = x;
  // An equal value does not count, so the time is that of the first maximum.
  if (x > data_.max) {
    data_.max = x;
    data_.maxTimePoint = NowTicks100ns();
  }
  sum_ += x;
  ++data_.steps;
}

ValueStatData<double> ValueStat<double>::SnapshotLocked() const {
  ValueStatData<double> s;
  if (data_.steps == 0) return s;
  s = data_;
  s.avg = sum_ / static_cast<double>(data_.steps);
  return s;
}

ValueStatData<double> ValueStat<double>::Snapshot(bool reset) {
  os::MutexLock lock(mutex_);
  ValueStatData<double> s = SnapshotLocked();
  // The sum and the time of the maximum may stay: the next Add sees zero steps and overwrites
  // both.
  if (reset) {
    data_.steps = 0;
    data_.min = 0;
    data_.max = 0;
  }
  return s;
}

ClientMetric ValueStat<double>::Collect() const {
  os::MutexLock lock(mutex_);
  if (data_.steps == 0) return ClientMetric{};
  return Stamped(ClientMetric::ValueStat(SnapshotLocked()));
}

void ValueStat<double>::Reset() {
  os::MutexLock lock(mutex_);
  data_.steps = 0;
  data_.min = 0;
  data_.max = 0;
}

}  // namespace metrics
