#pragma once
// Pieces both wave devices share: the block ring memory and the wake event of the data thread.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "audiodev/wave_backend.h"

namespace media {

// The data thread's wake-up. The stream's thread sets it without the device lock; the flag stays
// set until the data thread has seen it, so a wake-up between its checks and its wait is not lost.
class WaveWakeEvent {
 public:
  void Set() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      set_ = true;
    }
    cv_.notify_one();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return set_; });
    set_ = false;
  }
  void WaitUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait_until(lock, deadline, [this] { return set_; });
    set_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool set_ = false;
};

// count blocks of length bytes in one allocation.
struct WaveBlockRing {
  struct Block {
    WaveBlock hdr;
    bool queued = false;  // capture: the block is with the driver
  };

  void Allocate(uint32_t count, uint32_t length, bool zero) {
    Free();
    memory.reset(zero ? new uint8_t[size_t(count) * length]() : new uint8_t[size_t(count) * length]);
    for (uint32_t i = 0; i < count; ++i) {
      blocks.push_back(std::make_unique<Block>());
      blocks.back()->hdr.data = memory.get() + size_t(i) * length;
    }
  }
  void Free() {
    blocks.clear();
    memory.reset();
  }
  size_t Size() const { return blocks.size(); }
  Block& operator[](size_t i) { return *blocks[i]; }

  std::vector<std::unique_ptr<Block>> blocks;
  std::unique_ptr<uint8_t[]> memory;
};

// (TotalFrames - 1) / ChunkFrames + 1: TotalFrames / ChunkFrames rounded up. Both must be non-zero.
inline uint32_t WaveBlockCount(uint32_t totalFrames, uint32_t chunkFrames) {
  return (totalFrames - 1) / chunkFrames + 1;
}

}  // namespace media
