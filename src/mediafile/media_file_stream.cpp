/*
 * Implements the per-stream records of a media file, which sit at the bottom of each stream's
 * conversion chain. A pull asks the owning file for one raw buffer by stream index and tags it
 * with the current stream descriptor. The negotiation calls report the streaming format's codec
 * whatever type is proposed. State falls into a file side and a streaming side, and the streaming
 * side can be cleared alone to set up a new chain.
 */
#include "mediafile/media_file_stream.h"

#include "mediafile/media_file.h"

namespace media {

_MediaFile_AudioChannel_Impl::~_MediaFile_AudioChannel_Impl() {
  Owner = nullptr;
  Index = kNoStreamIndex;
}

MediaBuffer _MediaFile_AudioChannel_Impl::GetMediaData() {
  MediaBuffer b;
  // Without an owner the pull yields an empty buffer, which readers take as the end of the stream.
  if (!Owner) return b;
  b.audio = Owner->ReadAudioBuffer(Index);
  b.stream = StreamDesc;
  return b;
}

AudioCodecType _MediaFile_AudioChannel_Impl::NegotiateAudioType(AudioCodecType,
                                                                const std::shared_ptr<MediaStreamDesc>&) {
  return StreamingFormat ? StreamingFormat->GetCodecType() : AudioCodecUndefined;
}

VideoCodecType _MediaFile_AudioChannel_Impl::NegotiateVideoType(VideoCodecType,
                                                                const std::shared_ptr<MediaStreamDesc>&) {
  return VideoCodecType{};
}

int64_t _MediaFile_AudioChannel_Impl::SetOutputBufferFrames(int64_t frames,
                                                            const std::shared_ptr<MediaStreamDesc>& stream) {
  // Zero means the descriptor names another stream; the stored length is then untouched.
  if (!IsSameStream(stream, StreamDesc)) return 0;
  BufferFrames = frames;
  return BufferFrames;
}

// Owner, Index and BufferFrames survive, so the record stays attached to its file.
void _MediaFile_AudioChannel_Impl::Reset() {
  ResetStreaming();
  OriginFormat.reset();
  ReadPosition.Clear();
  Duration.Clear();
  SourceFormat.reset();
}

void _MediaFile_AudioChannel_Impl::ResetStreaming() {
  // With no conversion node the chain head and the preroller are the same object, so both
  // references must go.
  ChainHead.reset();
  Preroller.reset();
  StreamingFormat.reset();
  Position.Clear();
  StreamingDuration.Clear();
  LastEndPts.Clear();
  StreamDesc.reset();
}

_MediaFile_VideoChannel_Impl::~_MediaFile_VideoChannel_Impl() {
  Owner = nullptr;
  Index = kNoStreamIndex;
}

MediaBuffer _MediaFile_VideoChannel_Impl::GetMediaData() {
  MediaBuffer b;
  if (!Owner) return b;
  b.video = Owner->ReadVideoBuffer(Index);
  b.stream = StreamDesc;
  return b;
}

AudioCodecType _MediaFile_VideoChannel_Impl::NegotiateAudioType(AudioCodecType,
                                                                const std::shared_ptr<MediaStreamDesc>&) {
  return AudioCodecUndefined;
}

VideoCodecType _MediaFile_VideoChannel_Impl::NegotiateVideoType(VideoCodecType,
                                                                const std::shared_ptr<MediaStreamDesc>&) {
  return StreamingFormat ? StreamingFormat->GetCodecType() : VideoCodecType{};
}

// Buffer length counts audio frames, so a video record takes none and answers zero.
int64_t _MediaFile_VideoChannel_Impl::SetOutputBufferFrames(int64_t, const std::shared_ptr<MediaStreamDesc>&) {
  return 0;
}

void _MediaFile_VideoChannel_Impl::Reset() {
  ResetStreaming();
  OriginFormat.reset();
  ReadPosition.Clear();
  Duration.Clear();
  SourceFormat.reset();
}

void _MediaFile_VideoChannel_Impl::ResetStreaming() {
  ChainHead.reset();
  Preroller.reset();
  StreamingFormat.reset();
  Position.Clear();
  StreamingDuration.Clear();
  LastEndPts.Clear();
  StreamDesc.reset();
}

}  // namespace media
