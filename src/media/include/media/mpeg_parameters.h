#pragma once
// MPEG audio header settings carried by MP2 and MP3 formats, with the header vocabularies.
#include <cstdint>
#include <string>

#include "media/codec_parameters.h"

namespace media {

enum MpegVersion : uint8_t { MpegVersionUndefined = 0, MpegV1 = 1, MpegV2 = 2, MpegV25 = 3 };
enum MpegLayer : uint8_t { MpegLayerUndefined = 0, MpegLayer1 = 1, MpegLayer2 = 2, MpegLayer3 = 3 };
enum MpegMode : uint8_t { MpegStereo = 0, MpegJointStereo = 1, MpegDualChannel = 2, MpegSingleChannel = 3 };
enum MpegEmphasis : uint8_t {
  MpegEmphasisNone = 0,
  MpegEmphasis50_15 = 1,
  MpegEmphasisReserved = 2,
  MpegEmphasisCcitt = 3
};
enum MpegFlags : uint16_t { MpegCopyright = 1, MpegOriginal = 2, MpegCrcProtected = 4, MpegPrivate = 8 };

struct Mpeg1AudioCodecParameters {
  uint32_t BitRate = 0;  // kbit/s
  uint16_t PaddingBytes = 0;
  uint16_t Flags = 0;  // MpegFlags bits
  uint8_t Version = MpegVersionUndefined;
  uint8_t Layer = MpegLayerUndefined;
  uint8_t Mode = MpegStereo;
  uint8_t Emphasis = MpegEmphasisNone;
};

// The shared body of the MP2 and MP3 classes.
class MpegAudioCodecParametersBase : public CodecParameters, public Mpeg1AudioCodecParameters {
 public:
  void ToJson(JSON::Value& json) const override;
  // False for a "Layer" that is not this object's own, a "Flags" item that is not an array or an
  // unknown flag name; a flag element that is not a text throws JSON::Exception.
  bool FromJson(const JSON::Value& json) override;
  std::wstring ToString() const override;

 protected:
  explicit MpegAudioCodecParametersBase(uint8_t layer) { Layer = layer; }
};

class Mp2AudioCodecParameters : public MpegAudioCodecParametersBase {
 public:
  Mp2AudioCodecParameters() : MpegAudioCodecParametersBase(MpegLayer2) {}
  std::shared_ptr<CodecParameters> Clone() const override;
  Mp2AudioCodecParameters* AsMp2() override { return this; }
};

class Mp3AudioCodecParameters : public MpegAudioCodecParametersBase {
 public:
  Mp3AudioCodecParameters() : MpegAudioCodecParametersBase(MpegLayer3) {}
  std::shared_ptr<CodecParameters> Clone() const override;
  Mp3AudioCodecParameters* AsMp3() override { return this; }
};

// Samples per frame of a layer (low 8 bits count) at a rate; 0 for an unknown layer.
uint32_t Mpeg1SamplesPerFrame(uint32_t layer, uint32_t sampleRate);

// Name lookups: the empty text for a number without a name; while the library is not initialised
// "Undefined", "Undefined", "Stereo", "None" and "". Reverse lookups give 0 for an unknown name.
std::wstring MpegVersionToString(uint32_t value);
std::wstring MpegLayerToString(uint32_t value);
std::wstring MpegModeToString(uint32_t value);
std::wstring MpegEmphasisToString(uint32_t value);
std::wstring MpegFlagToString(uint32_t value);
uint32_t MpegVersionFromString(const std::wstring& name);
uint32_t MpegLayerFromString(const std::wstring& name);
uint32_t MpegModeFromString(const std::wstring& name);
uint32_t MpegEmphasisFromString(const std::wstring& name);
uint32_t MpegFlagFromString(const std::wstring& name);

void InitMpegHeaderNames();
void TermMpegHeaderNames();

}  // namespace media
