/*
 * Measures the peak of each metered channel in an audio block, feeds it to that channel's signal
 * detector and reports the loudest peak through a callback. Float blocks with at most two metered
 * channels take a single pass over the interleaved samples; other blocks are read channel by
 * channel through a reused scratch buffer.
 */
#include "rtp_client/audio_level_meter.h"

#include <algorithm>
#include <cmath>

namespace dsp {

// Returns 0 for no samples, without touching the pointer. A NaN sample is passed over, since the
// comparison inside std::max is false for it.
float PeakLevel(const float* samples, size_t n, float gain) {
  float peak = 0;
  for (size_t i = 0; i < n; ++i) peak = std::max(peak, std::fabs(samples[i]));
  return peak * gain;
}

}  // namespace dsp

namespace Media {

AudioLevelMeter::AudioLevelMeter(const std::wstring& name, unsigned channels, Params params)
    : params_(params) {
  detectors_.reserve(channels);
  for (unsigned i = 0; i < channels; ++i)
    detectors_.emplace_back(SignalPresenceDetector::Params{name + L".Channel_" + std::to_wstring(i),
                                                           params.holdCount, params.onThresholdDb,
                                                           params.offThresholdDb, nullptr});
}

// Grows and never shrinks, so reserving the largest block up front spares Process the allocation.
void AudioLevelMeter::Reserve(size_t frames) {
  if (channelSamples_.size() < frames) channelSamples_.resize(frames);
}

void AudioLevelMeter::Process(const media::AudioBuffer& buffer) {
  const int64_t frames = std::max<int64_t>(0, buffer.GetFrameCount());
  Reserve(size_t(frames));
  // Extra channels are not metered, and extra detectors are not updated.
  const size_t n = std::min<size_t>(buffer.GetChannelCount(), detectors_.size());
  if (n == 0) return;
  float level = 0;
  if (buffer.GetCodecType() == media::PCM32Float && n <= 2) {
    // The engine's blocks: interleaved float, the channels' peaks in one pass over the frames.
    const uint32_t channels = buffer.GetChannelCount();
    const float* samples = reinterpret_cast<const float*>(buffer.GetData());
    float peaks[2] = {0, 0};
    // Steps by the buffer's channel count, not by n: with four channels and two detectors, each
    // frame moves on by 4 samples.
    for (int64_t f = 0; f < frames; ++f, samples += channels)
      for (size_t i = 0; i < n; ++i) peaks[i] = std::max(peaks[i], std::fabs(samples[i]));
    for (size_t i = 0; i < n; ++i) {
      detectors_[i].Update(peaks[i]);
      level = std::max(level, peaks[i]);
    }
    if (levelCallback_) levelCallback_(level);
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    const int64_t read =
        frames ? int64_t(buffer.ReadFloatMasked(channelSamples_.data(), 1, 1u << i, false)) : 0;
    // Looks only at the samples just read; the rest of the scratch buffer may hold an older block
    // or another channel.
    const float peak = dsp::PeakLevel(channelSamples_.data(), size_t(read), 1.0f);
    detectors_[i].Update(peak);
    level = std::max(level, peak);
  }
  if (levelCallback_) levelCallback_(level);
}

}  // namespace Media
