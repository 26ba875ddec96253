#include "decimal_real.h"

#include <charconv>
#include <cmath>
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

}  // namespace

bool QuickReal(const DecimalParts& parts, double& value) {
  // At most 2^53 as one integer and a power of ten up to 22: both are exact doubles, so one
  // multiplication or division is correctly rounded.
  if (parts.fractionDigits > 18 || parts.mantissa > kExactInteger / kPowers[parts.fractionDigits])
    return false;
  const uint64_t digits = parts.mantissa * kPowers[parts.fractionDigits] + parts.fraction;
  const int64_t scale = SignedExponent(parts) - parts.fractionDigits;
  if (digits > kExactInteger || scale < -22 || scale > 22) return false;
  double v = static_cast<double>(digits);
  v = scale < 0 ? v / kRealPowers[-scale] : v * kRealPowers[scale];
  value = parts.negative ? -v : v;
  return true;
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
