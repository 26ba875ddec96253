/*
 * Checks the prebuilt colour matrices and the maths behind them. Two tests compare known
 * coefficients for limited and full range, and the third checks that failed inversions and failed
 * inits leave their targets untouched.
 */
#include "media/yuv_rgb_matrix.h"

#include <gtest/gtest.h>

#include <cstring>

namespace media {
namespace {

TEST(YuvRgbMatrixTest, Bt601Limited) {
  const YuvRgbMatrix* m = GetYuvRgbMatrix(YuvColorSpace::BT601);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->lumaOffset, 16);
  EXPECT_DOUBLE_EQ(m->forward[0][1], 0.587);
  // The fixed values are truncated, not rounded: 0.299 scaled by 219/255 and 65536 is about
  // 16828.9.
  EXPECT_EQ(m->forwardFixed[0][0], 16828);
  EXPECT_EQ(m->forwardFixed[0][1], 33038);
  EXPECT_EQ(m->forwardFixed[0][2], 6416);
  // Half of the chroma range: 0.5 * 224 / 255 * 65536 is about 28784.9.
  EXPECT_EQ(m->forwardFixed[1][2], 28784);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(m->inverse[i][0], 1.0, 1e-12);
  EXPECT_NEAR(m->inverse[0][1], 0.0, 1e-12);
  EXPECT_NEAR(m->inverse[0][2], 1.402, 1e-12);
  // forward x inverse is the identity.
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) {
      double sum = 0;
      for (int j = 0; j < 3; ++j) sum += m->forward[i][j] * m->inverse[j][k];
      EXPECT_NEAR(sum, i == k ? 1.0 : 0.0, 1e-12);
    }
}

TEST(YuvRgbMatrixTest, JpegFullRangeAndBt709) {
  const YuvRgbMatrix* jpeg = GetYuvRgbMatrix(YuvColorSpace::JPEG);
  ASSERT_NE(jpeg, nullptr);
  EXPECT_EQ(jpeg->lumaRange, 255);
  EXPECT_EQ(jpeg->forwardFixed[0][0], 19595);
  EXPECT_EQ(jpeg->forwardFixed[0][1], 38469);
  EXPECT_EQ(jpeg->forwardFixed[0][2], 7471);
  // In full range the scale is exactly 65536, so the coefficient 0.5 becomes 32768.
  EXPECT_EQ(jpeg->forwardFixed[1][2], 32768);
  EXPECT_EQ(jpeg->forwardFixed[2][0], 32768);
  // The exact value is 65536, but a double just under 1.0 truncates to 65535, so both are
  // accepted.
  for (int i = 0; i < 3; ++i) EXPECT_GE(jpeg->inverseFixed[i][0], 65535);

  const YuvRgbMatrix* bt709 = GetYuvRgbMatrix(YuvColorSpace::BT709);
  ASSERT_NE(bt709, nullptr);
  EXPECT_NEAR(bt709->inverse[2][0], 1.0, 1e-12);
  EXPECT_NEAR(bt709->inverse[2][1], 1.8556, 1e-12);
  EXPECT_NEAR(bt709->inverse[2][2], 0.0, 1e-12);
  ASSERT_NE(GetYuvRgbMatrix(YuvColorSpace::BT2020), nullptr);
  EXPECT_DOUBLE_EQ(GetYuvRgbMatrix(YuvColorSpace::BT2020)->Kr, 0.2627);
  // 4 is one past the last slot and must give null.
  EXPECT_EQ(GetYuvRgbMatrix(static_cast<YuvColorSpace>(4)), nullptr);
}

TEST(YuvRgbMatrixTest, SingularMatricesAreRefused) {
  // The second row is twice the first, so the determinant is exactly 0.
  const double singular[3][3] = {{1, 2, 3}, {2, 4, 6}, {0, 1, 1}};
  // Filled with 7 so that a partial write to the output would show.
  double dst[3][3] = {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}};
  EXPECT_FALSE(YuvRgbMatrix::Invert3x3(dst, singular));
  for (const auto& row : dst)
    for (double v : row) EXPECT_EQ(v, 7);

  YuvRgbMatrix m;
  ASSERT_TRUE(m.Init(0.299, 0.114, true));
  // The copy is compared byte by byte below, to show that neither failed call changed a field.
  const YuvRgbMatrix before = m;
  EXPECT_FALSE(m.Init(0.5, 0.5, false));  // Kg 0 and a zero determinant
  EXPECT_FALSE(m.Init(0.2, 1.0, false));  // a division by zero
  EXPECT_EQ(std::memcmp(&m, &before, sizeof m), 0);
}

}  // namespace
}  // namespace media
