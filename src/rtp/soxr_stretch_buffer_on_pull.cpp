/*
 * Resamples on the pulling thread, so a push does no more than append its block to one half of
 * swap_ under the lock. A pull takes the filled half, resamples it with the lock released, then
 * locks again to move the result into the ring and read the wanted frames from it. The ring and
 * the resampler are thus changed by the pull alone, and a push that fails leaves StateReinit for
 * the next pull to act on.
 */
#include "rtp/soxr_stretch_buffer_on_pull.h"

#include <algorithm>

#include "base/time_utils.h"

namespace Media {

template <class Write>
bool SoxrStretchBufferOnPull::PushGate(int64_t frames, Write&& write) {
  // The lock is held while write() runs, so a slow SampleWriter holds up the pull.
  os::MutexLock lock(mutex_);
  if (!BothActive()) return true;  // dropped until both sides were active
  if (ioMeter_ && IoMeterFed()) ioMeter_->OnInput(static_cast<uint64_t>(frames));
  if (state_ == StateReinit) return false;
  // Gives the swap halves the ring's capacity at the first push that gets this far; later pushes
  // find the limit reached and skip it.
  if (swap_.GetSampleLimit() < ring_.Capacity()) swap_.Setup(channels_, ring_.Capacity() / channels_);
  if (write()) return true;
  swap_.Clear();
  if (state_ != StateReinit) LogState(L"Total overflow (push)");
  state_ = StateReinit;
  return false;
}

bool SoxrStretchBufferOnPull::DoPush(const float* samples, const media::SampleCounter& frames) {
  return PushGate(frames, [&]() REQUIRES(mutex_) { return swap_.Write(samples, static_cast<uint64_t>(frames.Get())); });
}

bool SoxrStretchBufferOnPull::DoPushWriter(const SampleWriter& writer, const media::SampleCounter& frames) {
  return PushGate(frames,
                  [&]() REQUIRES(mutex_) { return swap_.WriteFrom(writer, static_cast<uint64_t>(frames.Get())); });
}

bool SoxrStretchBufferOnPull::DoPull(float* samples, const media::SampleCounter& frames) {
  const size_t wanted = static_cast<size_t>(frames.Get()) * channels_;
  bool result = true;
  os::MutexLock lock(mutex_);
  if (!BothActive()) {
    Silence(samples, frames);
    return true;
  }
  OnOutputMeasured(frames);
  // Audio waiting in the swap predates the break and is discarded. The call reports false even if
  // the ring still holds enough to play.
  if (state_ == StateReinit) {
    swap_.Clear();
    result = false;
  }
  CheckState();
  uint64_t inFrames = 0;
  const float* in = swap_.Swap(inFrames);
  // The resampler's room: twice what the ring holds at most (the swap half is cut to that).
  const size_t room = std::max<size_t>(2 * ring_.Capacity(), 2 * wanted);
  lock.Unlock();

  // Outside the lock: the network thread meanwhile appends to the other half.
  const float* out = nullptr;
  size_t outFrames = 0;
  if (in && inFrames > 0) {
    if (resampler_) {
      if (pullOut_.size() < room) pullOut_.resize(room);
      const int64_t start = cmn::GetPerfTimeUs();
      const size_t capacity = pullOut_.size() / channels_;
      size_t consumed = 0;
      resampler_->Process(in, inFrames, &consumed, pullOut_.data(), capacity, &outFrames);
      metrics_->AddResamplerTime(start);
      if (consumed != inFrames)
        Log(0, prefix_ + L": Resampler processed not the whole given buffer. This should never happen.");
      if (outFrames == capacity)
        Log(0, prefix_ + L": Resampler filled the whole given buffer. This should never happen.");
      out = pullOut_.data();
    } else {
      out = in;
      outFrames = inFrames;
    }
  }

  // A push overflow or a sync error may have set StateReinit while the lock was open. The block
  // just resampled then belongs to the time before the break and is dropped.
  lock.Lock();
  if (state_ == StateReinit) {
    swap_.Clear();
    outFrames = 0;
    result = false;
  }
  CheckState();
  if (outFrames > 0) {
    // Reinit cuts the ring to its target, which makes room, and the new block is still appended
    // below. This pull is silent, as the state is back to filling.
    if (ring_.Free() < channels_ * outFrames) {
      swap_.Clear();
      const int was = state_;
      state_ = StateFilling;
      Reinit();
      if (was != StateFilling) LogState(L"Total overflow (pull)");
      result = false;
    }
    ring_.Write(out, channels_ * outFrames);
  }
  // The state was checked before the block was written, so a block that completes the target
  // starts playout at the next pull.
  if (state_ == StateFilling) {
    Silence(samples, frames);
  } else if (ring_.Count() >= wanted) {
    ring_.Read(samples, 0, wanted);
    ring_.DropFront(wanted);
    HandleRatio(frames);
  } else {
    state_ = StateFilling;
    Reinit();
    LogState(L"Total underflow");
    Silence(samples, frames);
    result = false;
  }
  return result;
}

}  // namespace Media
