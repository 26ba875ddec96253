/*
 * Checks sample conversion between 8, 16, 24 and 32-bit integers and 32 and 64-bit floats. Encode
 * and Decode build and read the bytes without the code under test, so a shared mistake can't hide.
 * One test compares single values with a table, one feeds format pairs that must be refused, and
 * one converts a short block for each pair of types and compares it with sample-by-sample
 * conversion.
 */
#include "media/sample_format_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace SampleFormatConvert {
namespace {

// Independent little-endian encoders of a value of each type (integers as their signed value,
// U8 as the byte).
std::vector<uint8_t> Encode(SampleType type, double v) {
  std::vector<uint8_t> out(BytesOf(type));
  switch (type) {
    case SampleType::U8:
      out[0] = static_cast<uint8_t>(v);
      break;
    case SampleType::S16:
    case SampleType::S24:
    case SampleType::S32: {
      // Going through a signed 64-bit integer gives negative values their two's complement bytes:
      // -2 as S16 becomes FE FF.
      const int64_t i = static_cast<int64_t>(v);
      for (size_t b = 0; b < out.size(); ++b)
        out[b] = static_cast<uint8_t>(static_cast<uint64_t>(i) >> (8 * b));
      break;
    }
    case SampleType::F32: {
      const float f = static_cast<float>(v);
      std::memcpy(out.data(), &f, 4);
      break;
    }
    case SampleType::F64:
      std::memcpy(out.data(), &v, 8);
      break;
    default:
      break;
  }
  return out;
}

double Decode(SampleType type, const uint8_t* p) {
  switch (type) {
    case SampleType::U8:
      return p[0];
    case SampleType::S16:
      // The two bytes form an int from 0 to 65535, and the cast restores the sign: 0xFFFE becomes
      // -2.
      return static_cast<int16_t>(p[0] | p[1] << 8);
    case SampleType::S24:
      // The three bytes go into the upper 24 bits, so the shift back down by 8 carries the sign
      // with it: 00 00 80 becomes 0x80000000 and then -8388608.
      return static_cast<int32_t>(static_cast<uint32_t>(p[0] << 8 | p[1] << 16 | p[2] << 24)) >> 8;
    case SampleType::S32:
      return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
    case SampleType::F32: {
      float f;
      std::memcpy(&f, p, 4);
      return f;
    }
    case SampleType::F64: {
      double d;
      std::memcpy(&d, p, 8);
      return d;
    }
    default:
      return 0;
  }
}

// The flag is needed beside the width because 32 bits can mean S32 or F32.
struct Bits {
  int bits;
  bool isFloat;
};
Bits BitsOf(SampleType t) {
  switch (t) {
    case SampleType::U8:
      return {8, false};
    case SampleType::S16:
      return {16, false};
    case SampleType::S24:
      return {24, false};
    case SampleType::S32:
      return {32, false};
    case SampleType::F32:
      return {32, true};
    default:
      return {64, true};
  }
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(SampleFormatConvertTest, ValueRules) {
  using T = SampleType;
  // Floats are scaled by the integer's half range, cut toward zero and clamped: 0.5 gives 16384 in
  // S16, -0.00001 gives 0, and 1.0 would be 32768 and stops at 32767. U8 adds its offset of 128
  // after the cut, so -0.004 (-0.512 when scaled) still gives 128. Narrowing integers rounds down,
  // as -65537 to -2 shows; widening fills the low bits with zeros, as -2 to -512 shows. S32's
  // maximum becomes exactly 1.0 in F32, which is too coarse to hold the difference.
  struct Case {
    T dst, src;
    double in, out;
  } cases[] = {
      {T::U8, T::S16, -32768, 0},
      {T::U8, T::S16, -1, 127},
      {T::U8, T::S16, 0, 128},
      {T::U8, T::S16, 32767, 255},
      {T::S16, T::U8, 0, -32768},
      {T::S16, T::U8, 128, 0},
      {T::S16, T::U8, 255, 32512},
      {T::S16, T::F32, 1.0, 32767},
      {T::S16, T::F32, -1.0, -32768},
      {T::S16, T::F32, 0.99999, 32767},
      {T::S16, T::F32, -0.00001, 0},
      {T::S16, T::F32, 2.0, 32767},
      {T::S16, T::F32, -3.0, -32768},
      {T::S16, T::F32, 100000.0, 32767},
      {T::S16, T::F32, 0.5, 16384},
      {T::U8, T::F64, 1.0, 255},
      {T::U8, T::F64, -1.0, 0},
      {T::U8, T::F64, 0.0, 128},
      {T::U8, T::F64, -0.004, 128},
      {T::U8, T::F64, 0.5, 192},
      {T::S24, T::F32, 1.0, 8388607},
      {T::S24, T::F32, -1.0, -8388608},
      {T::S24, T::F32, 0.5, 4194304},
      {T::S32, T::F64, 1.0, 2147483647},
      {T::S32, T::F64, -1.0, -2147483648.0},
      {T::S32, T::F64, 1.5, 2147483647},
      {T::S32, T::F64, 0.5, 1073741824},
      {T::F32, T::S32, 2147483647, 1.0},
      {T::F64, T::S32, 2147483647, 0.9999999995343387},
      {T::F64, T::S16, -32768, -1.0},
      {T::F32, T::U8, 0, -1.0},
      {T::F64, T::U8, 129, 0.0078125},
      {T::F64, T::S24, 1, 1.0 / 8388608},
      {T::U8, T::S24, -8388608, 0},
      {T::U8, T::S24, 8388607, 255},
      {T::S24, T::U8, 255, 127 * 65536},
      {T::S24, T::S16, -2, -512},
      {T::S24, T::S32, 0x12345678, 0x123456},
      {T::S16, T::S24, -8388608, -32768},
      {T::S16, T::S32, -65537, -2},
      {T::S32, T::S16, -1, -65536},
      {T::S32, T::U8, 0, -2147483648.0},
      {T::S32, T::S24, 1, 256},
      {T::F32, T::F64, 0.1, static_cast<float>(0.1)},
      // Values without a defined integer: in range, no undefined behaviour.
      {T::S16, T::F32, kNaN, 0},
      {T::S32, T::F64, kNaN, 0},
      {T::U8, T::F64, kNaN, 128},
      {T::S16, T::F64, kInf, 32767},
      {T::S24, T::F64, -kInf, -8388608},
      {T::S32, T::F32, kInf, 2147483647},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> in = Encode(c.src, c.in);
    // The extra 0xEE byte after the sample shows a write that is too wide, such as four bytes for
    // an S24.
    std::vector<uint8_t> out(BytesOf(c.dst) + 1, 0xEE);
    const Bits d = BitsOf(c.dst), s = BitsOf(c.src);
    ASSERT_TRUE(ConvertBlock(out.data(), d.bits, d.isFloat, in.data(), s.bits, s.isFloat, 1, 1));
    EXPECT_EQ(Decode(c.dst, out.data()), c.out) << int(c.dst) << " <- " << int(c.src) << " " << c.in;
    EXPECT_EQ(out.back(), 0xEE);  // nothing written past the sample
  }
  // S24 from F32 as bytes.
  const float one = 1.0f, minusOne = -1.0f;
  uint8_t b[3];
  // The largest S24 value, 8388607 or 0x7FFFFF, is stored low byte first. Checking raw bytes here
  // keeps Decode out of the comparison.
  ConvertRow<S24, F32>(b, &one, 1);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 3), (std::vector<uint8_t>{0xFF, 0xFF, 0x7F}));
  ConvertRow<S24, F32>(b, &minusOne, 1);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 3), (std::vector<uint8_t>{0x00, 0x00, 0x80}));
}

TEST(SampleFormatConvertTest, BlockRefusesPairsThatAreNoSampleType) {
  uint8_t src[16] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t dst[16];
  std::memset(dst, 0xEE, sizeof dst);
  // The first three cases have a bad destination type, the last three a bad source type, so each
  // side is refused on its own.
  struct Case {
    int dstBits;
    bool dstFloat;
    int srcBits;
    bool srcFloat;
  } cases[] = {{16, true, 16, false}, {64, false, 16, false}, {12, false, 16, false},
               {16, false, 16, true}, {16, false, 64, false}, {16, false, 8, true}};
  for (const Case& c : cases) {
    EXPECT_FALSE(ConvertBlock(dst, c.dstBits, c.dstFloat, src, c.srcBits, c.srcFloat, 2, 2));
    // A refused call must leave the destination untouched.
    for (uint8_t byte : dst) ASSERT_EQ(byte, 0xEE);
  }
  EXPECT_FALSE(ConvertBlockFromF32(dst, 24, true, reinterpret_cast<const float*>(src), 1, 1));
  // True says that the pair of types is known, not that samples were written: with 0 frames or 0
  // channels the count is 0 and dst keeps its fill.
  EXPECT_TRUE(ConvertBlock(dst, 16, false, src, 32, true, 0, 2));
  EXPECT_TRUE(ConvertBlock(dst, 16, false, src, 32, true, 5, 0));
  for (uint8_t byte : dst) ASSERT_EQ(byte, 0xEE);
}

TEST(SampleFormatConvertTest, BlockConvertsEverySampleInOrderForEveryPair) {
  const SampleType types[] = {SampleType::U8,  SampleType::S16, SampleType::S32,
                              SampleType::F32, SampleType::F64, SampleType::S24};
  const double floats[] = {-1.0, -0.75, -0.001, 0.0, 0.25, 0.6, 0.999};
  for (SampleType dstType : types) {
    for (SampleType srcType : types) {
      // Source samples: each test value made in the source type.
      std::vector<uint8_t> src;
      for (double f : floats) {
        std::vector<uint8_t> one(BytesOf(srcType));
        const std::vector<uint8_t> asF64 = Encode(SampleType::F64, f);
        // The source sample already carries the loss of its own type: 0.6 becomes 204 in U8, which
        // stands for 76/128 or 0.59375.
        ConvertBlock(one.data(), BitsOf(srcType).bits, BitsOf(srcType).isFloat, asF64.data(), 64, true, 1, 1);
        src.insert(src.end(), one.begin(), one.end());
      }
      const uint64_t n = std::size(floats);
      std::vector<uint8_t> block(n * BytesOf(dstType));
      ASSERT_TRUE(ConvertBlock(block.data(), BitsOf(dstType).bits, BitsOf(dstType).isFloat, src.data(),
                               BitsOf(srcType).bits, BitsOf(srcType).isFloat, n, 1));
      for (uint64_t i = 0; i < n; ++i) {
        std::vector<uint8_t> single(BytesOf(dstType));
        // Each sample is converted again by itself and must match its place in the block byte for
        // byte; a wrong step between samples or a wrong order would show here.
        ConvertBlock(single.data(), BitsOf(dstType).bits, BitsOf(dstType).isFloat, &src[i * BytesOf(srcType)],
                     BitsOf(srcType).bits, BitsOf(srcType).isFloat, 1, 1);
        EXPECT_EQ(std::memcmp(single.data(), &block[i * BytesOf(dstType)], single.size()), 0)
            << int(dstType) << " <- " << int(srcType) << " sample " << i;
        // Round trip through the wider float keeps the value to the coarser type's step.
        const double back = Decode(dstType, &block[i * BytesOf(dstType)]);
        // Integers are brought back to the range -1 to 1: U8 loses its offset of 128 first, the
        // others are divided by half their range, 32768 for S16.
        const double value = BitsOf(dstType).isFloat     ? back
                             : dstType == SampleType::U8 ? (back - 128) / 128
                                                         : back / std::ldexp(1.0, BitsOf(dstType).bits - 1);
        // The margin allows two U8 steps, one for making the source sample and one for the
        // conversion. It is the same for all pairs, so the finer types are held only to this
        // coarse limit; the table test above checks them exactly.
        EXPECT_NEAR(value, floats[i], 2.0 / 128) << int(dstType) << " <- " << int(srcType);
      }
    }
  }
}

}  // namespace
}  // namespace SampleFormatConvert
