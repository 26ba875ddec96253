/*
 * Fits a least-squares polynomial to equally spaced values by projecting them onto an orthonormal
 * basis, then stores it as plain powers of t for Evaluate. BuildChebyshevBasis4 prepares that
 * basis for four points, and it has to be filled before a fit uses it.
 */
#include "approximating_polynom.h"

#include <cmath>
#include <stdexcept>

namespace dsp::lsq {

template <class T, unsigned Points, unsigned Terms>
void ApproximatingPolynom<T, Points, Terms>::Fit(const T* values, unsigned terms) {
  if (terms < 1 || terms > Terms) terms = Terms;
  terms_ = terms;
  if (values == nullptr) throw std::invalid_argument("ApproximatingPolynom::Fit: no values");
  for (unsigned i = 0; i < terms; ++i) {
    double c = 0.0;
    // Since the basis is orthonormal, the dot product is directly the weight of polynomial i, with
    // no equations to solve.
    for (unsigned p = 0; p < Points; ++p) c += basis_[i].values[p] * values[p];
    // Polynomial i is the first to reach power i, so each coefficient is cleared just before its
    // first addition. Entries past the terms in use stay stale, and Evaluate does not read them.
    a_[i] = T(0);
    for (unsigned m = 0; m <= i; ++m) a_[m] = static_cast<T>(a_[m] + c * basis_[i].coef[m]);
  }
}

// The body of Fit lives here, so other template arguments need their own instantiation to link.
template class ApproximatingPolynom<float, 4, 4>;

namespace {
// Normalisation factors, computed once at start-up.
const double kNorm0 = 1.0 / std::sqrt(4.0);
const double kSqrtFifth = std::sqrt(0.2);

double Ratio(int k) { return std::sqrt((4.0 * k * k - 1.0) / (16.0 - k * k)); }
}  // namespace

void BuildChebyshevBasis4(BasisPolynom<float, 4> (&basis)[4]) {
  basis[0] = {};
  basis[0].coef[0] = static_cast<float>(kNorm0);
  for (int p = 0; p < 4; ++p) basis[0].values[p] = static_cast<float>(kNorm0);
  basis[1] = {};
  // The squares of 2t - 3 sum to 9 + 1 + 1 + 9 = 20, and k1 is 1 / sqrt(20), about 0.2236.
  const double k1 = kNorm0 * kSqrtFifth;  // P1 = k1 (2t - 3)
  basis[1].coef[0] = static_cast<float>(-3.0 * k1);
  basis[1].coef[1] = static_cast<float>(2.0 * k1);
  for (int p = 0; p < 4; ++p) basis[1].values[p] = static_cast<float>(k1 * (2.0 * p - 3.0));
  for (int k = 2; k < 4; ++k) {
    auto& b = basis[k];
    const auto& b1 = basis[k - 1];
    const auto& b2 = basis[k - 2];
    // For k = 2, Ratio(2) = sqrt(15 / 12) = 1.118, so alpha is 0.559; beta is 0.559 / Ratio(1) =
    // 0.559 / 0.4472 = 1.25.
    b.alpha = Ratio(k) / k;
    b.beta = b.alpha * (k - 1) / Ratio(k - 1);
    for (int p = 0; p < 4; ++p)
      b.values[p] = static_cast<float>(b.alpha * (2.0 * p - 3.0) * b1.values[p] - b.beta * b2.values[p]);
    for (int m = 0; m < 4; ++m) {
      // Multiplying by t moves each coefficient up one power, so power m takes the one below it,
      // and power 0 takes none.
      const double prev = m > 0 ? b1.coef[m - 1] : 0.0;
      b.coef[m] = static_cast<float>(b.alpha * (2.0 * prev - 3.0 * b1.coef[m]) - b.beta * b2.coef[m]);
    }
  }
}

}  // namespace dsp::lsq
