#pragma once
// Opus frame codec: a plain coder for one or two channels, the multistream coder for more. Every
// setting comes from the format's OpusAudioCodecParameters.
#include <memory>

#include "media/audio_codec_sync.h"

namespace media {

struct OpusEncoderState;
struct OpusDecoderState;

class AudioEncoderSyncOpus : public IAudioStreamEncoderSync {
 public:
  AudioEncoderSyncOpus();
  ~AudioEncoderSyncOpus() override;

  void Deinit() override;
  void Reset() override;
  void Close() override;
  // Fills in multistream defaults (one stream per channel) in the format's own parameters.
  bool Init(const AudioFormat& format) override;
  void ResetCodecState() override;
  std::vector<AudioCodecType> GetSupportedInputTypes() const override;
  bool PrepareEncode(const std::shared_ptr<AlignedMemoryBuffer>& output, const AudioBuffer& input,
                     SampleCounter offset) override;
  std::optional<SampleCounter> GetFrameSize() const override { return frameSize_; }
  std::optional<SampleCounter> GetDelay() const override;
  SampleCounter Encode(const std::shared_ptr<AlignedMemoryBuffer>& output, const AudioBuffer& input,
                       SampleCounter offset) override;
  int SetBitrate(int bitsPerSecond) override;
  int GetBitrate() const override;
  uint64_t GetMaxFrameBytes() const override;
  // Whether in-band FEC is on in the running encoder.
  bool IsInbandFecEnabled() const;

 private:
  SampleCounter frameSize_ = 0;
  SampleCounter position_ = 0;
  AudioBufferHandle conversion_;
  AudioCodecType inputType_ = AudioCodecUndefined;
  std::unique_ptr<OpusEncoderState> state_;
};

class AudioDecoderSyncOpus : public IAudioStreamDecoderSync {
 public:
  AudioDecoderSyncOpus();
  ~AudioDecoderSyncOpus() override;

  void Deinit() override {}
  bool Init(const AudioFormat& format) override;
  void Reset() override;
  std::vector<AudioCodecType> GetSupportedOutputTypes() const override;
  SampleCounter GetFrameSamples(const uint8_t* data, uint64_t bytes) const override;
  int GetFrameChannels(const uint8_t* data, uint64_t bytes) const override;
  SampleCounter GetFrameSize() const override;
  // Empty frame memory asks for one configured frame of loss concealment.
  SampleCounter Decode(const std::shared_ptr<AlignedMemoryBuffer>& frame, AudioBuffer& output,
                       SampleCounter offset) override;
  virtual bool PrepareDecode(const std::shared_ptr<AlignedMemoryBuffer>& frame, AudioBuffer& output,
                             SampleCounter offset);

 private:
  std::unique_ptr<OpusDecoderState> state_;
  AudioBufferHandle conversion_;
  AudioFormat format_;
};

}  // namespace media
