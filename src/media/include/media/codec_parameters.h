#pragma once
// Base of the codec parameter classes that compressed audio formats carry.
#include <memory>
#include <string>

namespace JSON {
class Value;
}

namespace media {

class AudioFormat;
class Mp2AudioCodecParameters;
class Mp3AudioCodecParameters;
class OpusAudioCodecParameters;
class CompressedPcmAudioCodecParameters;
class G726AudioCodecParameters;

class CodecParameters {
 public:
  virtual ~CodecParameters() = default;
  // The base compares only the concrete classes.
  virtual bool IsEqual(const CodecParameters& other) const;
  virtual bool IsValid(const AudioFormat& format) const { return true; }
  virtual std::shared_ptr<CodecParameters> Clone() const = 0;
  virtual void ToJson(JSON::Value& json) const {}
  virtual bool FromJson(const JSON::Value& json) { return true; }
  virtual std::wstring ToString() const { return {}; }

  virtual Mp2AudioCodecParameters* AsMp2() { return nullptr; }
  virtual Mp3AudioCodecParameters* AsMp3() { return nullptr; }
  virtual OpusAudioCodecParameters* AsOpus() { return nullptr; }
  virtual CompressedPcmAudioCodecParameters* AsCompressedPcm() { return nullptr; }
  virtual G726AudioCodecParameters* AsG726() { return nullptr; }
  const Mp2AudioCodecParameters* AsMp2() const { return const_cast<CodecParameters*>(this)->AsMp2(); }
  const Mp3AudioCodecParameters* AsMp3() const { return const_cast<CodecParameters*>(this)->AsMp3(); }
  const OpusAudioCodecParameters* AsOpus() const { return const_cast<CodecParameters*>(this)->AsOpus(); }
  const CompressedPcmAudioCodecParameters* AsCompressedPcm() const {
    return const_cast<CodecParameters*>(this)->AsCompressedPcm();
  }
  const G726AudioCodecParameters* AsG726() const { return const_cast<CodecParameters*>(this)->AsG726(); }
};

// A new parameters object with its defaults for MP2, MP3, OPUS, CompressedPCM and G726; null for
// every other type.
std::shared_ptr<CodecParameters> CreateCodecParameters(int32_t codecType);
// The settings of a codec named by a peer: read from `json`, or from an empty object when there is
// none; settings that cannot be read at all leave the codec's defaults. Null as above.
std::shared_ptr<CodecParameters> ReadCodecParameters(int32_t codecType, const JSON::Value* json);

}  // namespace media
