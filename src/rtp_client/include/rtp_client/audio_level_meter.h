#pragma once
// The level of one block: the largest absolute sample over the metered channels (linear, 1.0 =
// full scale), handed to a level callback; each metered channel also feeds a signal detector.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "media/audio_buffer.h"
#include "rtp_client/signal_presence_detector.h"

namespace dsp {
// The largest absolute value of the n samples times gain; 0 for n = 0.
float PeakLevel(const float* samples, size_t n, float gain);
}  // namespace dsp

namespace Media {

// Used by one thread at a time (a device's); the callback is set before the blocks run.
class AudioLevelMeter {
 public:
  struct Params {
    uint32_t holdCount = 3000;
    float onThresholdDb = -45.0f;
    float offThresholdDb = -52.0f;
  };

  AudioLevelMeter(const std::wstring& name, unsigned channels, Params params);
  void Process(const media::AudioBuffer& buffer);
  void SetLevelCallback(std::function<void(float)> callback) { levelCallback_ = std::move(callback); }
  // Room for blocks of that many frames, so that a block allocates nothing.
  void Reserve(size_t frames);
  const std::vector<SignalPresenceDetector>& Detectors() const { return detectors_; }

 private:
  Params params_;
  std::vector<SignalPresenceDetector> detectors_;
  std::vector<float> channelSamples_;
  std::function<void(float)> levelCallback_;
};

}  // namespace Media
