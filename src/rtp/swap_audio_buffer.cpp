/*
 * Collects interleaved float samples in one half while the other, handed out by the last swap, is
 * being read. Both write paths reserve their place through the same helper, which enforces the
 * frame limit, and a swap turns the writer to the other half. There is no locking here, so calls
 * that change the state must be kept apart by the caller.
 */
#include "rtp/swap_audio_buffer.h"

#include <algorithm>
#include <cstring>

namespace Media {

void SwapAudioBuffer::Setup(uint32_t channels, uint64_t frames) {
  channels_ = channels;
  frameLimit_ = frames;
  sampleLimit_ = uint64_t{channels} * frames;
  // Only the fills: a half may still be read by the resampling side.
  fills_[0] = fills_[1] = 0;
}

void SwapAudioBuffer::Clear() { fills_[0] = fills_[1] = 0; }

// On return frames holds what was granted, which may be less than asked; ok turns false on any
// shortfall.
float* SwapAudioBuffer::Reserve(uint64_t& frames, bool& ok) {
  if (channels_ == 0) {
    frames = 0;
    ok = false;
    return nullptr;
  }
  uint64_t& fill = fills_[written_];
  uint64_t wanted = frames * channels_;
  // A limit of 0 means unbounded.
  if (sampleLimit_ != 0 && fill + wanted > sampleLimit_) {
    ok = false;
    // Cuts down to whole frames: with 2 channels, a limit of 20 and 16 samples held, a request for
    // 6 frames gets 4 samples, or 2 frames. The min keeps the unsigned subtraction from wrapping.
    wanted = (sampleLimit_ - std::min(fill, sampleLimit_)) / channels_ * channels_;
    if (wanted == 0) {
      frames = 0;
      return nullptr;
    }
  }
  std::vector<float>& half = halves_[written_];
  // Just the half being written can grow and move, so a pointer handed out by the last Swap stays
  // valid.
  if (half.size() < fill + wanted) half.resize(fill + wanted);
  float* place = half.data() + fill;
  fill += wanted;
  frames = wanted / channels_;
  return place;
}

bool SwapAudioBuffer::Write(const float* src, uint64_t frames) {
  bool ok = true;
  uint64_t granted = frames;
  float* place = Reserve(granted, ok);
  if (place && src) std::memcpy(place, src, granted * channels_ * sizeof(float));
  return ok && channels_ != 0;
}

bool SwapAudioBuffer::WriteFrom(const SampleWriter& writer, uint64_t frames) {
  bool ok = true;
  uint64_t granted = frames;
  float* place = Reserve(granted, ok);
  if (place && writer)
    writer(place, static_cast<int64_t>(granted), 0, dsp::AudioChannelPlacement::Interleaved, std::nullopt);
  return ok && channels_ != 0;
}

const float* SwapAudioBuffer::Swap(uint64_t& frames) {
  if (channels_ == 0) {
    frames = 0;
    return nullptr;
  }
  const int was = written_;
  frames = fills_[was] / channels_;
  written_ = 1 - was;
  // The samples themselves stay in place for the reader until a further Swap sends the writer back
  // to this half.
  fills_[0] = fills_[1] = 0;
  return halves_[was].data();
}

}  // namespace Media
