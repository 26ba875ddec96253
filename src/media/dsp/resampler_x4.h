#pragma once

#include <memory>

namespace dsp {

// Polyphase FIR that upsamples by four: each input sample yields the four values between the samples
// six and five places back, at 1/8, 3/8, 5/8 and 7/8 of the way.
class ResamplerX4 {
 public:
  ResamplerX4();
  virtual ~ResamplerX4() = default;
  ResamplerX4(ResamplerX4&&) = default;
  ResamplerX4& operator=(ResamplerX4&&) = default;

  void Upsample(float sample, double* out4);
  void Reset();

  static constexpr int kTaps = 12;
  static const double kCoefficients[4][kTaps];

 private:
  static constexpr unsigned kLine = 16;
  std::unique_ptr<double[]> line_;
  unsigned pos_ = 0;
};

}  // namespace dsp
