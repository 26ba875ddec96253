#pragma once
// The bytes of partly received frames (texts and attachments) that the links of one manager may
// hold together. A link that would pass the bound is closed; so one peer cannot take all memory.

#include <atomic>
#include <cstddef>

namespace Network {

class FrameMemoryBudget {
 public:
  static constexpr size_t kDefaultLimit = size_t{64} << 20;

  explicit FrameMemoryBudget(size_t limit = kDefaultLimit) : limit_(limit) {}
  FrameMemoryBudget(const FrameMemoryBudget&) = delete;
  FrameMemoryBudget& operator=(const FrameMemoryBudget&) = delete;

  // Takes bytes from the budget; false (and nothing taken) when the total would pass the limit.
  bool TryTake(size_t bytes);
  void Give(size_t bytes);
  size_t Used() const { return used_.load(std::memory_order_relaxed); }
  size_t Limit() const { return limit_; }

 private:
  const size_t limit_;
  std::atomic<size_t> used_{0};
};

}  // namespace Network
