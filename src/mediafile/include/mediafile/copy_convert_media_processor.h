#pragma once
// Graph node that converts every audio buffer of its stream to one linear-PCM sample type, keeping
// rate, channels, frames and PTS.
#include <memory>

#include "media/audio_format.h"
#include "media/media_buffer.h"
#include "mediafile/media_stream_desc.h"

namespace media {

class CopyConvertMediaProcessor : public IMediaProcessor {
 public:
  static std::shared_ptr<CopyConvertMediaProcessor> Create();

  MediaBuffer GetMediaData() override;
  // A linear-PCM type for an accepted stream becomes the output type.
  AudioCodecType NegotiateAudioType(AudioCodecType requested, const std::shared_ptr<MediaStreamDesc>& stream) override;
  VideoCodecType NegotiateVideoType(VideoCodecType, const std::shared_ptr<MediaStreamDesc>&) override { return {}; }
  // Forwarded to the source; 0 without one.
  int64_t SetOutputBufferFrames(int64_t frames, const std::shared_ptr<MediaStreamDesc>& stream) override;
  void SetSource(std::shared_ptr<IMediaSource> source) override { source_ = std::move(source); }
  std::shared_ptr<IMediaSource> GetSource() override { return source_; }
  void SetStreamDesc(const std::shared_ptr<MediaStreamDesc>& stream, int mediaType) override;
  void Reset() override;
  void Restart() override {}

  AudioCodecType GetOutputType() const { return outputType_; }

 private:
  CopyConvertMediaProcessor() = default;

  std::shared_ptr<IMediaSource> source_;
  StreamDescPtr stream_;
  AudioCodecType outputType_ = PCM32Float;
  std::shared_ptr<AudioFormat> outputFormat_;
};

}  // namespace media
