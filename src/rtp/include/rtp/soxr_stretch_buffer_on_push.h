#pragma once
// Resamples on the pushing thread, before it takes the lock; pulls only read the ring.
#include <vector>

#include "rtp/soxr_stretch_buffer.h"

namespace Media {

class SoxrStretchBufferOnPush : public SoxrStretchBuffer {
 public:
  using SoxrStretchBuffer::SoxrStretchBuffer;

 protected:
  bool DoPushWriter(const SampleWriter& writer, const media::SampleCounter& frames) override;
  bool DoPush(const float* samples, const media::SampleCounter& frames) override;
  bool DoPull(float* samples, const media::SampleCounter& frames) override;
  bool ResamplesOnPull() const override { return false; }

 private:
  // The pushing thread's: writer output and resampler output.
  std::vector<float> writerScratch_;
  std::vector<float> pushScratch_;
};

}  // namespace Media
