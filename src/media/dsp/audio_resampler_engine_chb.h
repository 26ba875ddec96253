#pragma once

#include <cstddef>

#include "approximating_polynom.h"

namespace dsp {

// Least-squares fit of four Chebyshev terms to the last four samples: with every term the curve passes
// through them, so this is four-point cubic interpolation. Delay 2 frames.
template <unsigned Points, unsigned Terms>
class AudioResamplerEngineChb;

template <>
class AudioResamplerEngineChb<4, 4> {
 public:
  static constexpr double kInitialPosition = 3.0;
  static constexpr size_t kTailLength = 3;
  static constexpr size_t kOwedStart = 1;
  static constexpr bool kNoBulkCopy = false;

  AudioResamplerEngineChb() : fit_(basis_) { lsq::BuildChebyshevBasis4(basis_); }
  // The approximator points into this object's basis table.
  AudioResamplerEngineChb(const AudioResamplerEngineChb& other) : AudioResamplerEngineChb() {
    for (int k = 0; k < 4; ++k) h_[k] = other.h_[k];
  }
  AudioResamplerEngineChb& operator=(const AudioResamplerEngineChb&) = delete;

  void Push(float v) {
    h_[0] = h_[1], h_[1] = h_[2], h_[2] = h_[3], h_[3] = v;
    fitted_ = false;
  }
  float Interpolate(double f) {
    if (!fitted_) {
      fit_.Fit(h_, 0);
      fitted_ = true;
    }
    return fit_.Evaluate(static_cast<float>(f + 1.0));
  }
  float PassThroughOutput() const { return h_[1]; }
  void Reset() {
    for (auto& v : h_) v = 0.0f;
    fitted_ = false;
  }

 private:
  lsq::BasisPolynom<float, 4> basis_[4];
  lsq::ApproximatingPolynom<float, 4, 4> fit_;
  float h_[4] = {};
  bool fitted_ = false;
};

}  // namespace dsp
