/*
 * Cuts pushes of varying length into frames of one fixed length and hands each completed frame to
 * OnFrame. PushBuffer and PushChannels supply just the copy step; Push owns the loop, the lock and
 * the fill position that carries a partial frame over to the next push. The callback runs on the
 * pushing thread while mutex_ is held.
 */
#include "media/audio_partitioner_pcm.h"

#include <algorithm>

namespace media {

AudioPartitionerPcm::AudioPartitionerPcm(const AudioFormat& format, SampleCounter frameLength)
    : frameLength_(frameLength) {
  if (frameLength > 0 && format.IsValid() && format.IsPcm())
    frame_ = AudioBuffer::CreateWithFrames(format, frameLength);
}

AudioPartitionerPcm::~AudioPartitionerPcm() {
  std::function<void(const AudioBuffer&, const SampleCounter&)> callback;
  {
    os::MutexLock lock(mutex_);
    frame_ = AudioBufferHandle();
    fill_ = 0;
    frameLength_ = 0;
    // The callable is taken out under the lock but destroyed when callback leaves scope, after
    // mutex_ is released.
    callback.swap(OnFrame);
  }
}

// copy(dstOffset, srcOffset, count) returns the frames actually copied.
template <typename Copy>
void AudioPartitionerPcm::Push(SampleCounter offered, Copy&& copy) {
  os::MutexLock lock(mutex_);
  // frame_ stays empty when the constructor refused the length or the format, so such an object
  // ignores its pushes.
  if (!frame_ || frameLength_ <= 0 || offered <= 0) return;
  const int64_t n = offered, length = frameLength_;
  int64_t consumed = 0;
  int64_t take = std::min(n, length - fill_);
  while (take > 0) {
    const int64_t written = copy(fill_, consumed, take);
    fill_ = fill_ + written;
    consumed += written;
    if (fill_ < length) return;
    if (fill_ == frame_->GetFrameCount()) fill_ = 0;
    if (OnFrame) OnFrame(*frame_, fill_);
    const int64_t remaining = n - consumed;
    if (remaining == 0) return;
    // With a length of 480 and 1200 frames offered to an empty buffer, two rounds emit 960 frames
    // and this branch keeps the last 240 for the next push.
    if (remaining < length) {
      fill_ = copy(0, consumed, remaining);
      return;
    }
    if (written <= 0) return;
    take = std::min(remaining, length - fill_);
  }
}

void AudioPartitionerPcm::PushBuffer(const AudioBuffer& source) {
  if (!source.IsPcm()) return;
  Push(source.GetFrameCount(), [&](int64_t dst, int64_t src, int64_t count) -> int64_t {
    return frame_->ConvertFrom(source, dst, src, count);
  });
}

void AudioPartitionerPcm::PushChannels(const float* const* channels, SampleCounter count) {
  if (!channels) return;
  Push(count, [&](int64_t dst, int64_t src, int64_t n) -> int64_t {
    return frame_->WriteChannelsAt(dst, reinterpret_cast<const void* const*>(channels), 32, true, src, n);
  });
}

}  // namespace media
