/*
 * Moves and tears down a buffer's audio, video and stream parts, and picks one timestamp from
 * whichever part has a usable one.
 */
#include "media/media_buffer.h"

namespace media {

MediaBuffer::MediaBuffer(MediaBuffer&& other) noexcept
    : audio(other.audio), video(other.video), stream(std::move(other.stream)) {}

MediaBuffer& MediaBuffer::operator=(MediaBuffer&& other) noexcept {
  audio = std::move(other.audio);
  video = std::move(other.video);
  stream = std::move(other.stream);
  return *this;
}

MediaBuffer::~MediaBuffer() {
  stream.reset();
  video = VideoBufferHandle();
  audio = AudioBufferHandle();
}

int64_t MediaBuffer::GetPtsMicroseconds() const {
  // Audio wins when both parts have a time; a zero rate or time base falls through, ending at 0,
  // which a real zero timestamp also gives.
  if (audio && audio->GetPtsTime().rate != 0) return audio->GetPtsTime().ToMicroseconds();
  if (video && video->GetPtsTime().base.numerator != 0 && video->GetPtsTime().base.denominator != 0)
    return video->GetPtsTime().ToMicroseconds();
  return 0;
}

}  // namespace media
