#pragma once
// A scalar reference of the sample value rules, written apart from the kernels: samples are
// decoded to exact numbers and re-encoded with plain arithmetic.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "media/sample_format_convert.h"

namespace media_test {

using SampleFormatConvert::SampleType;

struct TypeDesc {
  SampleType type;
  int bits;
  bool isFloat;
  int bytes;
  const char* name;
};

inline const std::vector<TypeDesc>& AllTypes() {
  static const std::vector<TypeDesc> types = {
      {SampleType::U8, 8, false, 1, "U8"},    {SampleType::S16, 16, false, 2, "S16"},
      {SampleType::S32, 32, false, 4, "S32"}, {SampleType::F32, 32, true, 4, "F32"},
      {SampleType::F64, 64, true, 8, "F64"},  {SampleType::S24, 24, false, 3, "S24"},
  };
  return types;
}

// Integer samples as their signed value (U8 without its offset); floats as their value.
inline double RefDecode(const TypeDesc& t, const uint8_t* p) {
  if (t.isFloat) {
    if (t.bits == 32) {
      float f;
      std::memcpy(&f, p, 4);
      return f;
    }
    double d;
    std::memcpy(&d, p, 8);
    return d;
  }
  if (t.bits == 8) return static_cast<double>(p[0]) - 128.0;
  int64_t v = 0;
  for (int b = t.bytes - 1; b >= 0; --b) v = v * 256 + p[b];
  const int64_t half = int64_t{1} << (t.bits - 1);
  if (v >= half) v -= 2 * half;
  return static_cast<double>(v);
}

inline void RefStoreInt(const TypeDesc& t, int64_t v, uint8_t* p) {
  if (t.bits == 8) v += 128;
  uint64_t u = static_cast<uint64_t>(v);
  for (int b = 0; b < t.bytes; ++b, u >>= 8) p[b] = static_cast<uint8_t>(u & 0xFF);
}

// The destination bytes of one sample converted by the value rules.
inline void RefConvert(const TypeDesc& dst, uint8_t* out, const TypeDesc& src, const uint8_t* in) {
  const double v = RefDecode(src, in);
  if (dst.isFloat) {
    const double value = src.isFloat ? v : v / std::ldexp(1.0, src.bits - 1);
    if (dst.bits == 32) {
      const float f = static_cast<float>(value);
      std::memcpy(out, &f, 4);
    } else {
      std::memcpy(out, &value, 8);
    }
    return;
  }
  const double full = std::ldexp(1.0, dst.bits - 1);
  if (src.isFloat) {
    double scaled = std::trunc(v * full);
    if (std::isnan(scaled)) scaled = 0;
    scaled = std::fmin(std::fmax(scaled, -full), full - 1);
    RefStoreInt(dst, static_cast<int64_t>(scaled), out);
    return;
  }
  // Integer to integer: the value times 2^(dst - src bits), rounded toward minus infinity.
  const double shifted = std::floor(std::ldexp(v, dst.bits - src.bits));
  RefStoreInt(dst, static_cast<int64_t>(shifted), out);
}

// A varied sample of a type: extremes, zero and a spread of values.
inline void RefPattern(const TypeDesc& t, uint64_t i, uint8_t* out) {
  static const double kFloats[] = {-1.0, 1.0, 0.0, -0.5, 0.999, 1.5, -2.0, 0.25, -0.0001, 0.7071};
  if (t.isFloat) {
    const double v = kFloats[i % 10] * (1.0 - (i / 10) * 1e-3);
    if (t.bits == 32) {
      const float f = static_cast<float>(v);
      std::memcpy(out, &f, 4);
    } else {
      std::memcpy(out, &v, 8);
    }
    return;
  }
  const int64_t half = int64_t{1} << (t.bits - 1);
  const int64_t values[] = {-half,        half - 1,        0,       -1, 1, half / 2, -half / 3,
                            12345 % half, -(12345 % half), half / 7};
  RefStoreInt(t, values[i % 10] + static_cast<int64_t>(i / 10) % 3, out);
}

}  // namespace media_test
