#pragma once
// Graph node that drops whole video frames of its stream below the preroll position; frames are
// never cut.
#include <memory>

#include "media/media_buffer.h"
#include "mediafile/audio_pcm_preroller.h"

namespace media {

class VideoPreroller : public IVideoPrerollProcessor {
 public:
  static std::shared_ptr<VideoPreroller> Create();

  MediaBuffer GetMediaData() override;
  AudioCodecType NegotiateAudioType(AudioCodecType requested, const std::shared_ptr<MediaStreamDesc>& stream) override;
  VideoCodecType NegotiateVideoType(VideoCodecType requested, const std::shared_ptr<MediaStreamDesc>& stream) override;
  int64_t SetOutputBufferFrames(int64_t frames, const std::shared_ptr<MediaStreamDesc>& stream) override;
  void SetSource(std::shared_ptr<IMediaSource> source) override;
  std::shared_ptr<IMediaSource> GetSource() override { return source_; }
  void SetStreamDesc(const std::shared_ptr<MediaStreamDesc>& stream, int mediaType) override;
  void Reset() override;
  void Restart() override { position_ = kNoPreroll; }
  // A count in the time units of the video buffers' PTS.
  void SetPrerollPosition(SampleCounter position) override;
  SampleCounter GetPrerollPosition() const { return position_; }

 private:
  VideoPreroller() = default;

  std::shared_ptr<IMediaSource> source_;
  std::shared_ptr<MediaStreamDesc> stream_;
  SampleCounter position_ = kNoPreroll;
};

}  // namespace media
