#pragma once
// Settings of the G.726 codec.
#include <cstdint>
#include <string>

#include "media/codec_parameters.h"

namespace media {

enum G726Bitrate : uint32_t { G726Rate16k = 2, G726Rate24k = 3, G726Rate32k = 4, G726Rate40k = 5 };
enum G726Encoding : uint32_t { G726EncUndefined = 0, G726EncLinear = 1, G726EncUlaw = 2, G726EncAlow = 3 };
enum G726Packing : uint32_t { G726PackUndefined = 0, G726PackLeft = 1, G726PackRight = 2 };

// The frame of new parameters, whole bytes at every bit rate.
constexpr uint32_t kG726DefaultFrameSizeSamples = 2736;

struct G726AudioCodecParametersData {
  uint32_t Bitrate = G726Rate24k;
  uint32_t Packing = G726PackLeft;
  uint32_t Encoding = G726EncLinear;
  uint32_t FrameSizeSamples = 0;  // samples per frame at 8000 Hz
};

class G726AudioCodecParameters : public CodecParameters, public G726AudioCodecParametersData {
 public:
  G726AudioCodecParameters();

  // 0 for a code without a bit rate.
  uint32_t GetBitrateBps() const;
  // Whether a frame of that many samples fills whole bytes; false without a known bit rate.
  bool IsByteAligned(uint32_t samples) const;
  // The frame an encoder codes: FrameSizeSamples, or the default frame when it is 0 (what a missing
  // frame size reads as).
  uint32_t EncoderFrameSizeSamples() const;

  std::shared_ptr<CodecParameters> Clone() const override;
  void ToJson(JSON::Value& json) const override;
  bool FromJson(const JSON::Value& json) override;
  std::wstring ToString() const override;
  G726AudioCodecParameters* AsG726() override { return this; }
};

uint32_t G726BitrateToBps(uint32_t code);
std::wstring G726BitrateToString(uint32_t code);
uint32_t G726BitrateFromString(const std::wstring& name);
std::wstring G726EncodingToString(uint32_t code);
uint32_t G726EncodingFromString(const std::wstring& name);
std::wstring G726PackingToString(uint32_t code);
uint32_t G726PackingFromString(const std::wstring& name);

}  // namespace media
