/*
 * Keeps the running median and sum of the last n values in two sorted halves, the lower holding as
 * many nodes as the upper or one more. Slots form a ring in order of age, each pointing at its
 * node, so a push finds the oldest value without a search.
 */
#include "rtp/median_filter.h"

#include <iterator>
#include <utility>

namespace dsp {

void MedianFilter::Reset(size_t n, double value) {
  lower_.clear();
  upper_.clear();
  slots_.assign(n, Slot{});
  size_ = n;
  head_ = 0;
  // Alternating halves start balanced: three values split two and one.
  for (size_t i = 0; i < n; ++i) {
    const bool lower = i % 2 == 0;
    slots_[i].lower = lower;
    slots_[i].it = (lower ? lower_ : upper_).insert(Node{value, i});
  }
  sum_ = static_cast<double>(n) * value;
}

void MedianFilter::Move(Half& from, Half::iterator it, Half& to, bool toLower) {
  auto node = from.extract(it);
  const size_t slot = node.value().slot;
  slots_[slot].it = to.insert(std::move(node));
  slots_[slot].lower = toLower;
}

void MedianFilter::Push(double x) {
  if (size_ == 0) return;
  // The oldest node leaves its half and comes back with the new value.
  Slot& oldest = slots_[head_];
  Half& from = oldest.lower ? lower_ : upper_;
  auto node = from.extract(oldest.it);
  sum_ += x - node.value().value;
  node.value().value = x;
  bool toLower;
  if (lower_.empty() || x < std::prev(lower_.end())->value)
    toLower = true;
  else if (upper_.empty() || x > upper_.begin()->value || upper_.size() < lower_.size())
    toLower = false;
  else
    toLower = true;
  oldest.it = (toLower ? lower_ : upper_).insert(std::move(node));
  oldest.lower = toLower;
  head_ = (head_ + 1) % size_;

  // From 1, 2 | 3 with 1 oldest, pushing 5 gives 2 | 3, 5; moving 3 down restores 2, 3 | 5, median
  // 3.
  if (lower_.size() < upper_.size())
    Move(upper_, upper_.begin(), lower_, true);
  else if (lower_.size() > upper_.size() + 1)
    Move(lower_, std::prev(lower_.end()), upper_, false);
}

double MedianFilter::Median() const {
  if (lower_.empty()) return 0;
  const double low = std::prev(lower_.end())->value;
  if (upper_.size() < lower_.size()) return low;
  return (low + upper_.begin()->value) / 2;
}

}  // namespace dsp
