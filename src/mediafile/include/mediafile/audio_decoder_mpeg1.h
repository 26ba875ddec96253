#pragma once
// Graph node that decodes compressed audio buffers (one MPEG frame each) into linear-PCM buffers of
// a fixed number of frames with continuous presentation times.
#include <memory>

#include "media/audio_format.h"
#include "media/media_buffer.h"
#include "mediafile/media_stream_desc.h"

namespace MPEG {
class Decoder;
}

namespace media {

class AudioDecoderBase : public IAudioStreamDecoder {
 public:
  static constexpr int64_t kDefaultOutputChunk = 4608;

  MediaBuffer GetMediaData() override;
  // Accepted only before decoding starts (after construction, Reset or Restart).
  AudioCodecType NegotiateAudioType(AudioCodecType requested, const std::shared_ptr<MediaStreamDesc>& stream) override;
  VideoCodecType NegotiateVideoType(VideoCodecType, const std::shared_ptr<MediaStreamDesc>&) override { return {}; }
  // A positive count for an accepted stream becomes the output chunk; returns the chunk in effect.
  int64_t SetOutputBufferFrames(int64_t frames, const std::shared_ptr<MediaStreamDesc>& stream) override;
  void SetSource(std::shared_ptr<IMediaSource> source) override;
  std::shared_ptr<IMediaSource> GetSource() override { return source_; }
  void SetStreamDesc(const std::shared_ptr<MediaStreamDesc>& stream, int mediaType) override;
  void Reset() override;
  void Restart() override;
  // The node takes its input format from the first compressed buffer.
  bool SetInputFormat(std::shared_ptr<AudioFormat>) override { return true; }

  virtual void ResetCodec() = 0;
  // Zero-terminated, in order of preference.
  virtual const AudioCodecType* GetSupportedOutputTypes() = 0;
  virtual void FeedCodec(const AudioBuffer& compressed) = 0;
  // Frames decoded into the buffer at the offset, at most count.
  virtual int64_t DecodeInto(AudioBuffer& buffer, int64_t offset, int64_t count, AudioCodecType type) = 0;

  AudioCodecType GetDecodeType() const { return decodeType_; }
  AudioCodecType GetOutputType() const { return outputType_; }
  int64_t GetOutputChunk() const { return outputChunk_; }

 protected:
  AudioDecoderBase() = default;

 private:
  AudioCodecType ChooseDecodeType(AudioCodecType requested);

  std::shared_ptr<IMediaSource> source_;
  AudioCodecType decodeType_ = PCM32Float;
  AudioCodecType outputType_ = PCM32Float;
  std::shared_ptr<AudioFormat> decodeFormat_;
  std::shared_ptr<AudioFormat> outputFormat_;
  int64_t outputChunk_ = kDefaultOutputChunk;
  AudioBufferHandle pending_;
  int64_t framesFilled_ = 0;
  SampleCounter nextPts_ = 0;
  StreamDescPtr stream_;
};

class AudioDecoderMpeg1 final : public AudioDecoderBase {
 public:
  static std::shared_ptr<AudioDecoderMpeg1> Create();
  ~AudioDecoderMpeg1() override;

  void ResetCodec() override;
  const AudioCodecType* GetSupportedOutputTypes() override;
  void FeedCodec(const AudioBuffer& compressed) override;
  int64_t DecodeInto(AudioBuffer& buffer, int64_t offset, int64_t count, AudioCodecType type) override;

 private:
  AudioDecoderMpeg1();

  std::unique_ptr<MPEG::Decoder> codec_;
};

// MP2 and MP3 give a decoder; every other type an empty pointer.
std::shared_ptr<IAudioStreamDecoder> CreateAudioStreamDecoder(AudioCodecType type);

}  // namespace media
