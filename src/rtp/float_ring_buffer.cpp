/*
 * Keeps the samples as a read position and a count over a vector, so content may run past the end
 * and continue at index 0. Write appends behind the content and Read copies from it, each in at
 * most two pieces; Pop is a Read followed by moving the read position. Growth goes through
 * Reserve, which may move the storage and so ends the validity of pointers from Peek.
 */
#include "rtp/float_ring_buffer.h"

#include <cstring>

size_t FloatRingBuffer::Read(float* dst, size_t offset, size_t n) const {
  if (count_ == 0 || offset >= count_ || !dst) return 0;
  n = std::min(n, count_ - offset);
  if (n == 0) return 0;
  const size_t capacity = storage_.size();
  size_t start = readPos_ + offset;
  // Both terms are below the capacity, so one subtraction is enough to wrap.
  if (start >= capacity) start -= capacity;
  const size_t first = std::min(n, capacity - start);
  std::memcpy(dst, storage_.data() + start, first * sizeof(float));
  if (first < n) std::memcpy(dst + first, storage_.data(), (n - first) * sizeof(float));
  return n;
}

void FloatRingBuffer::Write(const float* src, size_t n) {
  if (!src || n == 0) return;
  // This must precede the position arithmetic, since Reserve can change both the capacity and
  // readPos_.
  if (storage_.size() < count_ + n) Reserve(count_ + n);
  const size_t capacity = storage_.size();
  size_t pos = readPos_ + count_;
  if (pos >= capacity) pos -= capacity;
  const size_t first = std::min(n, capacity - pos);
  std::memcpy(storage_.data() + pos, src, first * sizeof(float));
  if (first < n) std::memcpy(storage_.data(), src + first, (n - first) * sizeof(float));
  count_ += n;
}

void FloatRingBuffer::Reserve(size_t n) {
  const size_t capacity = storage_.size();
  if (capacity >= n) return;
  if (readPos_ + count_ <= capacity) {
    storage_.resize(n, 0.0f);
    return;
  }
  std::vector<float> grown(n, 0.0f);
  // With capacity 8, read position 5 and count 6, three samples come from the tail and three from
  // index 0.
  const size_t first = capacity - readPos_;
  std::memcpy(grown.data(), storage_.data() + readPos_, first * sizeof(float));
  std::memcpy(grown.data() + first, storage_.data(), (count_ - first) * sizeof(float));
  storage_.swap(grown);
  readPos_ = 0;
}

const float* FloatRingBuffer::Peek(size_t n) {
  if (count_ < n || count_ == 0) return nullptr;
  const size_t capacity = storage_.size();
  if (capacity - readPos_ >= n) return storage_.data() + readPos_;
  scratch_.resize(n);
  Read(scratch_.data(), 0, n);
  return scratch_.data();
}

void FloatRingBuffer::DropFront(size_t n) {
  const size_t d = std::min(n, count_);
  if (d == 0) return;
  // Moving the read position drops the same samples as a compaction would, without copying.
  readPos_ = (readPos_ + d) % storage_.size();
  count_ -= d;
}

size_t FloatRingBuffer::Pop(float* dst, size_t n) {
  const size_t m = Read(dst, 0, n);
  // Leaving here also keeps the modulo below from dividing by zero after Clear.
  if (m == 0) return 0;
  readPos_ = (readPos_ + m) % storage_.size();
  count_ -= m;
  return m;
}

void FloatRingBuffer::Clear() {
  storage_.clear();
  storage_.shrink_to_fit();
  scratch_.clear();
  scratch_.shrink_to_fit();
  readPos_ = 0;
  count_ = 0;
}
