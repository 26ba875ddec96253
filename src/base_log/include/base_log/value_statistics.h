/*
 * Accumulates unsigned samples and hands out their summary as a separate value that can be
 * printed.
 */
#pragma once
// Count, mean, minimum and maximum of sampled values, summarised in one statistics line.

#include <cstdint>
#include <memory>
#include <string>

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
  // Clears the count alone: _sum, _min, _max and _maxTime keep their old values, so they mean
  // nothing while _count is 0.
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
