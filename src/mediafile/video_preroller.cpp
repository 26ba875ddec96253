/*
 * Hands media buffers on from a source, first dropping video buffers of one stream that lie before
 * a set position. GetMediaData pulls until it holds a buffer that may pass, while the negotiation
 * and buffer-size calls go straight to the source and give a neutral answer when there is none.
 */
#include "mediafile/video_preroller.h"

#include "mediafile/media_stream_desc.h"

namespace media {

std::shared_ptr<VideoPreroller> VideoPreroller::Create() {
  return std::shared_ptr<VideoPreroller>(new VideoPreroller());
}

MediaBuffer VideoPreroller::GetMediaData() {
  if (!source_) return {};
  MediaBuffer b = source_->GetMediaData();
  for (;;) {
    if (!b.video || IsEmptyStreamDesc(b.stream)) return b;
    // Unless SetStreamDesc chose a stream, the first described video buffer does; video of other
    // streams then passes untrimmed.
    if (!stream_) stream_ = CloneStreamDesc(b.stream);
    if (!IsSameStream(b.stream, stream_)) return b;
    // With a position of 100, buffers at 80 and 90 are dropped and the one at 100 passes.
    if (b.video->GetPts() >= position_.Get()) return b;
    b = source_->GetMediaData();
  }
}

AudioCodecType VideoPreroller::NegotiateAudioType(AudioCodecType requested,
                                                     const std::shared_ptr<MediaStreamDesc>& stream) {
  return source_ ? source_->NegotiateAudioType(requested, stream) : AudioCodecUndefined;
}

VideoCodecType VideoPreroller::NegotiateVideoType(VideoCodecType requested,
                                                     const std::shared_ptr<MediaStreamDesc>& stream) {
  return source_ ? source_->NegotiateVideoType(requested, stream) : VideoCodecType{};
}

int64_t VideoPreroller::SetOutputBufferFrames(int64_t frames, const std::shared_ptr<MediaStreamDesc>& stream) {
  return source_ ? source_->SetOutputBufferFrames(frames, stream) : 0;
}

void VideoPreroller::SetSource(std::shared_ptr<IMediaSource> source) {
  source_.reset();
  Restart();
  source_ = std::move(source);
}

void VideoPreroller::SetStreamDesc(const std::shared_ptr<MediaStreamDesc>& stream, int mediaType) {
  if (mediaType == kMediaStreamVideo) stream_ = stream;
}

void VideoPreroller::Reset() {
  source_.reset();
  stream_.reset();
  Restart();
}

void VideoPreroller::SetPrerollPosition(SampleCounter position) {
  Restart();
  // Set after Restart, so the new position stands whatever Restart does to the old one.
  position_ = position;
}

}  // namespace media
