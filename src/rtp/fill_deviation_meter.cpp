/*
 * Add evicts old entries, stores the new deviation and adjusts the running sums, so Mean never
 * walks the ring. Init must come first, as it sizes the ring and the median that Reset refills.
 */
#include "rtp/fill_deviation_meter.h"

void FillDeviationMeter::Init(uint64_t period, uint64_t window, uint64_t ringSize, uint64_t medianSize) {
  period_ = period;
  window_ = window ? window : ringSize;
  entries_.assign(ringSize, Entry{});
  median_.Reset(medianSize, 0.0);
  Reset();
}

void FillDeviationMeter::Reset() {
  sum_ = weightSum_ = 0;
  head_ = count_ = 0;
  sincePush_ = total_ = 0;
  median_.Fill(0.0);
}

void FillDeviationMeter::DropOldest() {
  const Entry& oldest = entries_[head_];
  sum_ -= oldest.deviation;
  weightSum_ -= oldest.weight;
  head_ = (head_ + 1) % entries_.size();
  --count_;
}

void FillDeviationMeter::Add(int64_t deviation, uint64_t frames) {
  total_ += frames;
  if (!entries_.empty()) {
    while (count_ > 0 && (count_ == entries_.size() || static_cast<uint64_t>(weightSum_ + 1) > window_)) DropOldest();
    // Eviction has freed this slot; in a full ring it was the oldest entry's.
    entries_[(head_ + count_) % entries_.size()] = Entry{deviation, 1};
    ++count_;
    sum_ += deviation;
    weightSum_ += 1;
  }
  sincePush_ += frames;
  // With period 480 and steps of 160, the fourth Add reaches 640, pushes a mean and carries 160
  // over.
  if (sincePush_ > period_) {
    median_.Push(Mean());
    sincePush_ -= period_;
  }
}

double FillDeviationMeter::Mean() const {
  return count_ == 0 ? 0.0 : static_cast<double>(sum_) / static_cast<double>(count_);
}
