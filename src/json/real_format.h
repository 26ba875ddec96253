#pragma once
// Shortest round-trip text of a double (Grisu2 digits, this library's own layout).
#include <cstddef>

namespace JSON::detail {

// Digits of a finite, positive, non-zero v: value = digits x 10^exponent. Returns the digit
// count (1 to 17); digits gets no terminator.
int Grisu2Digits(double v, char* digits, int& exponent);

// The JSON text of a finite v into out (at least 32 chars), always with a '.' or an 'e'.
// Returns the length.
size_t FormatReal(double v, char* out);

}  // namespace JSON::detail
