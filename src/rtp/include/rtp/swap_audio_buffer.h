#pragma once
// A double buffer of interleaved float samples: the pushing side appends to the written half under
// the owner's lock, the resampling side swaps halves under that lock and reads the half it took
// away without it. The halves only grow and are never freed while the buffer lives, so a half
// handed out by Swap stays readable until it is written again.
#include <cstdint>
#include <vector>

#include "rtp/sync_stretch_buffer.h"

namespace Media {

class SwapAudioBuffer {
 public:
  virtual ~SwapAudioBuffer() = default;

  // Channel count and a limit of `frames` per half; both fills 0.
  void Setup(uint32_t channels, uint64_t frames);
  // Both fills 0.
  void Clear();
  // Room for `frames` more frames in the written half, cut to the limit (ok cleared when cut);
  // frames becomes the granted count. Null without a channel count or room.
  float* Reserve(uint64_t& frames, bool& ok);
  // False when not set up or when the limit cut the write.
  bool Write(const float* src, uint64_t frames);
  bool WriteFrom(const SampleWriter& writer, uint64_t frames);
  // The written half and its frames; the other half becomes the written one, both fills 0.
  const float* Swap(uint64_t& frames);

  uint64_t GetSampleLimit() const { return sampleLimit_; }
  uint32_t GetChannels() const { return channels_; }

 private:
  std::vector<float> halves_[2];
  uint64_t fills_[2] = {0, 0};
  int written_ = 0;
  uint64_t frameLimit_ = 0;
  uint64_t sampleLimit_ = 0;
  uint32_t channels_ = 0;
};

}  // namespace Media
