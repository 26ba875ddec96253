#pragma once
// Test signals of the audio engine: a continuous tone written into wave blocks (the fake capture
// fill), a recorder of played blocks (the fake playback tap), and the frequency heard.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "audiodev/wave_backend.h"
#include "audiodev_testing/fake_wave_backend.h"
#include "base/mutex.h"

namespace rtp_client_testing {

// A sine of one frequency, continuous across blocks, on every channel; 16-bit or float blocks.
class ToneWriter {
 public:
  ToneWriter(double hz, double amplitude) : hz_(hz), amplitude_(amplitude) {}
  // Called on one thread at a time.
  void Fill(uint8_t* data, uint32_t bytes, const media::WaveFormat& format);

 private:
  const double hz_;
  const double amplitude_;
  int64_t n_ = 0;
};

// Channel 0 of every block, as float; any thread.
class BlockRecorder {
 public:
  void Add(const uint8_t* data, uint32_t bytes, const media::WaveFormat& format) EXCLUDES(mutex_);
  void AddFloats(const float* samples, size_t frames, uint32_t channels) EXCLUDES(mutex_);
  std::vector<float> Samples() const EXCLUDES(mutex_);
  size_t Size() const EXCLUDES(mutex_);
  void Clear() EXCLUDES(mutex_);

 private:
  mutable os::Mutex mutex_;
  std::vector<float> samples_ GUARDED_BY(mutex_);
};

// Lists "Mic" and "Speaker" on the fake backend; what its capture devices record is the tone,
// what its playback devices play goes to the recorder. Both must outlive the backend's streams.
void ConnectToneAndRecorder(testing_support::FakeWaveBackend& backend, ToneWriter& tone, BlockRecorder& played);

// The frequency of the tone in the last `count` samples: the median distance of rising zero
// crossings between loud half-waves; 0 when there is no tone (silence, too few crossings).
double HeardHz(const std::vector<float>& samples, uint32_t rate, size_t count);
// How much of the last `count` samples that tone spans: near 1 for a continuous tone, small when
// it comes in bursts between silences (which HeardHz alone does not tell); 0 without a tone.
double ToneShare(const std::vector<float>& samples, size_t count);
// Largest absolute sample of the last `count` samples.
float Peak(const std::vector<float>& samples, size_t count);
// The longest run of samples below a twentieth of full scale after `from`: a tone of 0.5 has none
// longer than a few samples around its zero crossings.
size_t LongestSilence(const std::vector<float>& samples, size_t from);

// Channel 0 of the 16-bit WAVE files below the folder, in name order, as float. files: how many
// were found; rate: the last one's; whole: whether every file's data size is what its header says.
struct WaveFiles {
  std::vector<float> samples;
  int files = 0;
  uint32_t rate = 0;
  uint16_t channels = 0;
  bool whole = true;
};
WaveFiles ReadWaveFiles(const std::filesystem::path& folder);

}  // namespace rtp_client_testing
