#pragma once
// Audio format: codec or sample type, rate, channels and optional codec parameters. A value type;
// copies deep-copy the parameters, the value constructor and Set share them.
#include <cstdint>
#include <memory>
#include <string>

#include "media/audio_codec_type.h"
#include "media/codec_parameters.h"
#include "media/media_format.h"

namespace media {

class AudioFormat : public MediaFormat {
 public:
  AudioFormat() : MediaFormat(MediaType::Audio) {}
  AudioFormat(int32_t codecType, uint32_t sampleFreq, uint32_t numChans,
              std::shared_ptr<CodecParameters> parameters = nullptr)
      : MediaFormat(MediaType::Audio),
        codecType_(static_cast<AudioCodecType>(codecType)),
        sampleFreq_(sampleFreq),
        numChans_(numChans),
        parameters_(std::move(parameters)) {}
  AudioFormat(const AudioFormat& other);
  AudioFormat& operator=(const AudioFormat& other);
  ~AudioFormat() override;

  std::shared_ptr<AudioFormat> Clone() const { return std::make_shared<AudioFormat>(*this); }

  void ToJson(JSON::Value& json) const override;
  // Fails only through the parameters' reader; a non-object value or a parameters reader may throw
  // JSON::Exception after the fields read so far are stored.
  bool FromJson(const JSON::Value& json) override;
  AudioFormat* AsAudioFormat() override { return this; }
  const AudioFormat* AsAudioFormat() const override { return this; }

  AudioCodecType GetCodecType() const { return codecType_; }
  uint32_t GetSampleFreq() const { return sampleFreq_; }
  uint32_t GetNumChans() const { return numChans_; }
  std::shared_ptr<CodecParameters> GetCodecParameters() const { return parameters_; }
  void SetCodecType(int32_t type) { codecType_ = static_cast<AudioCodecType>(type); }
  void SetSampleFreq(uint32_t freq) { sampleFreq_ = freq; }
  void SetNumChans(uint32_t chans) { numChans_ = chans; }
  void SetCodecParameters(std::shared_ptr<CodecParameters> parameters) {
    parameters_ = std::move(parameters);
  }
  void Set(int32_t codecType, uint32_t sampleFreq, uint32_t numChans,
           std::shared_ptr<CodecParameters> parameters = nullptr);

  bool IsPcm() const { return IsAudio() && IsPcmAudioCodecType(codecType_); }
  bool IsFloat() const { return IsAudio() && IsFloatAudioCodecType(codecType_); }
  bool IsCompressed() const { return IsAudio() && IsCompressedAudioCodecType(codecType_); }
  bool IsInterleaved() const { return IsAudio() && IsInterleavedAudioCodecType(codecType_); }
  bool IsPlanar() const { return IsAudio() && IsPlanarAudioCodecType(codecType_); }
  // Type 1..30, a rate and channels; the codec parameters are not consulted.
  bool IsValid() const {
    return IsAudio() && IsValidAudioCodecType(codecType_) && sampleFreq_ != 0 && numChans_ != 0;
  }

  // Bytes per sample times channels; 0 for a non-PCM type.
  uint32_t GetFrameBytes() const;
  // Meant for valid PCM formats; 0 for a format without a frame size rather than a division by 0.
  uint64_t RemainderOfFrame(uint64_t bytes) const {
    const uint32_t frame = GetFrameBytes();
    return frame == 0 ? 0 : bytes % frame;
  }
  uint64_t BytesForDurationMs(uint64_t ms) const;

  std::wstring ToString() const;

  bool operator==(const AudioFormat& other) const;
  bool operator!=(const AudioFormat& other) const { return !(*this == other); }

 private:
  bool IsAudio() const { return mediaType_ == MediaType::Audio; }

  AudioCodecType codecType_ = AudioCodecUndefined;
  uint32_t sampleFreq_ = 0;
  uint32_t numChans_ = 0;
  std::shared_ptr<CodecParameters> parameters_;
};

}  // namespace media
