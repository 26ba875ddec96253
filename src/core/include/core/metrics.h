#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "core/client_metric.h"
#include "core/metrics_labels.h"
#include "core/metrics_stat_data.h"

#include "base/mutex.h"

namespace metrics {

// Current wall clock in 100-ns ticks since 1970 (the time of a maximum) and in microseconds
// (the collection stamp).
int64_t NowTicks100ns();
int64_t NowMicroseconds();

// Base of the live metrics that components update.
class Metric {
 public:
  explicit Metric(VarType type) : type_(type) {}
  virtual ~Metric() = default;
  Metric(const Metric&) = delete;
  Metric& operator=(const Metric&) = delete;

  // Snapshot stamped with the current time (microseconds since 1970).
  virtual ClientMetric Collect() const = 0;
  virtual void Reset() = 0;

  VarType GetType() const { return type_; }

 private:
  VarType type_;
};

template <typename T>
class Counter;

// Updated with single atomic operations from any thread.
template <>
class Counter<long long> final : public Metric {
 public:
  static constexpr VarType kVarType = VarType::Counter;
  Counter() : Metric(kVarType) {}

  void Increment(long long delta = 1) { value_.fetch_add(delta, std::memory_order_relaxed); }
  long long Exchange(long long v) { return value_.exchange(v, std::memory_order_relaxed); }
  long long Value() const { return value_.load(std::memory_order_relaxed); }

  ClientMetric Collect() const override;
  void Reset() override { value_.exchange(0, std::memory_order_relaxed); }

 private:
  std::atomic<long long> value_{0};
};

template <typename T>
class Gauge;

// Updated with single atomic operations from any thread; collected as a double.
template <>
class Gauge<long long> final : public Metric {
 public:
  static constexpr VarType kVarType = VarType::Gauge;
  Gauge() : Metric(kVarType) {}

  void Set(long long v) { value_.store(v, std::memory_order_relaxed); }
  long long Exchange(long long v) { return value_.exchange(v, std::memory_order_relaxed); }
  long long Value() const { return value_.load(std::memory_order_relaxed); }

  ClientMetric Collect() const override;
  void Reset() override { value_.exchange(0, std::memory_order_relaxed); }

 private:
  std::atomic<long long> value_{0};
};

template <typename T>
class Info;

// A UTF-8 text; a short lock keeps a concurrent assignment and collection apart.
template <>
class Info<std::string> final : public Metric {
 public:
  static constexpr VarType kVarType = VarType::Info;
  Info() : Metric(kVarType) {}

  void Set(const std::string& text);
  std::string Value() const;

  ClientMetric Collect() const override;
  void Reset() override;

 private:
  mutable os::Mutex mutex_;
  std::string text_ GUARDED_BY(mutex_);
};

template <typename T>
class DurationStat;

// Accumulates intervals between caller-given time points (any unit; callers pass microseconds
// of the monotonic clock). Updates take the short internal lock, so any thread may update while
// another collects.
template <>
class DurationStat<long long> final : public Metric {
 public:
  static constexpr VarType kVarType = VarType::DurationStat;
  DurationStat() : Metric(kVarType) {}

  // Marks the start of an interval; the first mark opens the window.
  void Start(long long t);
  // Closes the interval begun at the last mark and starts the next one at t.
  void Lap(long long t);
  // Records the interval [begin, end].
  void Add(long long begin, long long end);

  DurationStatData<long long> Snapshot(bool reset);
  ClientMetric Collect() const override;
  // Starts over; the last mark stays.
  void Reset() override;

 private:
  void RecordLocked(long long d) REQUIRES(mutex_);
  DurationStatData<long long> SnapshotLocked() const REQUIRES(mutex_);
  void ResetLocked() REQUIRES(mutex_);

  mutable os::Mutex mutex_;
  DurationStatData<long long> data_ GUARDED_BY(mutex_);
  int64_t total_ GUARDED_BY(mutex_) = 0;
  int64_t lastMark_ GUARDED_BY(mutex_) = 0;     // 0: none
  int64_t windowStart_ GUARDED_BY(mutex_) = 0;  // 0: none
  int64_t windowEnd_ GUARDED_BY(mutex_) = 0;
};

template <typename T>
class ValueStat;

// Accumulates samples; updates take the short internal lock.
template <>
class ValueStat<double> final : public Metric {
 public:
  static constexpr VarType kVarType = VarType::ValueStat;
  ValueStat() : Metric(kVarType) {}

  void Add(double x);

  ValueStatData<double> Snapshot(bool reset);
  ClientMetric Collect() const override;
  // The next sample starts over.
  void Reset() override;

 private:
  ValueStatData<double> SnapshotLocked() const REQUIRES(mutex_);

  mutable os::Mutex mutex_;
  ValueStatData<double> data_ GUARDED_BY(mutex_);  // avg is filled only in snapshots
  double sum_ GUARDED_BY(mutex_) = 0;
};

}  // namespace metrics
