#pragma once
// Settings of the compressed-PCM codec: the sample type inside its frames, frame length, largest
// frame and the noise gate.
#include <cstdint>
#include <string>

#include "media/audio_codec_type.h"
#include "media/codec_parameters.h"

namespace media {

struct CompressedPcmAudioCodecParametersData {
  virtual ~CompressedPcmAudioCodecParametersData() = default;

  AudioCodecType PcmCodecType = PCM16Fixed;  // PCM16Fixed, PCM24Fixed, PCM32Fixed or PCM32Float
  uint32_t FrameLengthMs = 1;
  uint32_t MaxEncodedLength = 1432;
  float ThresholdDb = -60.0f;  // noise gate
  float DelayMs = 2000.0f;     // noise gate hold time
};

class CompressedPcmAudioCodecParameters : public CodecParameters,
                                          public CompressedPcmAudioCodecParametersData {
 public:
  bool IsEqual(const CodecParameters& other) const override;
  bool IsValid(const AudioFormat& format) const override;
  std::shared_ptr<CodecParameters> Clone() const override;
  void ToJson(JSON::Value& json) const override;
  // Nothing is reset first; a missing "NoiseGateParams" throws JSON::Exception after the first
  // three fields are stored.
  bool FromJson(const JSON::Value& json) override;
  std::wstring ToString() const override;
  CompressedPcmAudioCodecParameters* AsCompressedPcm() override { return this; }
};

}  // namespace media
