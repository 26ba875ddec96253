/*
 * Resamples on the pushing thread, so the ring holds audio ready for playout and a pull only
 * copies it out. A push takes the lock twice: first for the start gate and the meter, then, after
 * resampling unlocked, to check the state, adjust the ratio and append. A pull that runs dry
 * doesn't re-initialise, because the resampler may be in use at that moment; it sets StateReinit
 * for the next push.
 */
#include "rtp/soxr_stretch_buffer_on_push.h"

#include "base/time_utils.h"

namespace Media {

bool SoxrStretchBufferOnPush::DoPushWriter(const SampleWriter& writer, const media::SampleCounter& frames) {
  const size_t samples = static_cast<size_t>(frames.Get()) * channels_;
  // Grows to the largest block seen and is then reused, without a lock, as it belongs to the
  // pushing thread.
  if (writerScratch_.size() < samples) writerScratch_.resize(samples);
  writer(writerScratch_.data(), frames, 0, dsp::AudioChannelPlacement::Interleaved, std::nullopt);
  return DoPush(writerScratch_.data(), frames);
}

bool SoxrStretchBufferOnPush::DoPush(const float* samples, const media::SampleCounter& frames) {
  {
    os::MutexLock lock(mutex_);
    if (!BothActive()) return true;  // dropped until both sides were active
    if (ioMeter_ && IoMeterFed()) ioMeter_->OnInput(static_cast<uint64_t>(frames.Get()));
  }
  // Outside the lock, on the pushing thread.
  const size_t room = 2 * static_cast<size_t>(frames.Get()) * channels_;
  if (pushScratch_.size() < room) pushScratch_.resize(room);
  const float* out = samples;
  size_t outFrames = static_cast<size_t>(frames.Get());
  const int64_t start = cmn::GetPerfTimeUs();
  if (resampler_) {
    size_t consumed = 0;
    outFrames = 0;
    resampler_->Process(samples, static_cast<size_t>(frames.Get()), &consumed, pushScratch_.data(),
                        pushScratch_.size() / channels_, &outFrames);
    out = pushScratch_.data();
  }
  metrics_->AddResamplerTime(start);

  bool result = true;
  os::MutexLock lock(mutex_);
  if (outFrames == 0 && state_ == StateRunning) {
    if (log_) LogState(L"Zero output done. Probably this should never happen");
    return true;
  }
  // Comes before the room check because a pending re-initialisation cuts the ring to its target
  // and may free the space this block needs.
  CheckState();
  if (ring_.Free() < channels_ * static_cast<size_t>(frames.Get())) {
    const int was = state_;
    state_ = StateFilling;
    Reinit();
    if (was != StateFilling) LogState(L"Total overflow");
    result = false;
  }
  // The fill is measured before the block is added. After an overflow the state is filling, and
  // HandleRatio returns at once.
  HandleRatio(static_cast<int64_t>(outFrames));
  ring_.Write(out, channels_ * outFrames);
  return result;
}

bool SoxrStretchBufferOnPush::DoPull(float* samples, const media::SampleCounter& frames) {
  const size_t wanted = static_cast<size_t>(frames.Get()) * channels_;
  os::MutexLock lock(mutex_);
  if (!BothActive()) {
    Silence(samples, frames);
    return true;
  }
  OnOutputMeasured(frames);
  if (state_ == StateRunning) {
    // A ring with too little for the whole block is left as it is: the remainder is kept for the
    // refill rather than played with a gap behind it.
    if (ring_.Count() < wanted) {
      state_ = StateReinit;  // the pushing side re-initialises at its next step
      LogState(L"Total underflow");
      Silence(samples, frames);
      return false;
    }
    ring_.Read(samples, 0, wanted);
    ring_.DropFront(wanted);
    return true;
  }
  Silence(samples, frames);
  return state_ == StateReinit;
}

}  // namespace Media
