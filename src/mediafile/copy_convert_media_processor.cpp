/*
 * Pulls one buffer per call from the source and replaces PCM audio of the accepted stream with a
 * copy in the negotiated sample type. Negotiation sets the type, and GetMediaData builds the
 * output format from the first buffer it converts, then reuses it. Buffers of other streams and
 * non-PCM audio pass through untouched.
 */
#include "mediafile/copy_convert_media_processor.h"

namespace media {

std::shared_ptr<CopyConvertMediaProcessor> CopyConvertMediaProcessor::Create() {
  return std::shared_ptr<CopyConvertMediaProcessor>(new CopyConvertMediaProcessor());
}

AudioCodecType CopyConvertMediaProcessor::NegotiateAudioType(AudioCodecType requested,
                                                            const std::shared_ptr<MediaStreamDesc>& stream) {
  // An undefined request is only a query: it changes nothing and answers just for the stream
  // already held.
  if (requested == AudioCodecUndefined)
    return stream_ && !IsEmptyStreamDesc(stream) && IsSameStream(stream_, stream) ? outputType_ : AudioCodecUndefined;
  if (!IsPcmAudioCodecType(requested) || !AcceptStreamDesc(stream_, stream)) return AudioCodecUndefined;
  outputType_ = requested;
  // The cached format still carries the old type; dropping it makes the next converted buffer
  // rebuild it.
  outputFormat_.reset();
  return requested;
}

int64_t CopyConvertMediaProcessor::SetOutputBufferFrames(int64_t frames,
                                                         const std::shared_ptr<MediaStreamDesc>& stream) {
  return source_ ? source_->SetOutputBufferFrames(frames, stream) : 0;
}

void CopyConvertMediaProcessor::SetStreamDesc(const std::shared_ptr<MediaStreamDesc>& stream, int mediaType) {
  if (mediaType == kMediaStreamAudio) stream_ = CloneStreamDesc(stream);
}

void CopyConvertMediaProcessor::Reset() {
  source_.reset();
  outputFormat_.reset();
  stream_.reset();
  outputType_ = PCM32Float;
}

MediaBuffer CopyConvertMediaProcessor::GetMediaData() {
  // One named result on every path, built in the caller's slot.
  MediaBuffer b = source_ ? source_->GetMediaData() : MediaBuffer();
  if (!b.audio || !b.audio->IsPcm() || !AcceptStreamDesc(stream_, b.stream)) return b;
  // Rate and channel count stay those of this first buffer until a new negotiation or Reset, so
  // later mono input can leave as stereo.
  if (!outputFormat_)
    outputFormat_ = std::make_shared<AudioFormat>(outputType_, b.audio->GetSampleRate(), b.audio->GetChannelCount());
  AudioBufferHandle out = AudioBuffer::CreateWithFrames(outputFormat_, b.audio->GetFrameCount());
  if (out) {
    // ConvertFrom adapts layout and channel count, so no sample goes out unwritten.
    out->ConvertFrom(*b.audio, 0, 0);
    out->SetPts(b.audio->GetPts());
  } else {
    // Without an output buffer, video and stream are cleared too, so no half-filled result goes
    // out.
    b.video = {};
    b.stream.reset();
  }
  b.audio = std::move(out);
  return b;
}

}  // namespace media
