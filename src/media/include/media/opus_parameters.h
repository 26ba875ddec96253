#pragma once
// Opus encoder settings carried by OPUS formats. The vocabulary numbers are the Opus library's own
// request constants.
#include <cstdint>
#include <string>
#include <vector>

#include "media/codec_parameters.h"

namespace media {

enum OpusApplication : int32_t { OpusAppVoip = 2048, OpusAppAudio = 2049, OpusAppRestrictedDelay = 2051 };

enum OpusBandwidth : int32_t {
  OpusBandNarrow = 1101,
  OpusBandMedium = 1102,
  OpusBandWide = 1103,
  OpusBandSuper = 1104,
  OpusBandFull = 1105,
};

enum OpusFrameSize : int32_t {
  OpusFrameDefault = 5000,
  OpusFrame2_5 = 5001,
  OpusFrame5 = 5002,
  OpusFrame10 = 5003,
  OpusFrame20 = 5004,
  OpusFrame40 = 5005,
  OpusFrame60 = 5006,
  OpusFrame80 = 5007,
  OpusFrame100 = 5008,
  OpusFrame120 = 5009,
};

constexpr int32_t kOpusBitrateAuto = -1000;
constexpr int32_t kOpusBitrateMax = -1;
// The longest frame Opus codes, so the longest packet a peer may send.
constexpr int32_t kOpusMaxFrameMicroseconds = 120000;

struct OpusAudioCodecParametersData {
  virtual ~OpusAudioCodecParametersData() = default;

  int32_t Application = OpusAppVoip;
  int32_t Complexity = 9;
  uint32_t Streams = 0;
  uint32_t CoupledStreams = 0;
  std::vector<uint8_t> ChannelMapping;  // per output channel: decoded channel, 255 = silence
  int32_t PacketsLossPercents = 0;
  bool FEC = false;
  bool DTX = false;
  int32_t FrameSize = OpusFrame10;
  int32_t Bitrate = kOpusBitrateAuto;
  int32_t Bandwidth = OpusBandFull;
  bool VBR = true;
  bool VbrConstraint = false;
  uint32_t MaxEncodedLength = 1472;
};

class OpusAudioCodecParameters : public CodecParameters, public OpusAudioCodecParametersData {
 public:
  OpusAudioCodecParameters() { SetDefaults(); }

  // Every field to its default except MaxEncodedLength.
  void SetDefaults();
  // -1 for 5000 and unknown codes.
  int32_t FrameSizeToMicroseconds() const;
  // The frame an encoder codes: FrameSize's, or the default frame (10 ms) for "Default", which is
  // what a missing frame size reads as.
  int32_t EncoderFrameSizeToMicroseconds() const;
  bool IsValidForChannels(uint32_t channels) const;

  bool IsEqual(const CodecParameters& other) const override;
  bool IsValid(const AudioFormat& format) const override;
  std::shared_ptr<CodecParameters> Clone() const override;
  void ToJson(JSON::Value& json) const override;
  // A "Bitrate" text without a number, a name that names nothing, an item of another type and a
  // number its field cannot hold read as their own defaults and are noted (JSON::NoteUnfitItem); the
  // other settings are read as given.
  bool FromJson(const JSON::Value& json) override;
  std::wstring ToString() const override;
  OpusAudioCodecParameters* AsOpus() override { return this; }
};

int32_t OpusFrameSizeToMicroseconds(int32_t frameSize);
// "Auto" for -1000, "Max" for -1, otherwise the decimal number.
std::wstring OpusBitrateToString(int32_t bitrate);

// Vocabulary lookups: the empty text for an unknown number, 0 for an unknown name.
std::wstring OpusApplicationToString(int32_t value);
int32_t OpusApplicationFromString(const std::wstring& name);
std::wstring OpusBandwidthToString(int32_t value);
int32_t OpusBandwidthFromString(const std::wstring& name);
std::wstring OpusFrameSizeToString(int32_t value);
int32_t OpusFrameSizeFromString(const std::wstring& name);

}  // namespace media
