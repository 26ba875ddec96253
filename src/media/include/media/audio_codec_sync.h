#pragma once
// Synchronous frame codecs for RTP audio: every call does its whole work before it returns. The
// factories map a codec type to its implementation; other types give null.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "media/aligned_memory_buffer.h"
#include "media/audio_buffer.h"
#include "media/audio_format.h"
#include "media/sample_time.h"

namespace media {

class IAudioStreamEncoderSync {
 public:
  virtual ~IAudioStreamEncoderSync() = default;

  virtual void Deinit() = 0;
  virtual void Reset() = 0;
  virtual void Close() = 0;
  virtual bool Init(const AudioFormat& format) = 0;
  virtual void ResetCodecState() = 0;
  virtual std::vector<AudioCodecType> GetSupportedInputTypes() const = 0;
  virtual bool PrepareEncode(const std::shared_ptr<AlignedMemoryBuffer>& output, const AudioBuffer& input,
                             SampleCounter offset) = 0;
  virtual std::optional<SampleCounter> GetFrameSize() const = 0;
  virtual std::optional<SampleCounter> GetDelay() const = 0;
  // PCM frames consumed.
  virtual SampleCounter Encode(const std::shared_ptr<AlignedMemoryBuffer>& output, const AudioBuffer& input,
                               SampleCounter offset) = 0;
  virtual int SetBitrate(int bitsPerSecond) = 0;
  virtual int GetBitrate() const = 0;
  virtual uint64_t GetMaxFrameBytes() const = 0;
  virtual IAudioStreamEncoderSync* AsEncoder() { return this; }

  // (bytes, byte count, PCM frames the bytes represent); assigned by the owner after Init.
  std::function<void(const uint8_t*, uint64_t, const SampleCounter&)> OnEncoded;
};

class IAudioStreamDecoderSync {
 public:
  virtual ~IAudioStreamDecoderSync() = default;

  virtual void Deinit() = 0;
  virtual bool Init(const AudioFormat& format) = 0;
  virtual void Reset() = 0;
  virtual std::vector<AudioCodecType> GetSupportedOutputTypes() const = 0;
  // Frames the encoded frame decodes to; 0 when it is not decodable.
  virtual SampleCounter GetFrameSamples(const uint8_t* data, uint64_t bytes) const = 0;
  virtual int GetFrameChannels(const uint8_t* data, uint64_t bytes) const = 0;
  virtual SampleCounter GetFrameSize() const = 0;
  // Frames written at the offset; frame memory may be empty.
  virtual SampleCounter Decode(const std::shared_ptr<AlignedMemoryBuffer>& frame, AudioBuffer& output,
                               SampleCounter offset) = 0;
  virtual IAudioStreamDecoderSync* AsDecoder() { return this; }
};

std::shared_ptr<IAudioStreamEncoderSync> CreateAudioStreamEncoderSync(int32_t codecType);
std::shared_ptr<IAudioStreamDecoderSync> CreateAudioStreamDecoderSync(int32_t codecType);

}  // namespace media
