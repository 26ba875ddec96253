#pragma once

#include <cstddef>

namespace dsp {

// Variable-ratio resampler over caller-owned blocks of interleaved 32-bit float frames. A ratio is
// input frames consumed per output frame; all counts are frames.
class IAudioResamplerDirect {
 public:
  virtual ~IAudioResamplerDirect() = default;
  // The rates are given as libsoxr takes them: input rate (or largest ratio) and output rate.
  virtual bool Init(double in_rate_or_max_ratio, double out_rate, unsigned channels, bool variable_ratio,
                    unsigned quality) = 0;
  virtual bool Process(const float* in, size_t in_frames, size_t* consumed, float* out, size_t out_frames,
                       size_t* produced) = 0;
  // A slew of 0 applies the ratio at once; otherwise it ramps linearly over that many output frames.
  virtual void SetRatio(double ratio, size_t slew) = 0;
  virtual void Clear() = 0;
};

// Types 0..7: Lin, Bez2, Bez3, Chb44, Bez3f, Bez6, Lg6, soxr; null for any other type.
IAudioResamplerDirect* CreateAudioResamplerDirect(unsigned type);
// Types 1 Bez3, 2 Bez6, 3 Bez3f, 10 soxr; any other type gives Bez6.
IAudioResamplerDirect* CreateStretchSenderResampler(unsigned type);

}  // namespace dsp
