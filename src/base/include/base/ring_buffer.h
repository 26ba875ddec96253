#pragma once
#include <cstddef>
#include <memory>
#include <vector>

namespace cmn {

// Fixed-capacity ring of shared pointers. Not locked: its owner serialises access.
template <class T>
class RingBuffer {
 public:
  explicit RingBuffer(size_t capacity) : slots_(capacity) {}

  // False when full (the caller decides whether to retry or drop).
  bool Push(std::shared_ptr<T> item) {
    if (count_ == slots_.size()) return false;
    slots_[(head_ + count_) % slots_.size()] = std::move(item);
    ++count_;
    return true;
  }
  // The oldest element, or an empty pointer.
  std::shared_ptr<T> Pop() {
    if (count_ == 0) return {};
    std::shared_ptr<T> item = std::move(slots_[head_]);
    head_ = (head_ + 1) % slots_.size();
    --count_;
    return item;
  }

  size_t size() const { return count_; }
  size_t capacity() const { return slots_.size(); }
  bool empty() const { return count_ == 0; }

 private:
  std::vector<std::shared_ptr<T>> slots_;
  size_t head_ = 0;
  size_t count_ = 0;
};

}  // namespace cmn
