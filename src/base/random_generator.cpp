/*
 * Produces 64-bit pseudo-random values from eight small multiplicative generators, one per result
 * byte, while a linear congruential generator rotates the byte positions. The constructor seeds
 * the state and fills a table with raw draws; Next hands out entries in an order picked by a
 * separate selector and refills each slot it used.
 */
#include "base/random_generator.h"

#include "base/time_utils.h"

namespace {

struct Gen {
  uint32_t a;
  uint32_t m;
};
constexpr Gen kGens[8] = {{13297, 32713}, {23563, 32717}, {14303, 32719}, {3301, 32749},
                          {19661, 32713}, {7027, 32717},  {23339, 32719}, {16057, 32749}};

}  // namespace

RandomGenerator64::RandomGenerator64(bool timeSeeded) {
  if (timeSeeded) {
    const uint64_t counter = cmn::GetPerfCounter();
    const uint64_t x = (static_cast<uint64_t>(cmn::GetUtcTime100ns()) + counter) ^ 0xF0F0F0F0DEADBEEFull;
    for (int i = 0; i < 8; ++i) {
      s_[i] = static_cast<uint32_t>((x >> (8 * i)) & 0xFF);
      // A zero state would stay zero under multiplication.
      if (s_[i] == 0) s_[i] = 1;
    }
    lcg_ = static_cast<uint32_t>(counter) + static_cast<uint32_t>(counter >> 32);
  } else {
    for (uint32_t& s : s_) s = 1;
    lcg_ = 0;
  }
  selector_ = 1;
  for (uint64_t& t : table_) t = RawDraw();
}

uint64_t RandomGenerator64::RawDraw() {
  lcg_ = lcg_ * 22695477u + 1u;
  const uint32_t p = lcg_ >> 29;
  uint64_t result = 0;
  for (uint32_t i = 0; i < 8; ++i) {
    s_[i] = (kGens[i].a * s_[i]) % kGens[i].m;
    // States run from 1 to m - 1, so the quotient stays within a byte: for m = 32713 the largest
    // is 32711 * 256 / 32712 = 255.
    const uint64_t byte = (uint64_t{s_[i] - 1} * 256u) / (kGens[i].m - 1);
    result |= byte << (8 * ((p + i) % 8));
  }
  return result;
}

uint64_t RandomGenerator64::Next() {
  selector_ = (selector_ * 17509u) % 32719u;
  // Maps the selector's range 1 to 32718 onto indices 0 to 118.
  const uint32_t i = ((selector_ - 1) * 119u) / 32718u;
  const uint64_t result = table_[i];
  table_[i] = RawDraw();
  return result;
}
