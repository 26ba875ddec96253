/*
 * Converts media time counts between time bases given as fractions of a second, using exact
 * integer arithmetic and a chosen rounding. The microsecond and millisecond getters and the Assign
 * methods go through ConvertSampleCount: the getters round up and give 0 on failure, while Assign
 * rounds down and leaves the count as it was. The methods that work in double seconds compute
 * directly, and SetSeconds drops the fraction toward zero. A zero rate or a zero term in a base is
 * refused or read as 0.
 */
#include "media/sample_time.h"

#include <cmath>
#include <limits>
#include <numeric>

namespace media {

// Computes value * from / to as value * n / d, rounding once. On false, out is 0 for a base with a
// zero term but int64 max for an overflow, even of a negative value, so test the result before
// using out.
bool ConvertSampleCount(int64_t value, cmn::Rational from, cmn::Rational to, int64_t& out, Rounding mode) {
  out = 0;
  if (from.numerator == 0 || from.denominator == 0 || to.numerator == 0 || to.denominator == 0) return false;
  if (value == 0) return true;
  uint64_t n = uint64_t{from.numerator} * to.denominator;
  uint64_t d = uint64_t{to.numerator} * from.denominator;
  // Equal fractions such as 1/2 and 2/4 end here, so the count is copied unrounded and even int64
  // min passes.
  if (n == d) {
    out = value;
    return true;
  }
  const uint64_t g = std::gcd(n, d);
  n /= g;
  d /= g;
  const bool negative = value < 0;
  // Negating as unsigned keeps int64 min defined; its magnitude is 2^63.
  const uint64_t magnitude =
      negative ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  // Rounding acts on the magnitude, so Up enlarges positive values and Down enlarges negative
  // ones. From 1/48000 to 1/1000000, n/d reduces to 125/6: for 1, Up adds 5 and 130/6 gives 21;
  // for -1 it adds nothing and gives -20.
  unsigned __int128 adjust = 0;
  if ((mode == Rounding::Up && !negative) || (mode == Rounding::Down && negative))
    adjust = d - 1;
  else if (mode == Rounding::Nearest)
    adjust = d / 2;
  // The full product is exact in 128 bits, so large bases cannot wrap.
  const unsigned __int128 result = (static_cast<unsigned __int128>(magnitude) * n + adjust) / d;
  constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (result > kMax) {
    out = std::numeric_limits<int64_t>::max();
    return false;
  }
  out = negative ? -static_cast<int64_t>(result) : static_cast<int64_t>(result);
  return true;
}

namespace {
int64_t Rescale(int64_t count, cmn::Rational from, cmn::Rational to, Rounding mode) {
  int64_t out = 0;
  return ConvertSampleCount(count, from, to, out, mode) ? out : 0;
}
}  // namespace

int64_t SampleTime::ToMicroseconds() const { return Rescale(count, {1, rate}, {1, 1000000}, Rounding::Up); }
int64_t SampleTime::ToMilliseconds() const { return Rescale(count, {1, rate}, {1, 1000}, Rounding::Up); }
double SampleTime::ToSeconds() const { return rate == 0 ? 0.0 : static_cast<double>(count) / rate; }

bool SampleTime::Assign(const SampleTime& other) {
  if (rate == 0 || other.rate == 0) return false;
  if (rate == other.rate) {
    count = other.count;
    return true;
  }
  int64_t out = 0;
  // A failed conversion still writes its output, so it goes to a local and count changes only on
  // success.
  if (!ConvertSampleCount(other.count, {1, other.rate}, {1, rate}, out, Rounding::Down)) return false;
  count = out;
  return true;
}

bool SampleTime::Assign(const RationalTime& other) {
  if (rate == 0) return false;
  int64_t out = 0;
  if (!ConvertSampleCount(other.count, other.base, {1, rate}, out, Rounding::Down)) return false;
  count = out;
  return true;
}

bool SampleTime::SetSeconds(double seconds) {
  if (rate == 0) return false;
  const double frames = static_cast<double>(rate) * seconds;
  // Out-of-range and non-finite inputs saturate rather than overflow the conversion.
  if (!(frames == frames)) return false;
  // The literal is 2^63, since int64 max has no exact double; doubles strictly between the two
  // limits fit the cast.
  if (frames >= 9.2233720368547758e18)
    count = std::numeric_limits<int64_t>::max();
  else if (frames <= -9.2233720368547758e18)
    count = std::numeric_limits<int64_t>::min();
  else
    count = static_cast<int64_t>(frames);
  return true;
}

int64_t RationalTime::ToMicroseconds() const { return Rescale(count, base, {1, 1000000}, Rounding::Up); }

double RationalTime::ToSeconds() const {
  if (base.numerator == 0 || base.denominator == 0) return 0.0;
  return static_cast<double>(base.numerator) / base.denominator * static_cast<double>(count);
}

bool RationalTime::Assign(const RationalTime& other) {
  int64_t out = 0;
  if (!ConvertSampleCount(other.count, other.base, base, out, Rounding::Down)) return false;
  count = out;
  return true;
}

bool RationalTime::Assign(const SampleTime& other) {
  int64_t out = 0;
  // A zero other.rate becomes a zero denominator here, which the conversion refuses.
  if (!ConvertSampleCount(other.count, {1, other.rate}, base, out, Rounding::Down)) return false;
  count = out;
  return true;
}

bool RationalTime::SetSeconds(double seconds) {
  if (base.numerator == 0 || base.denominator == 0) return false;
  const double units = seconds * base.denominator / base.numerator;
  if (!(units == units)) return false;
  if (units >= 9.2233720368547758e18)
    count = std::numeric_limits<int64_t>::max();
  else if (units <= -9.2233720368547758e18)
    count = std::numeric_limits<int64_t>::min();
  else
    count = static_cast<int64_t>(units);
  return true;
}

}  // namespace media
