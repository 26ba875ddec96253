#pragma once
// G.726 ADPCM frame codec (mono, 8000 Hz, 16 to 40 kbit/s) over spandsp; settings from the format's
// G726AudioCodecParameters.
#include <memory>

#include "media/audio_codec_sync.h"

namespace media {

class AudioEncoderSyncG726 : public IAudioStreamEncoderSync {
 public:
  class EncoderImpl;
  AudioEncoderSyncG726();
  ~AudioEncoderSyncG726() override;

  void Deinit() override {}
  void Reset() override {}
  void Close() override;
  bool Init(const AudioFormat& format) override;
  void ResetCodecState() override {}
  std::vector<AudioCodecType> GetSupportedInputTypes() const override;
  bool PrepareEncode(const std::shared_ptr<AlignedMemoryBuffer>& output, const AudioBuffer& input,
                     SampleCounter offset) override;
  std::optional<SampleCounter> GetFrameSize() const override;
  std::optional<SampleCounter> GetDelay() const override { return SampleCounter(0); }
  // Every frame after the offset in one block.
  SampleCounter Encode(const std::shared_ptr<AlignedMemoryBuffer>& output, const AudioBuffer& input,
                       SampleCounter offset) override;
  // The ADPCM state restarts at the new rate; -1 (rate kept) for a rate other than 16k/24k/32k/40k.
  int SetBitrate(int bitsPerSecond) override;
  int GetBitrate() const override;
  uint64_t GetMaxFrameBytes() const override;

 private:
  std::unique_ptr<EncoderImpl> impl_;
  AudioBufferHandle conversion_;
};

class AudioDecoderSyncG726 : public IAudioStreamDecoderSync {
 public:
  class DecoderImpl;
  AudioDecoderSyncG726();
  ~AudioDecoderSyncG726() override;

  void Deinit() override {}
  bool Init(const AudioFormat& format) override;
  void Reset() override {}
  std::vector<AudioCodecType> GetSupportedOutputTypes() const override;
  // 0 unless the bytes hold whole codes.
  SampleCounter GetFrameSamples(const uint8_t* data, uint64_t bytes) const override;
  int GetFrameChannels(const uint8_t*, uint64_t) const override { return 1; }
  SampleCounter GetFrameSize() const override;
  SampleCounter Decode(const std::shared_ptr<AlignedMemoryBuffer>& frame, AudioBuffer& output,
                       SampleCounter offset) override;

 private:
  std::unique_ptr<DecoderImpl> impl_;
  AudioBufferHandle conversion_;
};

}  // namespace media
