#pragma once
// The six linear sample types, the per-sample value rule between any two of them, and the row and
// block converters built on it. Samples are least significant byte first; U8 carries an offset of
// 128; S24 is three packed bytes. Float to integer truncates toward zero and saturates; NaN gives 0.
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace SampleFormatConvert {

enum class SampleType : uint8_t { U8, S16, S32, F32, F64, S24, None };

// None for a pair that is no sample type.
constexpr SampleType SampleTypeOf(int bits, bool isFloat) {
  if (isFloat) return bits == 32 ? SampleType::F32 : bits == 64 ? SampleType::F64 : SampleType::None;
  switch (bits) {
    case 8:
      return SampleType::U8;
    case 16:
      return SampleType::S16;
    case 24:
      return SampleType::S24;
    case 32:
      return SampleType::S32;
    default:
      return SampleType::None;
  }
}

struct U8 {
  static constexpr SampleType kType = SampleType::U8;
  static constexpr int kBits = 8, kBytes = 1;
  static constexpr bool kFloat = false;
  using Value = int32_t;
  static Value Load(const uint8_t* p) { return static_cast<int32_t>(p[0]) - 128; }
  static void Store(uint8_t* p, Value v) { p[0] = static_cast<uint8_t>(v + 128); }
};

struct S16 {
  static constexpr SampleType kType = SampleType::S16;
  static constexpr int kBits = 16, kBytes = 2;
  static constexpr bool kFloat = false;
  using Value = int32_t;
  static Value Load(const uint8_t* p) {
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
  static void Store(uint8_t* p, Value v) {
    const int16_t s = static_cast<int16_t>(v);
    std::memcpy(p, &s, 2);
  }
};

struct S24 {
  static constexpr SampleType kType = SampleType::S24;
  static constexpr int kBits = 24, kBytes = 3;
  static constexpr bool kFloat = false;
  using Value = int32_t;
  static Value Load(const uint8_t* p) {
    const uint32_t u = uint32_t{p[0]} << 8 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 24;
    return static_cast<int32_t>(u) >> 8;
  }
  static void Store(uint8_t* p, Value v) {
    const uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
  }
};

struct S32 {
  static constexpr SampleType kType = SampleType::S32;
  static constexpr int kBits = 32, kBytes = 4;
  static constexpr bool kFloat = false;
  using Value = int32_t;
  static Value Load(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  static void Store(uint8_t* p, Value v) { std::memcpy(p, &v, 4); }
};

struct F32 {
  static constexpr SampleType kType = SampleType::F32;
  static constexpr int kBits = 32, kBytes = 4;
  static constexpr bool kFloat = true;
  using Value = float;
  static Value Load(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
  }
  static void Store(uint8_t* p, Value v) { std::memcpy(p, &v, 4); }
};

struct F64 {
  static constexpr SampleType kType = SampleType::F64;
  static constexpr int kBits = 64, kBytes = 8;
  static constexpr bool kFloat = true;
  using Value = double;
  static Value Load(const uint8_t* p) {
    double v;
    std::memcpy(&v, p, 8);
    return v;
  }
  static void Store(uint8_t* p, Value v) { std::memcpy(p, &v, 8); }
};

// One sample by the value rule of the pair.
template <class Dst, class Src>
inline typename Dst::Value Convert(typename Src::Value v) {
  if constexpr (std::is_same_v<Dst, Src>) {
    return v;
  } else if constexpr (!Dst::kFloat && !Src::kFloat) {
    // Left-align to 32 bits, then shift arithmetically down: widening fills zeros, narrowing drops.
    const int32_t aligned = static_cast<int32_t>(static_cast<uint32_t>(v) << (32 - Src::kBits));
    return aligned >> (32 - Dst::kBits);
  } else if constexpr (Dst::kFloat && !Src::kFloat) {
    // The scale is a power of two, so scaling in the destination's precision rounds once, exactly
    // as the double product would when narrowed; single precision keeps the loop vectorisable.
    using P = typename Dst::Value;
    constexpr P kScale = static_cast<P>(1.0 / static_cast<double>(uint64_t{1} << (Src::kBits - 1)));
    return static_cast<P>(v) * kScale;
  } else if constexpr (!Dst::kFloat && Src::kFloat) {
    // Single precision holds every value here exactly when the destination has at most 24 bits.
    using P = std::conditional_t<std::is_same_v<typename Src::Value, float> && (Dst::kBits <= 24), float,
                                 double>;
    constexpr P kScale = static_cast<P>(uint64_t{1} << (Dst::kBits - 1));
    constexpr P kMax = kScale - 1;
    P d = static_cast<P>(v) * kScale;
    // Selects rather than early returns let the compiler vectorise the row; NaN fails both tests.
    d = d >= kMax ? kMax : d;
    d = d <= -kScale ? -kScale : d;
    d = d != d ? P{0} : d;
    return static_cast<int32_t>(d);
  } else {
    return static_cast<typename Dst::Value>(v);
  }
}

// n samples stored contiguously; source and destination do not overlap.
template <class Dst, class Src>
void ConvertRow(void* dst, const void* src, uint64_t n) {
  uint8_t* d = static_cast<uint8_t*>(dst);
  const uint8_t* s = static_cast<const uint8_t*>(src);
  if constexpr (std::is_same_v<Dst, Src>) {
    if (n) std::memmove(d, s, n * Dst::kBytes);
  } else {
    for (uint64_t i = 0; i < n; ++i)
      Dst::Store(d + i * Dst::kBytes, Convert<Dst, Src>(Src::Load(s + i * Src::kBytes)));
  }
}

// Calls f(Tag{}) with the tag of the type; false for None.
template <class F>
bool WithSampleType(SampleType type, F&& f) {
  switch (type) {
    case SampleType::U8:
      f(U8{});
      return true;
    case SampleType::S16:
      f(S16{});
      return true;
    case SampleType::S24:
      f(S24{});
      return true;
    case SampleType::S32:
      f(S32{});
      return true;
    case SampleType::F32:
      f(F32{});
      return true;
    case SampleType::F64:
      f(F64{});
      return true;
    default:
      return false;
  }
}

// Calls f(DstTag{}, SrcTag{}) once for the pair; false when either is no sample type.
template <class F>
bool WithSampleTypes(SampleType dst, SampleType src, F&& f) {
  if (dst == SampleType::None || src == SampleType::None) return false;
  return WithSampleType(dst, [&](auto d) { WithSampleType(src, [&](auto s) { f(d, s); }); });
}

constexpr int BytesOf(SampleType type) {
  switch (type) {
    case SampleType::U8:
      return 1;
    case SampleType::S16:
      return 2;
    case SampleType::S24:
      return 3;
    case SampleType::S32:
    case SampleType::F32:
      return 4;
    case SampleType::F64:
      return 8;
    default:
      return 0;
  }
}

// frames x channels samples in sequence between any two sample types (same layout on both sides).
// False, writing nothing, when either side is no sample type.
bool ConvertBlock(void* dst, int dstBits, bool dstFloat, const void* src, int srcBits, bool srcFloat,
                  uint64_t frames, uint32_t channels);
bool ConvertBlockFromF32(void* dst, int dstBits, bool dstFloat, const float* src, uint64_t frames,
                         uint32_t channels);

}  // namespace SampleFormatConvert
