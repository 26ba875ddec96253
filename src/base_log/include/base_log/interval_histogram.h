#pragma once
// Spacing of periodic events with a histogram, logged once per period.

#include "base_log/period_gate.h"
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Spacing of periodic events with a histogram, logged once per period. Not thread-safe.
class IntervalHistogram {
 public:
  struct Results {
    uint64_t N = 0;
    double E = 0, J = 0, S = 0;
    double Min = 2147483647.0, Max = -2147483648.0;
    int64_t maxTime = 0;  // 100-ns units since 1970
  };

  // clock: UTC time of the per-minute output; null: the system clock. Must outlive the histogram.
  explicit IntervalHistogram(const std::wstring& name, const cmn::Clock* clock = nullptr);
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
  const cmn::Clock* _clock = nullptr;
};
