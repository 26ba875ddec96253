/*
 * Sums up durations as integers inside DurationStatistics and hands them out as a
 * DurationStatisticsData value, which can be printed, turned into text or logged without the
 * accumulator.
 */
#pragma once
// Durations between timestamps, summarised in one statistics line.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

struct DurationStatisticsData {
  // Null in a default-constructed value, so it has to be set before anything dereferences it.
  std::shared_ptr<std::wstring> name;
  int64_t steps = 0;
  // Starts at -1, which no forward-running duration can equal, so "no minimum yet" stays distinct
  // from a measured 0; max has no such mark.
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
