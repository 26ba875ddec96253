#pragma once
// Sine test tone from a quarter-wave table, written into PCM blocks of any sample type.
#include <cstdint>
#include <memory>

class AUDIO_SIN_GEN {
 public:
  AUDIO_SIN_GEN() = default;
  AUDIO_SIN_GEN(const AUDIO_SIN_GEN&) = delete;
  AUDIO_SIN_GEN& operator=(const AUDIO_SIN_GEN&) = delete;
  virtual ~AUDIO_SIN_GEN() = default;

  // Period in samples and phase step per sample (a negative step runs the tone backwards). The
  // table and phase are kept when the quarter period is unchanged.
  void Init(uint32_t period, int32_t step);
  // gain = 10^(dB / 20); a non-finite value is refused. Returns the gain in force.
  double SetGainDb(double db);
  double NextSample();
  // One tone value per frame into the channels of the mask (channels from 32 up never), the
  // silence value into the others; a (bits, float) pair that is no sample type writes nothing.
  void Generate(void* dst, uint64_t frames, uint32_t channels, int bits, bool isFloat, uint32_t mask);

  uint32_t GetQuarter() const { return quarter_; }
  uint32_t GetPhase() const { return phase_; }
  double GetGain() const { return gain_; }

 private:
  std::unique_ptr<double[]> table_;
  uint32_t quarter_ = 0;
  uint32_t half_ = 0;
  uint32_t full_ = 0;
  uint32_t phase_ = 0;
  int32_t step_ = 0;
  double gain_ = 1.0;
};
