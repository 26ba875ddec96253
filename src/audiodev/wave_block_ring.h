#pragma once
// The block ring of a wave device: count blocks of one length in one allocation.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "audiodev/wave_backend.h"

namespace media {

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
