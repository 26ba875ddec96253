#pragma once
// The record of one stream of a media file. It is also the first source of the stream's
// conversion chain: pulling it reads the next raw buffer of the stream from the file.
#include <cstdint>
#include <limits>
#include <memory>

#include "media/audio_format.h"
#include "media/media_buffer.h"
#include "media/sample_time.h"
#include "media/video_format.h"
#include "mediafile/media_stream_desc.h"

namespace media {

class MediaFile;

inline constexpr uint64_t kNoStreamIndex = std::numeric_limits<uint64_t>::max();

// Answers only the source query, so a chain walk stops here. The owner outlives the record's use
// through the file; Owner is cleared when the record is destroyed.
class _MediaFile_AudioChannel_Impl : public IMediaSource {
 public:
  _MediaFile_AudioChannel_Impl(MediaFile* owner, uint64_t index) : Owner(owner), Index(index) {}
  ~_MediaFile_AudioChannel_Impl() override;

  // The owner's raw read for Index with StreamDesc; the empty buffer without an owner.
  MediaBuffer GetMediaData() override;
  // The codec type of StreamingFormat; the arguments are not used.
  AudioCodecType NegotiateAudioType(AudioCodecType requested, const std::shared_ptr<MediaStreamDesc>& stream) override;
  VideoCodecType NegotiateVideoType(VideoCodecType requested, const std::shared_ptr<MediaStreamDesc>& stream) override;
  // Takes the frames when the descriptor names this stream; 0 and no change otherwise.
  int64_t SetOutputBufferFrames(int64_t frames, const std::shared_ptr<MediaStreamDesc>& stream) override;

  // Empties every field but Owner, Index and BufferFrames.
  void Reset();
  // After a failed streaming set-up: the chain and streaming fields go, the file-side ones stay.
  void ResetStreaming();

  std::shared_ptr<AudioFormat> OriginFormat;
  SampleTime ReadPosition;
  SampleTime Duration;
  std::shared_ptr<AudioFormat> SourceFormat;
  std::shared_ptr<AudioFormat> StreamingFormat;
  SampleTime Position;
  SampleTime StreamingDuration;
  SampleTime LastEndPts;
  std::shared_ptr<IMediaSource> ChainHead;
  std::shared_ptr<IAudioPcmPrerollProcessor> Preroller;
  int64_t BufferFrames = 0;
  std::shared_ptr<MediaStreamDesc> StreamDesc;
  MediaFile* Owner;
  uint64_t Index;
};

class _MediaFile_VideoChannel_Impl : public IMediaSource {
 public:
  _MediaFile_VideoChannel_Impl(MediaFile* owner, uint64_t index) : Owner(owner), Index(index) {}
  ~_MediaFile_VideoChannel_Impl() override;

  MediaBuffer GetMediaData() override;
  AudioCodecType NegotiateAudioType(AudioCodecType requested, const std::shared_ptr<MediaStreamDesc>& stream) override;
  VideoCodecType NegotiateVideoType(VideoCodecType requested, const std::shared_ptr<MediaStreamDesc>& stream) override;
  // 0: video buffers are whole frames.
  int64_t SetOutputBufferFrames(int64_t frames, const std::shared_ptr<MediaStreamDesc>& stream) override;

  void Reset();
  void ResetStreaming();

  std::shared_ptr<VideoFormat> OriginFormat;
  RationalTime ReadPosition;
  RationalTime Duration;
  std::shared_ptr<VideoFormat> SourceFormat;
  std::shared_ptr<VideoFormat> StreamingFormat;
  RationalTime Position;
  RationalTime StreamingDuration;
  RationalTime LastEndPts;
  std::shared_ptr<IMediaSource> ChainHead;
  std::shared_ptr<IVideoPrerollProcessor> Preroller;
  std::shared_ptr<MediaStreamDesc> StreamDesc;
  MediaFile* Owner;
  uint64_t Index;
};

}  // namespace media
