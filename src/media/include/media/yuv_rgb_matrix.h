#pragma once
// R'G'B' <-> Y'CbCr matrices of one colour space, in double and in 16.16 fixed point scaled to the
// code ranges. The offsets (16 and the chroma mid level) are applied by the users.
#include <cstdint>

namespace media {

struct YuvRgbMatrix {
  double Kr = 0;
  double Kb = 0;
  int32_t lumaOffset = 0;
  int32_t lumaRange = 0;
  int32_t chromaRange = 0;
  double forward[3][3] = {};  // rows Y', Cb, Cr; columns R', G', B'
  double inverse[3][3] = {};  // rows R', G', B'; columns Y', Cb, Cr
  int32_t forwardFixed[3][3] = {};
  int32_t inverseFixed[3][3] = {};

  // False (record unchanged) when the coefficients give no invertible, finite matrix.
  bool Init(double kr, double kb, bool fullRange);
  // False, destination untouched, for a zero or non-finite determinant.
  static bool Invert3x3(double dst[3][3], const double src[3][3]);
};

enum class YuvColorSpace : int { BT601 = 0, BT709 = 1, BT2020 = 2, JPEG = 3 };

// The library's matrix of a colour space; null outside the library's lifetime.
const YuvRgbMatrix* GetYuvRgbMatrix(YuvColorSpace space);

}  // namespace media
