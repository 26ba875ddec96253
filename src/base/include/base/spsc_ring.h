#pragma once
// os::SpscRing: a fixed-capacity lock-free ring between one producer thread and one consumer
// thread, for handing blocks to and from an audio thread that must never wait on a lock. The slots
// are allocated by the constructor; nothing is allocated afterwards.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace os {

template <class T>
class SpscRing {
 public:
  // capacity is at least 1. The slots are default-constructed once and reused: a popped slot keeps
  // its value (moved from) until the producer overwrites it.
  explicit SpscRing(size_t capacity)
      : capacity_(capacity ? capacity : 1), slots_(std::make_unique<T[]>(capacity_)) {}
  SpscRing(const SpscRing&) = delete;
  SpscRing& operator=(const SpscRing&) = delete;

  // Producer only. False (the item left as it was) when the ring is full.
  bool TryPush(const T& item) {
    T* slot = BeginWrite();
    if (!slot) return false;
    *slot = item;
    EndWrite();
    return true;
  }
  bool TryPush(T&& item) {
    T* slot = BeginWrite();
    if (!slot) return false;
    *slot = std::move(item);
    EndWrite();
    return true;
  }
  // Producer only: the next free slot to fill in place, or null when full; EndWrite publishes it.
  T* BeginWrite() {
    const uint64_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - headCache_ == capacity_) {
      headCache_ = head_.load(std::memory_order_acquire);
      if (tail - headCache_ == capacity_) return nullptr;
    }
    return &slots_[tail % capacity_];
  }
  void EndWrite() { tail_.store(tail_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

  // Consumer only. False (out untouched) when the ring is empty.
  bool TryPop(T& out) {
    T* slot = BeginRead();
    if (!slot) return false;
    out = std::move(*slot);
    EndRead();
    return true;
  }
  // Consumer only: the oldest slot to read in place, or null when empty; EndRead frees it.
  T* BeginRead() {
    const uint64_t head = head_.load(std::memory_order_relaxed);
    if (head == tailCache_) {
      tailCache_ = tail_.load(std::memory_order_acquire);
      if (head == tailCache_) return nullptr;
    }
    return &slots_[head % capacity_];
  }
  void EndRead() { head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

  // Either side; a snapshot that may be stale by the time it is used.
  size_t Size() const {
    const uint64_t head = head_.load(std::memory_order_acquire);  // first: the tail is never behind it
    return static_cast<size_t>(tail_.load(std::memory_order_acquire) - head);
  }
  bool Empty() const { return Size() == 0; }
  size_t Capacity() const { return capacity_; }

 private:
  // Producer and consumer indices on cache lines of their own, so neither side's writes slow the
  // other's reads; each side keeps a copy of the other's index and reads it again only when needed.
  static constexpr size_t kLine = 64;

  const size_t capacity_;
  const std::unique_ptr<T[]> slots_;
  alignas(kLine) std::atomic<uint64_t> tail_{0};  // written by the producer
  uint64_t headCache_ = 0;                        // producer only
  alignas(kLine) std::atomic<uint64_t> head_{0};  // written by the consumer
  uint64_t tailCache_ = 0;                        // consumer only
};

}  // namespace os
