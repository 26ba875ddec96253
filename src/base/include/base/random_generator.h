#pragma once
#include <cstdint>

// Eight small multiplicative generators, one per byte at a rotating position, behind a shuffle
// table. Built without time seed it always gives the same sequence.
class RandomGenerator64 {
 public:
  explicit RandomGenerator64(bool timeSeeded);
  uint64_t Next();

 private:
  static constexpr int kTableSize = 119;
  uint64_t RawDraw();

  uint32_t s_[8];
  uint32_t lcg_ = 0;
  uint32_t selector_ = 1;
  uint64_t table_[kTableSize];
};
