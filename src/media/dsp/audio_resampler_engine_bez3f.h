#pragma once

#include <cstddef>

#include "resampler_x4.h"

namespace dsp {

// Four-times FIR upsampling followed by the Catmull-Rom cubic Bezier on the upsampled values. Runs
// pass-through frame by frame, so it never takes the bulk copy.
class AudioResamplerEngineBez3f {
 public:
  static constexpr double kInitialPosition = 3.0;
  static constexpr size_t kTailLength = 3;
  static constexpr size_t kOwedStart = 1;
  static constexpr bool kNoBulkCopy = true;

  void Push(float v) {
    x4_.Upsample(v, ring_ + w_);
    w_ = (w_ + 4) % 16;
  }
  float Interpolate(double f) const;
  float PassThroughOutput() const { return static_cast<float>(ring_[(w_ + 4) % 16]); }
  void Reset() {
    x4_.Reset();
    for (auto& v : ring_) v = 0.0;
    w_ = 0;
  }

 private:
  ResamplerX4 x4_;
  double ring_[16] = {};
  unsigned w_ = 0;
};

}  // namespace dsp
