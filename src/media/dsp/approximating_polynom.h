#pragma once

namespace dsp::lsq {

// One polynomial of an orthonormal basis over the sample points t = 0 .. Points-1.
template <class T, unsigned Points>
struct BasisPolynom {
  double alpha = 0.0;
  double beta = 0.0;
  T coef[Points] = {};    // power basis in t, lowest power first
  T values[Points] = {};  // at t = 0 .. Points-1
};

template <class T>
class IApproximatingPolynom {
 public:
  // A term count outside 1..max uses every term; a null values pointer throws.
  virtual void Fit(const T* values, unsigned terms) = 0;
  // The fitted polynomial at t; 0 before any fit.
  virtual T Evaluate(T t) = 0;

 protected:
  ~IApproximatingPolynom() = default;
};

// Least-squares fit of Terms basis polynomials to values at Points equally spaced points.
template <class T, unsigned Points, unsigned Terms>
class ApproximatingPolynom final : public IApproximatingPolynom<T> {
 public:
  explicit ApproximatingPolynom(const BasisPolynom<T, Points>* basis) : basis_(basis) {}

  void Fit(const T* values, unsigned terms) override;
  T Evaluate(T t) override {
    if (terms_ == 0) return T(0);
    T y = a_[terms_ - 1];
    for (unsigned m = terms_ - 1; m-- > 0;) y = y * t + a_[m];
    return y;
  }

  unsigned TermsInUse() const { return terms_; }

 private:
  const BasisPolynom<T, Points>* basis_;
  T a_[Terms] = {};
  unsigned terms_ = 0;
};

// The four discrete Chebyshev (Gram) polynomials orthonormal over t = 0, 1, 2, 3.
void BuildChebyshevBasis4(BasisPolynom<float, 4> (&basis)[4]);

}  // namespace dsp::lsq
