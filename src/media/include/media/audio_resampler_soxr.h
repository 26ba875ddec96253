#pragma once

#include "media/audio_resampler_direct.h"

struct soxr;

namespace dsp {

// Variable-ratio resampler over libsoxr, 32-bit float interleaved on both sides.
class AudioResamplerSoxr final : public IAudioResamplerDirect {
 public:
  AudioResamplerSoxr() = default;
  ~AudioResamplerSoxr() override;
  AudioResamplerSoxr(const AudioResamplerSoxr&) = delete;
  AudioResamplerSoxr& operator=(const AudioResamplerSoxr&) = delete;

  // quality is a libsoxr recipe number, at most 7.
  bool Init(double in_rate_or_max_ratio, double out_rate, unsigned channels, bool variable_ratio,
            unsigned quality) override;
  // False before a successful Init.
  bool Process(const float* in, size_t in_frames, size_t* consumed, float* out, size_t out_frames,
               size_t* produced) override;
  void SetRatio(double ratio, size_t slew) override;
  void Clear() override;

  // The recipe Init passed to libsoxr (for checks).
  unsigned Recipe() const { return recipe_; }

 private:
  soxr* handle_ = nullptr;
  unsigned recipe_ = 0;
};

}  // namespace dsp
