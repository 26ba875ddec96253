/*
 * Keeps the latest samples in a ring of 16 and forms four outputs per input, each a 12-tap
 * weighted sum over them.
 */
#include "resampler_x4.h"

#include <algorithm>

namespace dsp {

#define X(v) ((v) / 8192.0)
// Rows 2 and 3 are rows 1 and 0 reversed.
const double ResamplerX4::kCoefficients[4][kTaps] = {
    {X(14), X(90), X(-161), X(272), X(-487), X(1125), X(7964), X(-838), X(390), X(-218), X(122), X(-68)},
    {X(-239), X(240), X(-424), X(730), X(-1364), X(3810), X(6388), X(-1641), X(832), X(-477), X(271),
     X(-155)},
    {X(-155), X(271), X(-477), X(832), X(-1641), X(6388), X(3810), X(-1364), X(730), X(-424), X(240),
     X(-239)},
    {X(-68), X(122), X(-218), X(390), X(-838), X(7964), X(1125), X(-487), X(272), X(-161), X(90), X(14)},
};
#undef X

ResamplerX4::ResamplerX4() : line_(new double[kLine]()) {}

void ResamplerX4::Upsample(float sample, double* out4) {
  line_[pos_] = sample;
  const unsigned newest = pos_;
  pos_ = (pos_ + 1) % kLine;
  for (int i = 0; i < 4; ++i) {
    double sum = 0.0;
    // Tap j reads the sample j places back, wrapping around: with newest at 3, tap 5 reads slot
    // 14.
    for (int j = 0; j < kTaps; ++j) sum += kCoefficients[i][j] * line_[(newest + kLine - j) % kLine];
    out4[i] = static_cast<float>(sum);
  }
}

void ResamplerX4::Reset() {
  std::fill(line_.get(), line_.get() + kLine, 0.0);
  pos_ = 0;
}

}  // namespace dsp
