#include "voice_signals.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rtp_client_testing {

void ToneWriter::Fill(uint8_t* data, uint32_t bytes, const media::WaveFormat& format) {
  const bool isFloat = format.formatTag == media::kWaveFormatFloat;
  const uint32_t frames = format.blockAlign ? bytes / format.blockAlign : 0;
  for (uint32_t f = 0; f < frames; ++f, ++n_) {
    const double v = amplitude_ * std::sin(2 * M_PI * hz_ * double(n_) / format.samplesPerSec);
    for (uint32_t c = 0; c < format.channels; ++c) {
      uint8_t* at = data + size_t(f) * format.blockAlign + size_t(c) * (format.bitsPerSample / 8);
      if (isFloat) {
        const float s = float(v);
        std::memcpy(at, &s, sizeof s);
      } else {
        const int16_t s = int16_t(std::lround(v * 32767));
        std::memcpy(at, &s, sizeof s);
      }
    }
  }
}

void BlockRecorder::Add(const uint8_t* data, uint32_t bytes, const media::WaveFormat& format) {
  const bool isFloat = format.formatTag == media::kWaveFormatFloat;
  const uint32_t frames = format.blockAlign ? bytes / format.blockAlign : 0;
  os::MutexLock lock(mutex_);
  for (uint32_t f = 0; f < frames; ++f) {
    const uint8_t* at = data + size_t(f) * format.blockAlign;
    if (isFloat) {
      float s;
      std::memcpy(&s, at, sizeof s);
      samples_.push_back(s);
    } else {
      int16_t s;
      std::memcpy(&s, at, sizeof s);
      samples_.push_back(float(s) / 32768.0f);
    }
  }
}

void BlockRecorder::AddFloats(const float* samples, size_t frames, uint32_t channels) {
  os::MutexLock lock(mutex_);
  for (size_t f = 0; f < frames; ++f) samples_.push_back(samples[f * channels]);
}

std::vector<float> BlockRecorder::Samples() const {
  os::MutexLock lock(mutex_);
  return samples_;
}

size_t BlockRecorder::Size() const {
  os::MutexLock lock(mutex_);
  return samples_.size();
}

void BlockRecorder::Clear() {
  os::MutexLock lock(mutex_);
  samples_.clear();
}

double HeardHz(const std::vector<float>& samples, uint32_t rate, size_t count) {
  const size_t begin = samples.size() > count ? samples.size() - count : 0;
  const float loud = 0.5f * Peak(samples, count);
  if (loud < 0.01f) return 0;
  std::vector<size_t> rising;
  float halfPeak = 0;
  for (size_t i = begin + 1; i < samples.size(); ++i) {
    halfPeak = std::max(halfPeak, std::fabs(samples[i]));
    if (samples[i - 1] < 0 && samples[i] >= 0) {
      // Only a crossing after a loud half-wave counts, so that noise around silence does not.
      if (halfPeak >= loud) rising.push_back(i);
      halfPeak = 0;
    }
  }
  if (rising.size() < 10) return 0;
  std::vector<size_t> periods;
  for (size_t i = 1; i < rising.size(); ++i) periods.push_back(rising[i] - rising[i - 1]);
  std::nth_element(periods.begin(), periods.begin() + periods.size() / 2, periods.end());
  return double(rate) / double(periods[periods.size() / 2]);
}

float Peak(const std::vector<float>& samples, size_t count) {
  const size_t begin = samples.size() > count ? samples.size() - count : 0;
  float peak = 0;
  for (size_t i = begin; i < samples.size(); ++i) peak = std::max(peak, std::fabs(samples[i]));
  return peak;
}

}  // namespace rtp_client_testing
