#pragma once
// Cuts a PCM stream into frames of a fixed length; each full frame is handed to OnFrame on the
// pushing thread, from one reused buffer.
#include <functional>
#include <mutex>

#include "media/audio_buffer.h"
#include "media/audio_format.h"
#include "media/sample_time.h"
#include "base/mutex.h"

namespace media {

class AudioPartitionerPcm {
 public:
  AudioPartitionerPcm(const AudioFormat& format, SampleCounter frameLength);
  virtual ~AudioPartitionerPcm();
  AudioPartitionerPcm(const AudioPartitionerPcm&) = delete;
  AudioPartitionerPcm& operator=(const AudioPartitionerPcm&) = delete;

  // Any PCM type and layout.
  void PushBuffer(const AudioBuffer& source);
  // One float array per channel of the partitioner's format.
  void PushChannels(const float* const* channels, SampleCounter count);

  SampleCounter GetFill() const { return fill_; }

  // (frame buffer, offset); must use or copy the frame before returning and must not push here.
  std::function<void(const AudioBuffer&, const SampleCounter&)> OnFrame;

 private:
  template <typename Copy>
  void Push(SampleCounter offered, Copy&& copy);

  SampleCounter fill_ = 0;
  SampleCounter frameLength_ = 0;
  AudioBufferHandle frame_;
  os::Mutex mutex_;
};

}  // namespace media
