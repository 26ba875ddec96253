#include "decimal_real.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace JSON::detail {

namespace {

constexpr uint64_t kExactInteger = 1ull << 53;
constexpr uint64_t kPowers[19] = {1ull,
                                  10ull,
                                  100ull,
                                  1000ull,
                                  10000ull,
                                  100000ull,
                                  1000000ull,
                                  10000000ull,
                                  100000000ull,
                                  1000000000ull,
                                  10000000000ull,
                                  100000000000ull,
                                  1000000000000ull,
                                  10000000000000ull,
                                  100000000000000ull,
                                  1000000000000000ull,
                                  10000000000000000ull,
                                  100000000000000000ull,
                                  1000000000000000000ull};
constexpr double kRealPowers[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Past this size an exponent gives zero or infinity whatever the digits; clamping it keeps the
// exponent arithmetic free of overflow.
constexpr int64_t kExponentClamp = int64_t{1} << 60;

inline int64_t SignedExponent(const DecimalParts& parts) {
  const int64_t magnitude = parts.exponent > kExponentClamp ? kExponentClamp : parts.exponent;
  return parts.exponentNegative ? -magnitude : magnitude;
}

inline bool IsDigit(unsigned char c) { return static_cast<unsigned>(c - '0') < 10; }

constexpr int kSmallestPower = -342;
constexpr int kLargestPower = 308;
constexpr uint64_t kPowersOfFive[kLargestPower - kSmallestPower + 1][2] = {
#include "powers_of_five.inc"
};

// The double nearest w * 10^q (w > 0) from w times a 128-bit power of five, rounding to even;
// false when the product cannot decide, or the result would be subnormal, zero or infinite
// (those go the exact way).
bool ProductReal(uint64_t w, int64_t q, uint64_t& bits) {
  if (q < kSmallestPower || q > kLargestPower) return false;
  const int lz = __builtin_clzll(w);
  w <<= lz;
  const uint64_t* power = kPowersOfFive[q - kSmallestPower];
  unsigned __int128 product = static_cast<unsigned __int128>(w) * power[0];
  uint64_t high = static_cast<uint64_t>(product >> 64);
  uint64_t low = static_cast<uint64_t>(product);
  // 55 bits are needed; when the bits below them are all ones the lower word of the power
  // may carry into them.
  constexpr uint64_t kPrecisionMask = ~uint64_t{0} >> 55;
  if ((high & kPrecisionMask) == kPrecisionMask) {
    const uint64_t carry = static_cast<uint64_t>((static_cast<unsigned __int128>(w) * power[1]) >> 64);
    low += carry;
    if (carry > low) ++high;
  }
  // Outside these powers the truncated table is not exact enough when the low word is full.
  if (low == ~uint64_t{0} && (q < -27 || q > 55)) return false;
  const int upper = static_cast<int>(high >> 63);
  const int shift = upper + 64 - 52 - 3;
  uint64_t mantissa = high >> shift;
  // floor(log2(10^q)) + 63, by a fixed-point multiplication.
  int64_t exponent = (((152170 + 65536) * q) >> 16) + 63 + upper - lz + 1023;
  if (exponent <= 0) return false;
  // A product exactly halfway between two doubles rounds to even.
  if (low <= 1 && q >= -4 && q <= 23 && (mantissa & 3) == 1 && (mantissa << shift) == high)
    mantissa &= ~uint64_t{1};
  mantissa += mantissa & 1;
  mantissa >>= 1;
  if (mantissa >= (uint64_t{2} << 52)) {
    mantissa = uint64_t{1} << 52;
    ++exponent;
  }
  mantissa &= ~(uint64_t{1} << 52);
  if (exponent >= 0x7FF) return false;
  bits = mantissa | (static_cast<uint64_t>(exponent) << 52);
  return true;
}

constexpr uint64_t kMaxDigits19 = 10000000000000000000ull;

inline int DigitCount(uint64_t v) {
  int n = 1;
  while (n < 19 && v >= kPowers[n]) ++n;
  return n;
}

// The nearest double from at most 19 leading digits: exact when no digit is cut, else when the
// digits cut cannot change the result (w and w + 1 give the same double).
bool NearestReal(const DecimalParts& parts, double& value) {
  const int64_t fd = parts.fractionDigits;
  const int64_t e = SignedExponent(parts);
  uint64_t w;
  int64_t q;
  bool cut = false;
  if (parts.mantissa == 0) {
    w = parts.fraction;
    q = e - fd;
  } else if (fd <= 18 && !__builtin_mul_overflow(parts.mantissa, kPowers[fd], &w) &&
             !__builtin_add_overflow(w, parts.fraction, &w)) {
    q = e - fd;
  } else {
    const int m = DigitCount(parts.mantissa);
    const int keep = 19 - m;  // fraction digits kept; fewer than fd here
    if (keep < 0 || keep >= fd || fd - keep > 18) return false;
    const uint64_t divisor = kPowers[fd - keep];
    w = parts.mantissa * kPowers[keep] + parts.fraction / divisor;
    if (w >= kMaxDigits19) return false;
    cut = parts.fraction % divisor != 0;
    q = e - keep;
  }
  if (w == 0) return false;
  uint64_t bits;
  if (!ProductReal(w, q, bits)) return false;
  if (cut) {
    uint64_t above;
    if (!ProductReal(w + 1, q, above) || above != bits) return false;
  }
  if (parts.negative) bits |= uint64_t{1} << 63;
  std::memcpy(&value, &bits, sizeof value);
  return true;
}

}  // namespace

bool QuickReal(const DecimalParts& parts, double& value) {
  // At most 2^53 as one integer and a power of ten up to 22: both are exact doubles, so one
  // multiplication or division is correctly rounded.
  uint64_t digits;
  if (parts.fractionDigits <= 18 &&
      !__builtin_mul_overflow(parts.mantissa, kPowers[parts.fractionDigits], &digits) &&
      !__builtin_add_overflow(digits, parts.fraction, &digits)) {
    const int64_t scale = SignedExponent(parts) - parts.fractionDigits;
    if (digits <= kExactInteger && scale >= -22 && scale <= 22) {
      double v = static_cast<double>(digits);
      v = scale < 0 ? v / kRealPowers[-scale] : v * kRealPowers[scale];
      value = parts.negative ? -v : v;
      return true;
    }
  }
  return NearestReal(parts, value);
}

bool ExactReal(const DecimalParts& parts, std::string& text, double& value) {
  // The exponent is appended in canonical form.
  const int64_t e = SignedExponent(parts);
  const size_t digitsEnd = text.size();
  char expText[24];
  expText[0] = 'e';
  auto [expEnd, expEc] = std::to_chars(expText + 1, expText + sizeof expText, e);
  text.append(expText, static_cast<size_t>(expEnd - expText));
  value = 0.0;
  const char* first = text.data();
  const char* last = first + text.size();
  auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec == std::errc::result_out_of_range) {
    // Too large or too small for a double, as the magnitude says: too small reads as zero, too
    // large is refused (a double has no finite value for it and the writer no text).
    size_t i = parts.negative ? 1 : 0;
    while (i < digitsEnd && text[i] == '0') ++i;
    int64_t integerDigits = 0;
    while (i < digitsEnd && IsDigit(static_cast<unsigned char>(text[i]))) ++i, ++integerDigits;
    int64_t magnitude;
    if (integerDigits > 0) {
      magnitude = e > 0 ? e : e + integerDigits;
    } else {
      int64_t zeros = 0;
      if (i < digitsEnd && text[i] == '.') ++i;
      while (i < digitsEnd && text[i] == '0') ++i, ++zeros;
      magnitude = e < 0 ? e : e - zeros;
    }
    text.resize(digitsEnd);
    if (magnitude > 0) return false;
    value = parts.negative ? -0.0 : 0.0;
  } else if (ec != std::errc()) {
    value = 0.0;
  }
  text.resize(digitsEnd);
  return std::isfinite(value);
}

}  // namespace JSON::detail
