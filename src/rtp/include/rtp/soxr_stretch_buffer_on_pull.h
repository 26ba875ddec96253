#pragma once
// Resamples on the pulling thread: pushes only append to the written half of a swap buffer under
// the lock, so the network thread never waits for the resampler.
#include <vector>

#include "rtp/soxr_stretch_buffer.h"
#include "rtp/swap_audio_buffer.h"

namespace Media {

class SoxrStretchBufferOnPull : public SoxrStretchBuffer {
 public:
  using SoxrStretchBuffer::SoxrStretchBuffer;

 protected:
  bool DoPushWriter(const SampleWriter& writer, const media::SampleCounter& frames) override;
  bool DoPush(const float* samples, const media::SampleCounter& frames) override;
  bool DoPull(float* samples, const media::SampleCounter& frames) override;
  bool ResamplesOnPull() const override { return true; }

 private:
  // The gate shared by both pushes; `write` appends to the swap buffer and says whether all fitted.
  template <class Write>
  bool PushGate(int64_t frames, Write&& write);

  SwapAudioBuffer swap_ GUARDED_BY(mutex_);
  // Resampler output; the pulling thread's alone.
  std::vector<float> pullOut_;
};

}  // namespace Media
