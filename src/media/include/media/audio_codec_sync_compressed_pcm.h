#pragma once
// The compressed-PCM frame codec: linear PCM in short frames where channels below a noise gate are
// left out and an all-silent frame shrinks to 4 bytes.
//
// Frame: byte 0 = kind (bits 0-1: 1 all channels, 2 channel mask, 3 silence) | sample kind << 2
// (1 S16, 2 S24, 3 S32, 4 F32); byte 1 = stream channel count C. Kind 1: interleaved samples of all
// channels. Kind 2: ceil(C/8) mask bytes (bit k%8 of byte k/8 = channel k), then the present
// channels' samples. Kind 3: 16-bit big-endian count of silent frames. Samples little-endian.
#include <memory>

#include "media/audio_codec_sync.h"

namespace media {

struct CompressedPcmEncoderCore;
struct CompressedPcmDecoderCore;

class AudioEncoderSyncCompressedPcm : public IAudioStreamEncoderSync {
 public:
  AudioEncoderSyncCompressedPcm();
  ~AudioEncoderSyncCompressedPcm() override;

  void Deinit() override;
  void Reset() override;
  void Close() override;
  bool Init(const AudioFormat& format) override;
  // Clears the channel mask and resets every noise gate.
  void ResetCodecState() override;
  std::vector<AudioCodecType> GetSupportedInputTypes() const override { return {PCM32Float}; }
  bool PrepareEncode(const std::shared_ptr<AlignedMemoryBuffer>& output, const AudioBuffer& input,
                     SampleCounter offset) override;
  std::optional<SampleCounter> GetFrameSize() const override { return frameLength_; }
  std::optional<SampleCounter> GetDelay() const override { return SampleCounter(0); }
  // Frames go out only through OnEncoded. Gated samples of a float input are set to 0 in place.
  SampleCounter Encode(const std::shared_ptr<AlignedMemoryBuffer>& output, const AudioBuffer& input,
                       SampleCounter offset) override;
  int SetBitrate(int) override { return -1; }
  int GetBitrate() const override { return -1; }
  uint64_t GetMaxFrameBytes() const override;

 private:
  // Bytes of the frame built at source position; 0 frames when not even one sample frame fits.
  uint64_t BuildFrame(float* source, int64_t available, uint8_t* dst, int64_t& frames);

  uint32_t channels_ = 0;
  SampleCounter frameLength_ = 0;
  AudioCodecType inputType_ = AudioCodecUndefined;
  AudioCodecType wireType_ = AudioCodecUndefined;
  AudioBufferHandle conversion_;
  SampleCounter position_ = 0;
  std::unique_ptr<CompressedPcmEncoderCore> core_;
};

class AudioDecoderSyncCompressedPcm : public IAudioStreamDecoderSync {
 public:
  AudioDecoderSyncCompressedPcm();
  ~AudioDecoderSyncCompressedPcm() override;

  void Deinit() override {}
  bool Init(const AudioFormat& format) override;
  void Reset() override {}
  std::vector<AudioCodecType> GetSupportedOutputTypes() const override { return {PCM32Float, PCM16Fixed}; }
  SampleCounter GetFrameSamples(const uint8_t* data, uint64_t bytes) const override;
  int GetFrameChannels(const uint8_t* data, uint64_t bytes) const override;
  SampleCounter GetFrameSize() const override;
  // The output ends at offset + frames written, also when nothing was written.
  SampleCounter Decode(const std::shared_ptr<AlignedMemoryBuffer>& frame, AudioBuffer& output,
                       SampleCounter offset) override;
  virtual bool PrepareDecode(const std::shared_ptr<AlignedMemoryBuffer>& frame, AudioBuffer& output,
                             SampleCounter offset);

 private:
  std::unique_ptr<CompressedPcmDecoderCore> core_;
  AudioFormat format_;
};

}  // namespace media
