/*
 * Checks the polynomial basis and fit against known numbers, then two users of sample history: a
 * cubic interpolation engine and a fourfold upsampler. The expected values can be recomputed by
 * hand, for instance as the mean of the inputs, a straight line, or the sum of a filter's taps.
 */
#include "dsp/approximating_polynom.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "dsp/audio_resampler_engine_chb.h"
#include "dsp/resampler_x4.h"

namespace {

using Basis = dsp::lsq::BasisPolynom<float, 4>;

TEST(ChebyshevBasis, OrthonormalWithKnownFactors) {
  Basis basis[4];
  dsp::lsq::BuildChebyshevBasis4(basis);
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) {
      double dot = 0.0;
      for (int p = 0; p < 4; ++p) dot += double{basis[i].values[p]} * basis[k].values[p];
      // Unit length on the diagonal and zero elsewhere is what lets Fit use plain dot products.
      EXPECT_NEAR(dot, i == k ? 1.0 : 0.0, 1e-6) << i << "," << k;
    }
  EXPECT_NEAR(basis[2].alpha, 0.559017, 1e-6);
  EXPECT_NEAR(basis[2].beta, 1.25, 1e-6);
  EXPECT_NEAR(basis[3].alpha, 0.745356, 1e-6);
  EXPECT_NEAR(basis[3].beta, 1.333333, 1e-6);
  const float p3_values[] = {-0.223607f, 0.670820f, -0.670820f, 0.223607f};
  const float p3_coef[] = {-0.223607f, 3.503173f, -3.354102f, 0.745356f};
  for (int p = 0; p < 4; ++p) {
    EXPECT_NEAR(basis[3].values[p], p3_values[p], 1e-6) << p;
    EXPECT_NEAR(basis[3].coef[p], p3_coef[p], 1e-5) << p;
    // The coefficients and the point values describe the same polynomial.
    for (int k = 0; k < 4; ++k) {
      const double t = p;
      // Evaluates the power coefficients by nested multiplication, to match them against the
      // values built by a separate recurrence.
      const double y =
          basis[k].coef[0] + t * (basis[k].coef[1] + t * (basis[k].coef[2] + t * basis[k].coef[3]));
      EXPECT_NEAR(y, basis[k].values[p], 1e-5) << k << " at " << p;
    }
  }
}

TEST(ApproximatingPolynom, FitTermCountsAndEvaluate) {
  Basis basis[4];
  dsp::lsq::BuildChebyshevBasis4(basis);
  dsp::lsq::ApproximatingPolynom<float, 4, 4> fit(basis);
  EXPECT_EQ(fit.Evaluate(1.5f), 0.0f);  // before any fit

  const float values[] = {0.3f, -0.2f, 0.5f, 0.1f};
  fit.Fit(values, 1);
  // A single term gives the mean, (0.3 - 0.2 + 0.5 + 0.1) / 4 = 0.175, whatever t is.
  for (float t : {0.0f, 1.3f, 3.0f}) EXPECT_NEAR(fit.Evaluate(t), 0.175f, 1e-6f);

  // Out-of-range counts use all four terms, which pass through every value.
  for (unsigned terms : {0u, 4u, 5u}) {
    fit.Fit(values, terms);
    EXPECT_EQ(fit.TermsInUse(), 4u);
    for (int p = 0; p < 4; ++p) EXPECT_NEAR(fit.Evaluate(static_cast<float>(p)), values[p], 1e-6f);
  }
  // Two terms: the least-squares line.
  const float line[] = {1.0f, 3.0f, 5.0f, 7.0f};
  fit.Fit(line, 2);
  // The points lie on 2t + 1, which gives 6 at t = 2.5.
  EXPECT_NEAR(fit.Evaluate(2.5f), 6.0f, 1e-5f);

  EXPECT_THROW(fit.Fit(nullptr, 4), std::exception);
}

TEST(ChbEngine, CubicInterpolationValues) {
  struct Case {
    float h[4];
    double f;
    float expected;
  };
  // The fraction runs from the second pushed value to the third. At 0.5 the cubic gives (-0.3 - 9
  // * 0.2 + 9 * 0.5 - 0.1) / 16 = 0.14375, and at 0 the second value itself.
  const Case cases[] = {
      {{0.3f, -0.2f, 0.5f, 0.1f}, 0.0, -0.2f},    {{0.3f, -0.2f, 0.5f, 0.1f}, 0.25, -0.047656f},
      {{0.3f, -0.2f, 0.5f, 0.1f}, 0.5, 0.14375f}, {{0.3f, -0.2f, 0.5f, 0.1f}, 0.75, 0.338281f},
      {{1.0f, 2.0f, 3.0f, 4.0f}, 0.25, 2.25f},
  };
  for (const auto& c : cases) {
    // A new engine per case keeps the samples of one case out of the next.
    dsp::AudioResamplerEngineChb<4, 4> engine;
    for (float v : c.h) engine.Push(v);
    EXPECT_NEAR(engine.Interpolate(c.f), c.expected, 2e-6f) << c.f;
    // The pass-through output is the second of the four values, the same point as a fraction of 0.
    EXPECT_EQ(engine.PassThroughOutput(), c.h[1]);
  }
}

TEST(ResamplerX4, ConstantInputSettlesAtTapSums) {
  dsp::ResamplerX4 x4;
  double out[4] = {};
  for (int k = 0; k < 12; ++k) x4.Upsample(1.0f, out);
  // For a constant 1.0 each phase settles at the sum of its own taps. The first and last phases
  // share one sum, and the two middle ones another.
  const double expected[] = {8205.0 / 8192, 7971.0 / 8192, 7971.0 / 8192, 8205.0 / 8192};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i], expected[i], 1e-7) << i;
  // One more call must not change the outputs, which shows that the twelve before it had filled
  // the history.
  x4.Upsample(1.0f, out);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i], expected[i], 1e-7) << i;

  // An impulse walks out the taps of each phase in order, and Reset forgets it.
  x4.Reset();
  x4.Upsample(1.0f, out);
  for (int j = 0; j < dsp::ResamplerX4::kTaps; ++j) {
    // The impulse itself yields tap 0, and each zero pushed after it moves it on to the next tap.
    if (j > 0) x4.Upsample(0.0f, out);
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(out[i], static_cast<float>(dsp::ResamplerX4::kCoefficients[i][j]), 1e-9) << i << "," << j;
  }
  // One zero beyond the last tap pushes the impulse out, so the outputs must be exactly 0.
  x4.Upsample(0.0f, out);
  for (double v : out) EXPECT_EQ(v, 0.0);
}

}  // namespace
