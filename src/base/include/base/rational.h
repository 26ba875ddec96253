#pragma once
#include <cstdint>

namespace cmn {

// Unsigned ratio; a/b equals c/d when c*b == d*a. Its JSON form is in json/rational_json.h.
struct Rational {
  uint32_t numerator = 0;
  uint32_t denominator = 0;

  bool operator==(const Rational& o) const {
    return uint64_t{o.numerator} * denominator == uint64_t{o.denominator} * numerator;
  }
  bool operator!=(const Rational& o) const { return !(*this == o); }
  Rational Inverse() const { return {denominator, numerator}; }
  // 0.0 when the denominator is 0.
  double ToDouble() const { return denominator == 0 ? 0.0 : static_cast<double>(numerator) / denominator; }
};

}  // namespace cmn
