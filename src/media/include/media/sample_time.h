#pragma once
// Time values of media buffers and files: frame counts, times in samples at a rate, rational
// times, and the exact rescale they rest on.
#include <cstdint>

#include "base/rational.h"

namespace media {

class SampleCounter {
 public:
  constexpr SampleCounter() = default;
  constexpr SampleCounter(int64_t value) : value_(value) {}
  constexpr operator int64_t() const { return value_; }
  constexpr int64_t Get() const { return value_; }

 private:
  int64_t value_ = 0;
};

enum class Rounding : int { TowardZero = 0, Up = 1, Down = 2, Nearest = 3 };

// out = value rescaled from base `from` to base `to` (a base is seconds per unit). False with out 0
// when a term is 0; false with out INT64_MAX when the result does not fit.
bool ConvertSampleCount(int64_t value, cmn::Rational from, cmn::Rational to, int64_t& out, Rounding mode);

struct RationalTime;

// A count of 1/rate seconds; rate 0 holds no time.
struct SampleTime {
  int64_t count = 0;
  uint32_t rate = 0;

  constexpr SampleTime() = default;
  constexpr SampleTime(int64_t c, uint32_t r) : count(c), rate(r) {}
  constexpr SampleTime(SampleCounter c, uint32_t r) : count(c.Get()), rate(r) {}

  SampleTime operator+(SampleCounter frames) const { return {count + frames.Get(), rate}; }
  bool operator==(const SampleTime&) const = default;

  // Rounded up; 0 without a rate or on overflow.
  int64_t ToMicroseconds() const;
  int64_t ToMilliseconds() const;
  double ToSeconds() const;
  // Rescaled to this rate, rounded down; false (unchanged) without rates or on overflow.
  bool Assign(const SampleTime& other);
  bool Assign(const RationalTime& other);
  void Clear() { count = 0, rate = 0; }
  // Truncated toward zero; false without a rate.
  bool SetSeconds(double seconds);
};

// A count of base.numerator / base.denominator seconds.
struct RationalTime {
  int64_t count = 0;
  cmn::Rational base;

  constexpr RationalTime() = default;
  constexpr RationalTime(int64_t c, cmn::Rational b) : count(c), base(b) {}

  int64_t ToMicroseconds() const;
  double ToSeconds() const;
  bool Assign(const RationalTime& other);
  bool Assign(const SampleTime& other);
  void Clear() { count = 0, base = {}; }
  // count = seconds / base, truncated toward zero; false when a base term is 0.
  bool SetSeconds(double seconds);
};

}  // namespace media
