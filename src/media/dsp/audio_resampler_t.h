#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "media/audio_resampler_direct.h"

namespace dsp {

// Variable-ratio resampler for ratios close to 1.0. The engine is the per-channel state: a history of
// the last input samples and an interpolation between its two central samples. Engine contract:
//   kInitialPosition, kTailLength, kOwedStart, kNoBulkCopy;
//   Push(float), Interpolate(double f) -> float, PassThroughOutput() -> float, Reset().
// At a ratio of exactly 1.0 the read position is walked onto a whole frame and the resampler passes
// samples through with the engine's delay; large pass-through blocks are copied in bulk.
template <class Engine>
class AudioResamplerT final : public IAudioResamplerDirect {
 public:
  bool Init(double, double, unsigned channels, bool variable_ratio, unsigned) override {
    states_.resize(channels);
    channels_ = channels;
    pos_ = Engine::kInitialPosition;
    tail_length_ = Engine::kTailLength;
    owed_start_ = Engine::kOwedStart;
    tail_.assign(channels_ * tail_length_, 0.0f);
    pass_through_ = false;
    tail_valid_ = false;
    no_bulk_copy_ = Engine::kNoBulkCopy;
    for (auto& s : states_) s.Reset();
    return variable_ratio;
  }

  bool Process(const float* in, size_t in_frames, size_t* consumed, float* out, size_t out_frames,
               size_t* produced) override {
    const size_t ch = channels_;
    if (pass_through_ && !no_bulk_copy_) {
      const size_t n = std::min(in_frames, out_frames);
      if (n >= 2 * tail_length_) {
        const size_t owed = tail_length_ - owed_start_;
        if (tail_valid_) {
          std::memcpy(out, tail_.data() + owed_start_ * ch, owed * ch * sizeof(float));
        } else {
          for (size_t k = 0; k < owed; ++k)
            for (size_t c = 0; c < ch; ++c) {
              states_[c].Push(0.0f);
              out[k * ch + c] = states_[c].PassThroughOutput();
            }
        }
        std::memcpy(out + owed * ch, in, (n - owed) * ch * sizeof(float));
        std::memcpy(tail_.data(), in + (n - tail_length_) * ch, tail_length_ * ch * sizeof(float));
        tail_valid_ = true;
        *consumed = n;
        *produced = n;
        return true;
      }
    }
    if (tail_valid_) {
      for (size_t k = 0; k < tail_length_; ++k)
        for (size_t c = 0; c < ch; ++c) states_[c].Push(tail_[k * ch + c]);
      tail_valid_ = false;
    }
    size_t i = 0, j = 0;
    while (i < in_frames && j < out_frames) {
      if (pass_through_) {
        for (size_t c = 0; c < ch; ++c) {
          states_[c].Push(in[i * ch + c]);
          out[j * ch + c] = states_[c].PassThroughOutput();
        }
        ++i;
        ++j;
      } else if (pos_ < 1.0) {
        Interpolate(out + j * ch, pos_);
        ++j;
        Advance();
      } else {
        const double q = pos_;
        pos_ = q - 1.0;
        for (size_t c = 0; c < ch; ++c) states_[c].Push(in[i * ch + c]);
        ++i;
        if (q < 2.0) {
          Interpolate(out + j * ch, pos_);
          ++j;
          Advance();
        }
      }
    }
    *consumed = i;
    *produced = j;
    return true;
  }

  void SetRatio(double ratio, size_t slew) override {
    target_ = ratio;
    if (slew != 0) {
      step_ = (target_ - ratio_) / static_cast<double>(slew);
      if (step_ != 0.0) {
        pass_through_ = false;  // a valid tail rebuilds the histories on the next Process
        return;
      }
    }
    step_ = 0.0;
    ratio_ = target_;
    if (pass_through_ && target_ != 1.0) pass_through_ = false;
  }

  void Clear() override {
    pos_ = Engine::kInitialPosition;
    // The saved tail belongs to the audio being dropped.
    tail_valid_ = false;
    for (auto& s : states_) s.Reset();
  }

  double Ratio() const { return ratio_; }
  double Step() const { return step_; }
  double ReadPosition() const { return pos_; }
  bool PassThrough() const { return pass_through_; }
  bool TailValid() const { return tail_valid_; }

 private:
  void Interpolate(float* frame, double f) {
    for (size_t c = 0; c < channels_; ++c) frame[c] = states_[c].Interpolate(f);
  }

  void Advance() {
    pos_ += ratio_;
    if (step_ != 0.0) {
      ratio_ += step_;
      if (ratio_ == target_ || (step_ > 0.0 && ratio_ > target_) || (step_ < 0.0 && ratio_ < target_)) {
        ratio_ = target_;
        step_ = 0.0;
      }
    } else if (ratio_ == 1.0) {
      // Walk onto a whole frame slowly enough to be inaudible, then pass through.
      if (pos_ < 1.5) {
        pos_ -= 0.00001;
        if (pos_ <= 1.0) {
          pos_ = 1.0;
          if (!pass_through_) {
            pass_through_ = true;
            tail_valid_ = false;
          }
        }
      } else {
        pos_ += 0.00001;
      }
    }
  }

  std::vector<Engine> states_;
  size_t channels_ = 0;
  double pos_ = Engine::kInitialPosition;
  double ratio_ = 1.0;
  double target_ = 1.0;
  double step_ = 0.0;
  bool pass_through_ = false;
  std::vector<float> tail_;
  bool tail_valid_ = false;
  size_t tail_length_ = Engine::kTailLength;
  size_t owed_start_ = Engine::kOwedStart;
  bool no_bulk_copy_ = false;
};

}  // namespace dsp
