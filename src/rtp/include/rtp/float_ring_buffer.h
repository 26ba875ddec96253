#pragma once
// A growable ring of 32-bit float samples with a scratch area for runs that must be contiguous.
// No lock: the owner locks.
#include <algorithm>
#include <cstddef>
#include <vector>

class FloatRingBuffer {
 public:
  size_t Capacity() const { return storage_.size(); }
  size_t Count() const { return count_; }
  size_t Free() const { return storage_.size() - count_; }
  size_t ReadPos() const { return readPos_; }

  // Copies up to n samples from `offset` after the oldest, without removing them; the number copied.
  size_t Read(float* dst, size_t offset, size_t n) const;
  // Appends n samples, growing the capacity when needed.
  void Write(const float* src, size_t n);
  // Capacity at least n; wrapped content is laid out from index 0.
  void Reserve(size_t n);
  // The next n samples as one run (in the scratch when they wrap); null when fewer are held.
  const float* Peek(size_t n);
  // Removes the n oldest samples (all when fewer are held); the capacity is kept.
  void DropFront(size_t n);
  // Copies and removes up to n of the oldest samples; the number taken.
  size_t Pop(float* dst, size_t n);
  // Appends n samples that writer(dst, count, offset) produces in place: once, or twice when the run
  // wraps (the second call's offset is the first run's length). Returns the last call's result;
  // true when n is 0.
  template <class Writer>
  bool WriteFrom(Writer&& writer, size_t n) {
    if (n == 0) return true;
    if (Free() < n) Reserve(count_ + n);
    const size_t capacity = storage_.size();
    const size_t pos = (readPos_ + count_) % capacity;
    const size_t run = capacity - pos;
    bool result;
    if (run < n) {
      writer(storage_.data() + pos, run, size_t{0});
      result = writer(storage_.data(), n - run, run);
    } else {
      result = writer(storage_.data() + pos, n, size_t{0});
    }
    count_ += n;
    return result;
  }
  // Storage and scratch emptied (capacity 0).
  void Clear();

 private:
  std::vector<float> storage_;
  std::vector<float> scratch_;
  size_t readPos_ = 0;
  size_t count_ = 0;
};
