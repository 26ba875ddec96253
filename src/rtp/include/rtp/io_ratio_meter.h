#pragma once
// Measures input frames per output frame over a long window of output: closed measurements of at
// least a minimum chunk of output each, summed over the ring until the sums cover the window. The
// median of the ratios at the closings gives the soxr buffer's r_fix. No lock: the owner serialises.
#include <cstdint>
#include <vector>

#include "rtp/median_filter.h"

class IoRatioMeter {
 public:
  // Ring of window / minimumChunk + 10 entries (none for a window of 0).
  void Init(uint64_t rate, uint64_t window, uint64_t minimumChunk);
  // Sums, positions and pendings to 0; storage and settings stay.
  void Clear();
  // Counted only inside a measurement (after its first output).
  void OnInput(uint64_t frames);
  // True when the call closed a measurement; the owner then pushes GetRatio into the median.
  bool OnOutput(uint64_t frames);
  // sum in / sum out; 1.0 before any closed measurement.
  double GetRatio() const;

  dsp::MedianFilter& Median() { return median_; }
  double GetInitialRatio() const { return initialRatio_; }
  void SetInitialRatio(double ratio) { initialRatio_ = ratio; }
  uint64_t GetCapacity() const { return capacity_; }

 private:
  struct Entry {
    uint32_t in = 0;
    uint32_t out = 0;
  };

  std::vector<Entry> entries_;
  uint64_t capacity_ = 0;
  uint64_t head_ = 0;
  uint64_t count_ = 0;
  uint64_t sumIn_ = 0;
  uint64_t sumOut_ = 0;
  uint64_t rate_ = 0;  // kept, not used
  uint64_t window_ = 0;
  uint64_t minimumChunk_ = 0;
  uint32_t pendingIn_ = 0;
  uint32_t pendingOut_ = 0;
  dsp::MedianFilter median_;
  double initialRatio_ = 1.0;
};
