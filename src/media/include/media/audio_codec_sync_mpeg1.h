/*
 * Both classes hold no state of their own and answer every call with a constant, so calls may come
 * in any order and none depends on Init.
 */
#pragma once
// MPEG-1 members of the synchronous codec family: they encode and decode nothing, and their empty
// frame size keeps such streams off the RTP transport.
#include "media/audio_codec_sync.h"

namespace media {

class AudioEncoderSyncMpeg1 : public IAudioStreamEncoderSync {
 public:
  void Deinit() override {}
  void Reset() override {}
  void Close() override {}
  // Accepts any format, so true does not mean that the format can be encoded.
  bool Init(const AudioFormat&) override { return true; }
  void ResetCodecState() override {}
  std::vector<AudioCodecType> GetSupportedInputTypes() const override { return {}; }
  bool PrepareEncode(const std::shared_ptr<AlignedMemoryBuffer>&, const AudioBuffer&,
                     SampleCounter) override {
    return true;
  }
  std::optional<SampleCounter> GetFrameSize() const override { return std::nullopt; }
  std::optional<SampleCounter> GetDelay() const override { return std::nullopt; }
  // Consumes no PCM frames and never calls OnEncoded; a loop that advances by the result would not
  // move.
  SampleCounter Encode(const std::shared_ptr<AlignedMemoryBuffer>&, const AudioBuffer&,
                       SampleCounter) override {
    return 0;
  }
  int SetBitrate(int) override { return -1; }
  int GetBitrate() const override { return -1; }
  uint64_t GetMaxFrameBytes() const override { return 0; }
};

class AudioDecoderSyncMpeg1 : public IAudioStreamDecoderSync {
 public:
  void Deinit() override {}
  bool Init(const AudioFormat&) override { return true; }
  void Reset() override {}
  std::vector<AudioCodecType> GetSupportedOutputTypes() const override { return {}; }
  // 0 marks every frame as not decodable; the bytes are not read.
  SampleCounter GetFrameSamples(const uint8_t*, uint64_t) const override { return 0; }
  int GetFrameChannels(const uint8_t*, uint64_t) const override { return 0; }
  // This return type has no empty state, so 0 stands where the encoder gives nullopt.
  SampleCounter GetFrameSize() const override { return 0; }
  // Leaves the output untouched, its length included.
  SampleCounter Decode(const std::shared_ptr<AlignedMemoryBuffer>&, AudioBuffer&, SampleCounter) override {
    return 0;
  }
};

}  // namespace media
