/*
 * Checks that unseeded generators repeat one sequence with few duplicates, and that a time-seeded
 * one departs from it.
 */
#include "base/random_generator.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(RandomGenerator64Test, UnseededIsReproducibleSeededDiffers) {
  RandomGenerator64 a(false), b(false);
  std::set<uint64_t> values;
  for (int i = 0; i < 1000; ++i) {
    const uint64_t x = a.Next();
    EXPECT_EQ(x, b.Next());
    values.insert(x);
  }
  EXPECT_GT(values.size(), 990u);
  RandomGenerator64 s(true);
  RandomGenerator64 u(false);
  int same = 0;
  for (int i = 0; i < 100; ++i) same += s.Next() == u.Next();
  // Single coincidences are allowed; only 100 equal draws fail.
  EXPECT_LT(same, 100);
}

}  // namespace
