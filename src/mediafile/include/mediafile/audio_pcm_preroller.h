#pragma once
// Graph node that hides the audio a seek had to read before the wanted position: buffers of its
// stream that end at or before the position are dropped, the one that straddles it is cut.
#include <limits>
#include <memory>

#include "media/media_buffer.h"

namespace media {

inline constexpr int64_t kNoPreroll = std::numeric_limits<int64_t>::min();

class AudioPcmPreroller : public IAudioPcmPrerollProcessor {
 public:
  static std::shared_ptr<AudioPcmPreroller> Create();

  MediaBuffer GetMediaData() override;
  // Forwarded to the source; 0 without one.
  AudioCodecType NegotiateAudioType(AudioCodecType requested, const std::shared_ptr<MediaStreamDesc>& stream) override;
  VideoCodecType NegotiateVideoType(VideoCodecType requested, const std::shared_ptr<MediaStreamDesc>& stream) override;
  int64_t SetOutputBufferFrames(int64_t frames, const std::shared_ptr<MediaStreamDesc>& stream) override;
  // Restarts, also for the same source.
  void SetSource(std::shared_ptr<IMediaSource> source) override;
  std::shared_ptr<IMediaSource> GetSource() override { return source_; }
  void SetStreamDesc(const std::shared_ptr<MediaStreamDesc>& stream, int mediaType) override;
  void Reset() override;
  void Restart() override { position_ = kNoPreroll; }
  // A count in the PTS units of the audio arriving here.
  void SetPrerollPosition(SampleCounter position) override;
  SampleCounter GetPrerollPosition() const { return position_; }

 private:
  AudioPcmPreroller() = default;

  std::shared_ptr<IMediaSource> source_;
  std::shared_ptr<MediaStreamDesc> stream_;
  SampleCounter position_ = kNoPreroll;
};

}  // namespace media
