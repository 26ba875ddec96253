/*
 * Passes media through from a source and withholds the audio of one stream that lies before a set
 * sample position. GetMediaData pulls buffers, skips those wholly before the position and trims
 * the one that straddles it. The stream is the one given to SetStreamDesc or, failing that, the
 * first one seen with audio. Negotiation calls go straight to the source.
 */
#include "mediafile/audio_pcm_preroller.h"

#include "mediafile/media_stream_desc.h"

namespace media {

std::shared_ptr<AudioPcmPreroller> AudioPcmPreroller::Create() {
  return std::shared_ptr<AudioPcmPreroller>(new AudioPcmPreroller());
}

MediaBuffer AudioPcmPreroller::GetMediaData() {
  // One named result on every path: the buffer is built in the caller's slot (every buffer handle
  // holds a library reference, so copies cost).
  MediaBuffer b = source_ ? source_->GetMediaData() : MediaBuffer();
  for (;;) {
    // Also the way out when the source runs dry during skipping: a buffer without audio ends the
    // loop.
    if (!b.audio || IsEmptyStreamDesc(b.stream)) return b;
    if (!stream_) stream_ = CloneStreamDesc(b.stream);
    if (!IsSameStream(b.stream, stream_)) return b;
    const int64_t p = b.audio->GetPts().Get();
    const int64_t n = b.audio->GetFrameCount().Get();
    const int64_t position = position_.Get();
    if (p >= position) return b;
    // With position 1000, a buffer at 400 with 480 frames is dropped whole, while one at 900 loses
    // 100 frames and leaves with 380, stamped 1000.
    if (n <= position - p) {  // p + n <= position, without overflow
      b = source_->GetMediaData();
      continue;
    }
    const int64_t cut = position - p;
    b.audio->DiscardFront(cut);
    // The time stamp moves by the number of frames removed, so it names the first frame kept.
    b.audio->AdvancePts(cut);
    return b;
  }
}

AudioCodecType AudioPcmPreroller::NegotiateAudioType(AudioCodecType requested,
                                                     const std::shared_ptr<MediaStreamDesc>& stream) {
  return source_ ? source_->NegotiateAudioType(requested, stream) : AudioCodecUndefined;
}

VideoCodecType AudioPcmPreroller::NegotiateVideoType(VideoCodecType requested,
                                                     const std::shared_ptr<MediaStreamDesc>& stream) {
  return source_ ? source_->NegotiateVideoType(requested, stream) : VideoCodecType{};
}

int64_t AudioPcmPreroller::SetOutputBufferFrames(int64_t frames, const std::shared_ptr<MediaStreamDesc>& stream) {
  return source_ ? source_->SetOutputBufferFrames(frames, stream) : 0;
}

void AudioPcmPreroller::SetSource(std::shared_ptr<IMediaSource> source) {
  source_.reset();
  Restart();
  source_ = std::move(source);
}

void AudioPcmPreroller::SetStreamDesc(const std::shared_ptr<MediaStreamDesc>& stream, int mediaType) {
  if (mediaType == kMediaStreamAudio) stream_ = stream;
}

void AudioPcmPreroller::Reset() {
  source_.reset();
  stream_.reset();
  Restart();
}

void AudioPcmPreroller::SetPrerollPosition(SampleCounter position) {
  Restart();
  // Stored after Restart, so the new position stands whatever Restart resets.
  position_ = position;
}

}  // namespace media
