/*
 * Evaluates the four-times upsampled signal at a fraction f, by choosing the quarter f falls in
 * and running a cubic over four neighbouring ring values.
 */
#include "audio_resampler_engine_bez3f.h"

#include "audio_resampler_engines.h"

namespace dsp {

float AudioResamplerEngineBez3f::Interpolate(double f) const {
  // For f = 0.6, k is 2 and u is 0.4.
  const unsigned k = f >= 0.75 ? 3 : f >= 0.5 ? 2 : f >= 0.25 ? 1 : 0;
  const double u = 4.0 * (f - 0.25 * k);
  const unsigned s = w_ + 4 + k;
  const double r0 = ring_[s % 16], r1 = ring_[(s + 1) % 16], r2 = ring_[(s + 2) % 16],
               r3 = ring_[(s + 3) % 16];
  const double c1 = r1 + (r2 - r0) * resampler_detail::kSixth;
  const double c2 = r2 + (r1 - r3) * resampler_detail::kSixth;
  return static_cast<float>(resampler_detail::CubicBezier(r1, c1, c2, r2, u));
}

}  // namespace dsp
