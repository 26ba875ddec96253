#pragma once
// The double of a decimal number as the parser read it (internal to the library): one rule for
// the character-driven parser and the whole-text reader, so both give the same value.

#include <cstdint>
#include <string>

namespace JSON::detail {

struct DecimalParts {
  bool negative;
  uint64_t mantissa;       // the integer digits
  uint64_t fraction;       // the fraction digits as an integer
  int64_t fractionDigits;  // how many (leading zeros included)
  int64_t exponent;        // the exponent's magnitude
  bool exponentNegative;
};

// The correctly rounded value when the digits and the power of ten are exact doubles, or when a
// 128-bit product of at most 19 leading digits and a power of five decides it; false otherwise
// (then ExactReal decides).
bool QuickReal(const DecimalParts& parts, double& value);

// The correctly rounded value of text (sign, integer digits, '.', fraction digits: the number as
// read up to its exponent), which is left as it was. False when the value has no finite double
// (too small reads as zero).
bool ExactReal(const DecimalParts& parts, std::string& text, double& value);

}  // namespace JSON::detail
