/*
 * Generates a sine into raw wave blocks, collects channel 0 of played blocks as floats, and
 * measures what was collected. ConnectToneAndRecorder ties the generator and the recorder to the
 * fake backend's callbacks; tests then take a snapshot with Samples and pass it to the analysis
 * functions. HeardHz and ToneShare both rest on LoudPeriods, which turns samples into distances
 * between zero crossings, and on the median of those distances. ReadWaveFiles yields samples in
 * the same float form, so the same measurements work on recorded files.
 */
#include "voice_signals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

namespace rtp_client_testing {

void ToneWriter::Fill(uint8_t* data, uint32_t bytes, const media::WaveFormat& format) {
  const bool isFloat = format.formatTag == media::kWaveFormatFloat;
  // A zero blockAlign gives no frames instead of a division by zero, and a trailing partial frame
  // is left untouched.
  const uint32_t frames = format.blockAlign ? bytes / format.blockAlign : 0;
  for (uint32_t f = 0; f < frames; ++f, ++n_) {
    // The phase comes from n_, which runs on across calls, so consecutive blocks join without a
    // jump as long as the sample rate stays the same.
    const double v = amplitude_ * std::sin(2 * M_PI * hz_ * double(n_) / format.samplesPerSec);
    for (uint32_t c = 0; c < format.channels; ++c) {
      uint8_t* at = data + size_t(f) * format.blockAlign + size_t(c) * (format.bitsPerSample / 8);
      if (isFloat) {
        const float s = float(v);
        std::memcpy(at, &s, sizeof s);
      } else {
        // Scaling by 32767 keeps an amplitude of 1 inside int16_t, where 32768 would overflow. An
        // amplitude of 0.5 peaks at 16384, which BlockRecorder::Add reads back as 0.5.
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
  // The input is interleaved, so stepping by the channel count picks channel 0.
  for (size_t f = 0; f < frames; ++f) samples_.push_back(samples[f * channels]);
}

std::vector<float> BlockRecorder::Samples() const {
  os::MutexLock lock(mutex_);
  // The copy is made under the lock, so a caller can analyse it while devices go on recording.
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

void ConnectToneAndRecorder(testing_support::FakeWaveBackend& backend, ToneWriter& tone, BlockRecorder& played) {
  backend.captureDevices = {L"Mic"};
  backend.playbackDevices = {L"Speaker"};
  backend.SetCaptureFill(
      [&tone](uint8_t* data, uint32_t bytes, const media::WaveFormat& format) { tone.Fill(data, bytes, format); });
  backend.SetPlaybackTap([&played](const uint8_t* data, uint32_t bytes, const media::WaveFormat& format) {
    played.Add(data, bytes, format);
  });
}

namespace {
// The distances of rising zero crossings that follow a loud half-wave (at least half the peak)
// in the last `count` samples; empty when the samples are silent.
std::vector<size_t> LoudPeriods(const std::vector<float>& samples, size_t count) {
  const size_t begin = samples.size() > count ? samples.size() - count : 0;
  const float loud = 0.5f * Peak(samples, count);
  // A peak below 0.02 counts as silence; a tone of amplitude 0.05 still passes with a threshold of
  // 0.025.
  if (loud < 0.01f) return {};
  std::vector<size_t> rising;
  float halfPeak = 0;
  for (size_t i = begin + 1; i < samples.size(); ++i) {
    // The maximum covers everything since the last rising crossing and is reset there, so each
    // crossing is judged by its own cycle only.
    halfPeak = std::max(halfPeak, std::fabs(samples[i]));
    if (samples[i - 1] < 0 && samples[i] >= 0) {
      // Only a crossing after a loud half-wave counts, so that noise around silence does not.
      if (halfPeak >= loud) rising.push_back(i);
      halfPeak = 0;
    }
  }
  std::vector<size_t> periods;
  for (size_t i = 1; i < rising.size(); ++i) periods.push_back(rising[i] - rising[i - 1]);
  return periods;
}

size_t Median(std::vector<size_t> values) {
  // Takes its own copy because nth_element reorders it. The values must not be empty; both callers
  // first require nine periods. For an even count this is the upper of the two middle values.
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}
}  // namespace

double HeardHz(const std::vector<float>& samples, uint32_t rate, size_t count) {
  const std::vector<size_t> periods = LoudPeriods(samples, count);
  if (periods.size() < 9) return 0;
  // Periods are whole samples, so the result is coarse: at 16000 Hz a median of 16 gives 1000 Hz
  // and 17 gives about 941 Hz.
  return double(rate) / double(Median(periods));
}

double ToneShare(const std::vector<float>& samples, size_t count) {
  const size_t window = std::min(count, samples.size());
  const std::vector<size_t> periods = LoudPeriods(samples, count);
  if (periods.size() < 9 || window == 0) return 0;
  // A gap or a distorted stretch makes its periods longer than one and a half of the tone's.
  const size_t median = Median(periods);
  // With a median of 16 samples, periods up to 24 are added, while the long distance across a gap
  // between two bursts is left out.
  size_t covered = 0;
  for (size_t p : periods)
    if (2 * p <= 3 * median) covered += p;
  // Dividing by the window, not by the sum of periods, makes silence before the first and after
  // the last crossing lower the share too: a tone in half of the window gives about 0.5.
  return double(covered) / double(window);
}

float Peak(const std::vector<float>& samples, size_t count) {
  const size_t begin = samples.size() > count ? samples.size() - count : 0;
  float peak = 0;
  for (size_t i = begin; i < samples.size(); ++i) peak = std::max(peak, std::fabs(samples[i]));
  return peak;
}

size_t LongestSilence(const std::vector<float>& samples, size_t from) {
  size_t longest = 0, run = 0;
  for (size_t i = from; i < samples.size(); ++i) {
    run = std::fabs(samples[i]) < 0.05f ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

WaveFiles ReadWaveFiles(const std::filesystem::path& folder) {
  WaveFiles out;
  std::vector<std::filesystem::path> paths;
  std::error_code ec;
  // With the error code, a folder that cannot be opened gives an empty range instead of an
  // exception; files is then 0 and whole stays true.
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ec))
    if (e.is_regular_file() && e.path().extension() == ".wav") paths.push_back(e.path());
  // Directory iteration has no specified order, so sorting makes the joined samples repeatable.
  std::sort(paths.begin(), paths.end());
  out.files = int(paths.size());
  for (const auto& path : paths) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    auto u32 = [&](size_t at) {
      uint32_t v;
      std::memcpy(&v, bytes.data() + at, 4);
      return v;
    };
    uint16_t bits = 0;
    bool data = false;
    // Chunks start after the 12-byte RIFF header, and the condition guarantees that the id and
    // size can be read.
    for (size_t at = 12; at + 8 <= bytes.size();) {
      const std::string id = bytes.substr(at, 4);
      const uint32_t size = u32(at + 4);
      if (id == "fmt " && at + 24 <= bytes.size()) {
        // The chunk body starts at offset 8 and holds the channel count at byte 2, the rate at
        // byte 4 and the bit depth at byte 14, hence 10, 12 and 22.
        std::memcpy(&out.channels, bytes.data() + at + 10, 2);
        out.rate = u32(at + 12);
        std::memcpy(&bits, bytes.data() + at + 22, 2);
      } else if (id == "data" && out.channels && bits == 16) {
        data = true;
        // The header's size holds only when the file was closed.
        out.whole = out.whole && size_t(size) == bytes.size() - at - 8;
        // Reads to the end of the file rather than to the header's size, so an unclosed recording
        // still yields its samples.
        for (size_t k = at + 8; k + 2 * size_t(out.channels) <= bytes.size(); k += 2 * size_t(out.channels)) {
          int16_t v;
          std::memcpy(&v, bytes.data() + k, 2);
          out.samples.push_back(float(v) / 32768.0f);
        }
        break;
      }
      // RIFF pads chunks to an even length: a size of 5 advances by 8 + 5 + 1 = 14.
      at += 8 + size_t(size) + (size & 1);
    }
    // A file in which no 16-bit data chunk was reached also clears the flag, and it stays cleared
    // for the files after it.
    out.whole = out.whole && data;
  }
  return out;
}

}  // namespace rtp_client_testing
