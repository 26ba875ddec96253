#pragma once

#include <cstddef>

namespace dsp {

// Buffered converter between two sample formats and rates; converted frames wait in an internal
// store from which the caller reads. Counts are frames.
class IAudioResampler {
 public:
  virtual ~IAudioResampler() = default;
  virtual void Reset() = 0;
  virtual bool SetInputFormat(unsigned rate, unsigned channels, unsigned bits, bool is_float,
                              bool planar) = 0;
  virtual bool SetOutputFormat(unsigned rate, unsigned channels, unsigned bits, bool is_float,
                               bool planar) = 0;
  virtual bool Init(size_t prime_frames, bool variable_ratio, double ratio_headroom) = 0;
  virtual double GetDelay() = 0;
  virtual bool Process(const void* in, size_t frames) = 0;
  virtual void PushSilence(size_t frames) = 0;
  virtual bool Drain() = 0;
  virtual size_t GetAvailableFrames() = 0;
  virtual bool Read(void* dst, size_t frames) = 0;
  virtual const void* Peek(size_t frames) = 0;
  virtual bool Consume(size_t frames) = 0;
  virtual void Clear() = 0;
  virtual bool SetRatio(double ratio, size_t slew) = 0;
};

}  // namespace dsp
