#pragma once
// Graph node that encodes a stream of linear-PCM buffers into MPEG audio (layer 2 or 3), one
// compressed buffer per encoder output.
#include <deque>
#include <memory>

#include "media/audio_format.h"
#include "media/media_buffer.h"
#include "media/mpeg_encoder_params.h"
#include "mediafile/media_stream_desc.h"

namespace MPEG {
class Encoder;
}

namespace media {

class AudioEncoderBase : public IAudioStreamEncoder {
 public:
  MediaBuffer GetMediaData() override;
  // Announces the PCM type the node will be fed; refuses another stream than its own.
  AudioCodecType NegotiateAudioType(AudioCodecType requested, const std::shared_ptr<MediaStreamDesc>& stream) override;
  VideoCodecType NegotiateVideoType(VideoCodecType, const std::shared_ptr<MediaStreamDesc>&) override { return {}; }
  // 0: the encoder does not cut buffers to a size.
  int64_t SetOutputBufferFrames(int64_t, const std::shared_ptr<MediaStreamDesc>&) override { return 0; }
  void SetSource(std::shared_ptr<IMediaSource> source) override;
  std::shared_ptr<IMediaSource> GetSource() override { return source_; }
  void SetStreamDesc(const std::shared_ptr<MediaStreamDesc>& stream, int mediaType) override;
  void Reset() override;
  void Restart() override;
  bool SetOutputFormat(std::shared_ptr<AudioFormat> format) override;
  std::shared_ptr<AudioFormat> GetOutputFormat() override { return outputFormat_; }

  virtual void CloseCodec() = 0;
  virtual bool OpenCodec(const AudioFormat& format) = 0;
  virtual void ResetCodec() = 0;
  // Zero-terminated.
  virtual const AudioCodecType* GetSupportedInputTypes() = 0;
  // Frames of the input consumed from the offset on.
  virtual int64_t EncodeFrames(const AudioBuffer& input, int64_t offset) = 0;
  // The next finished compressed buffer, or an empty handle.
  virtual AudioBufferHandle TakeEncoded() = 0;

  AudioCodecType GetInputType() const { return inputType_; }
  AudioCodecType GetCodecInputType() const { return codecInputType_; }

 protected:
  AudioEncoderBase() = default;

  std::shared_ptr<AudioFormat> outputFormat_;
  AudioCodecType codecInputType_ = AudioCodecUndefined;
  int64_t sampleCounter_ = 0;

 private:
  AudioCodecType ChooseCodecInputType();

  std::shared_ptr<IMediaSource> source_;
  AudioCodecType inputType_ = AudioCodecUndefined;
  StreamDescPtr stream_;
  AudioBufferHandle conversion_;
  std::deque<AudioBufferHandle> encoded_;
};

class AudioEncoderMpeg1 final : public AudioEncoderBase {
 public:
  static std::shared_ptr<AudioEncoderMpeg1> Create();
  ~AudioEncoderMpeg1() override;

  void CloseCodec() override;
  bool OpenCodec(const AudioFormat& format) override;
  void ResetCodec() override;
  const AudioCodecType* GetSupportedInputTypes() override;
  int64_t EncodeFrames(const AudioBuffer& input, int64_t offset) override;
  AudioBufferHandle TakeEncoded() override;

  // The record the open codec was made with.
  const MpegEncoderParams& GetParams() const { return params_; }
  uint32_t GetSamplesPerFrame() const { return samplesPerFrame_; }

 private:
  AudioEncoderMpeg1();

  std::unique_ptr<MPEG::Encoder> codec_;
  MpegEncoderParams params_;
  uint32_t samplesPerFrame_ = 0;
  AudioBufferHandle pending_;
};

// MP2 and MP3 give an encoder; every other type an empty pointer.
std::shared_ptr<IAudioStreamEncoder> CreateAudioStreamEncoder(AudioCodecType type);

}  // namespace media
