#pragma once
// Records how far a buffer's fill is from its target at every ratio step, and once per period of
// processed frames pushes the mean of the kept entries into a median. No lock: the owner serialises.
#include <cstdint>
#include <vector>

#include "rtp/median_filter.h"

class FillDeviationMeter {
 public:
  // ringSize entries at most, and at most `window` of them (0: the ring's size).
  void Init(uint64_t period, uint64_t window, uint64_t ringSize, uint64_t medianSize);
  // Sums, positions, period counter and total to 0; the median refilled with 0.
  void Reset();
  void Add(int64_t deviation, uint64_t frames);
  double Median() const { return median_.Median(); }
  // Of the kept entries; 0 with none.
  double Mean() const;
  // Frames processed since the last reset.
  uint64_t Total() const { return total_; }

 private:
  struct Entry {
    int64_t deviation = 0;
    int64_t weight = 0;
  };
  void DropOldest();

  std::vector<Entry> entries_;
  int64_t sum_ = 0;
  uint64_t head_ = 0;
  uint64_t count_ = 0;
  int64_t weightSum_ = 0;
  uint64_t window_ = 0;
  uint64_t period_ = 0;
  uint64_t sincePush_ = 0;
  uint64_t total_ = 0;
  dsp::MedianFilter median_;
};
