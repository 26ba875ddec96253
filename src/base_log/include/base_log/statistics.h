#pragma once
// Accumulators and gates for the per-minute statistics lines, and the error-report rate limiter.

#include "base/err_info.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace cmn {
// UTC seconds since 1970.
int64_t GetUtcSeconds();
}  // namespace cmn

// UTC seconds since 1970; tests inject their own, empty means the system clock.
using UtcSecondsClock = std::function<int64_t()>;

// Tells when a new wall-clock period (whole minutes since 1970, aligned) has begun.
class MinutePeriodGate {
 public:
  explicit MinutePeriodGate(uint32_t periodMinutes = 1, UtcSecondsClock clock = {});
  // The first call only arms the gate and returns false.
  bool IsNewPeriod();
  void SetPeriod(uint32_t minutes);
  // Remembers the current period without reporting it.
  void Arm();

 private:
  int64_t CurrentPeriod() const;

  int64_t _lastPeriod = 0;
  uint32_t _periodMinutes = 1;
  UtcSecondsClock _clock;
};

// Reports a failing operation once when it starts failing, then at most once a minute while it
// keeps failing, and once when it recovers. Thread-safe.
class ErrorState {
 public:
  explicit ErrorState(const std::wstring& info, UtcSecondsClock clock = {});
  virtual ~ErrorState() = default;

  bool IsOk() const { return _errorCount.load() == 0; }
  uint32_t GetErrorCount() const { return _errorCount.load(); }
  void SetInfo(const std::wstring& info);
  ErrInfo& SetState(ErrInfo& result);

 private:
  std::wstring _info;
  std::atomic<uint32_t> _errorCount{0};
  MinutePeriodGate _gate;
  std::mutex _mutex;
};

struct DurationStatisticsData {
  std::shared_ptr<std::wstring> name;
  int64_t steps = 0;
  int64_t min = -1;
  int64_t max = 0;
  int64_t avg = 0;
  int64_t sum = 0;
  int64_t span = 0;
  double ratio = 0;
  int64_t maxTime = 0;  // 100-ns units since 1970

  void Print(std::wostream& out) const;
  std::wstring ToString() const;
  void Log() const;
};

std::wostream& operator<<(std::wostream& out, const DurationStatisticsData& data);

// Durations between timestamps in the owner's tick unit. Not thread-safe.
class DurationStatistics {
 public:
  explicit DurationStatistics(const std::wstring& name);

  void Init(int divider, double scale);
  void SetScale(int divider, double scale);
  void Start(int64_t t);
  void Step(int64_t t);
  void AddInterval(int64_t begin, int64_t end);
  void Reset();
  DurationStatisticsData GetData(bool reset);
  void PrintAndReset(std::wostream& out);
  void LogAndReset();

 private:
  void Account(int64_t d);

  std::shared_ptr<std::wstring> _name;
  int64_t _steps = 0;
  int64_t _min = -1;
  int64_t _max = 0;
  int64_t _sum = 0;
  int64_t _maxTime = 0;
  int _divider = 1;
  double _scale = 1.0;
  int64_t _previous = 0;
  int64_t _first = 0;
  int64_t _last = 0;
};

struct ValueStatisticsData {
  std::shared_ptr<std::wstring> name;
  uint64_t count = 0;
  double avg = 0;
  uint64_t min = 0;
  uint64_t max = 0;
  int64_t maxTime = 0;
  int precision = 0;

  void Print(std::wostream& out) const;
};

class ValueStatistics {
 public:
  ValueStatistics(const std::wstring& name, double scale = 1.0, int precision = 0);
  void AddValue(uint64_t v);
  void Reset() { _count = 0; }
  ValueStatisticsData GetData(bool reset);

 private:
  double _scale;
  uint64_t _sum = 0;
  std::shared_ptr<std::wstring> _name;
  uint64_t _count = 0;
  uint64_t _min = 0;
  uint64_t _max = 0;
  int64_t _maxTime = 0;
  int _precision;
};

// Spacing of periodic events with a histogram, logged once per period. Not thread-safe.
class IntervalHistogram {
 public:
  struct Results {
    uint64_t N = 0;
    double E = 0, J = 0, S = 0;
    double Min = 2147483647.0, Max = -2147483648.0;
    int64_t maxTime = 0;  // 100-ns units since 1970
  };

  explicit IntervalHistogram(const std::wstring& name, UtcSecondsClock clock = {});
  // Ends the process on ticksPerSecond < 1, unitsPerSecond 0 or least >= greatest.
  void Init(bool simple, int64_t periodMinutes, int64_t ticksPerSecond, uint32_t unitsPerSecond, int least,
            int greatest);
  void AddTimestamp(int64_t t);
  void Compute();
  void Log();
  void LogAndReset();
  void Reset();
  // The text Log writes; empty when there is nothing to print.
  std::wstring GetText();
  Results GetResults() const { return _published; }
  const std::vector<uint64_t>& GetBuckets() const { return _buckets; }

  bool enabled = true;
  bool printHistogram = false;
  std::map<std::wstring, int> extras;

 private:
  std::wstring _name;
  std::vector<uint64_t> _buckets;
  int64_t _ticksPerSecond = 1;
  uint32_t _unitsPerSecond = 1;
  int _leastMinus1 = 0;
  int _greatestPlus1 = 0;
  int64_t _halfTickRate = 0;
  int64_t _previous = 0;
  uint64_t _n = 0;
  double _e = 0, _j = 0, _s = 0;
  double _min = 2147483647.0, _max = -2147483648.0;
  int64_t _maxTime = 0;
  Results _published;
  bool _simple = false;
  int64_t _lastPeriod = 0;
  int64_t _periodMinutes = 1;
  UtcSecondsClock _clock;
};

// Follows a wanted state only after it has been wanted for a delay.
class DebouncedFlag {
 public:
  using SteadyMsClock = std::function<int64_t()>;
  explicit DebouncedFlag(bool initial = false, SteadyMsClock clock = {});
  // True when the state changed.
  bool Update(bool wanted);
  bool GetState() const { return _state; }

  uint32_t switchOnDelayMs = 0;
  uint32_t switchOffDelayMs = 0;

 private:
  int64_t _timerStart = 0;
  bool _state;
  SteadyMsClock _clock;
};
