#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "media/audio_resampler.h"

struct soxr;

namespace dsp {

// Fixed-format converter over libsoxr: 16/32-bit integer or 32/64-bit float samples on either side,
// output kept as interleaved frames in a store that keeps its capacity between calls.
class AudioResamplerSoX : public IAudioResampler {
 public:
  static std::shared_ptr<AudioResamplerSoX> Create();
  ~AudioResamplerSoX() override;
  AudioResamplerSoX(const AudioResamplerSoX&) = delete;
  AudioResamplerSoX& operator=(const AudioResamplerSoX&) = delete;

  void Reset() override;
  bool SetInputFormat(unsigned rate, unsigned channels, unsigned bits, bool is_float, bool planar) override;
  bool SetOutputFormat(unsigned rate, unsigned channels, unsigned bits, bool is_float, bool planar) override;
  bool Init(size_t prime_frames, bool variable_ratio, double ratio_headroom) override;
  double GetDelay() override { return delay_; }
  bool Process(const void* in, size_t frames) override;
  void PushSilence(size_t frames) override;
  bool Drain() override;
  size_t GetAvailableFrames() override;
  bool Read(void* dst, size_t frames) override;
  const void* Peek(size_t frames) override;
  bool Consume(size_t frames) override;
  void Clear() override;
  bool SetRatio(double ratio, size_t slew) override;

  // libsoxr data type and sample size of each side (for checks).
  unsigned InputType() const { return in_.type; }
  unsigned InputSampleBytes() const { return in_.sample_bytes; }
  unsigned InputChannels() const { return in_.channels; }
  unsigned OutputChannels() const { return out_.channels; }
  // Output frames expected for n input frames, and the room Process makes for them.
  static uint64_t EstimateOutputFrames(size_t n, double in_rate, double out_rate, bool variable_ratio,
                                       double headroom);
  static uint64_t OutputRoomFrames(uint64_t estimate) { return estimate / 16 + estimate + 16; }

 protected:
  AudioResamplerSoX() = default;

 private:
  struct Side {
    unsigned sample_bytes = 4;
    unsigned type = 2;  // int32 interleaved
    double rate = 0.0;
    unsigned channels = 0;
  };
  static bool SetSide(Side& side, unsigned rate, unsigned channels, unsigned bits, bool is_float,
                      bool planar);
  size_t OutFrameBytes() const { return size_t{out_.channels} * out_.sample_bytes; }
  uint8_t* GrowStore(size_t frames);

  soxr* handle_ = nullptr;
  Side in_;
  Side out_;
  double delay_ = 0.0;
  // store_.size() is the capacity; used_ bytes at the front hold converted frames.
  std::vector<uint8_t> store_;
  size_t used_ = 0;
  bool variable_ratio_ = false;
  double headroom_ = 2.0;
  double ratio_ = 1.0;
};

}  // namespace dsp
