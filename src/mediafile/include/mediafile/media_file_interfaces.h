#pragma once
// What callers see of an open media file: positioning, the merged media of its streams and the
// queries about them.
#include <cstdint>
#include <memory>
#include <string>

#include "media/audio_format.h"
#include "media/media_buffer.h"
#include "media/sample_time.h"
#include "media/video_format.h"

namespace media {

class MediaMetadata;

class IPositionable {
 public:
  virtual ~IPositionable() = default;
  virtual bool SetPosition(const RationalTime& position) = 0;
  virtual bool SetPosition(const SampleTime& position) = 0;
  virtual bool SetPosition(double seconds) = 0;
  // Seconds of the longest stream; -9999.0 without a stream that has a time base.
  virtual double GetDuration() = 0;
};

class IPositionableMediaSource : public IMediaSource, public IPositionable {
 public:
  void* QueryIface(uint32_t kind) override {
    switch (kind) {
      case kIfaceMediaSource:
        return static_cast<IMediaSource*>(this);
      case kIfacePositionable:
        return static_cast<IPositionable*>(this);
      case kIfacePositionableMediaSource:
        return static_cast<IPositionableMediaSource*>(this);
      default:
        return nullptr;
    }
  }
};

// Stream indexes are per media kind; an index out of range gives an empty or cleared result.
class IMediaFile : public IPositionableMediaSource {
 public:
  void* QueryIface(uint32_t kind) override {
    return kind == kIfaceMediaFile ? static_cast<IMediaFile*>(this) : IPositionableMediaSource::QueryIface(kind);
  }
  virtual const std::wstring& GetName() = 0;
  virtual int64_t GetFileSize() = 0;
  // 100-ns units since 1601; 0 when unknown.
  virtual uint64_t GetFileTime() = 0;
  virtual std::shared_ptr<MediaMetadata> GetMetadata() = 0;
  // mediaType: kMediaStreamAudio or kMediaStreamVideo; 0 for anything else.
  virtual uint64_t GetStreamCount(int mediaType) = 0;
  virtual std::shared_ptr<AudioFormat> GetAudioFormat(uint64_t index) = 0;
  virtual std::shared_ptr<VideoFormat> GetVideoFormat(uint64_t index) = 0;
  virtual bool SetupAudioStreaming(uint64_t index, std::shared_ptr<AudioFormat> format, const std::wstring& id) = 0;
  virtual bool SetupVideoStreaming(uint64_t index, std::shared_ptr<VideoFormat> format, const std::wstring& id) = 0;
  virtual std::shared_ptr<AudioFormat> GetAudioStreamingFormat(uint64_t index) = 0;
  virtual std::shared_ptr<VideoFormat> GetVideoStreamingFormat(uint64_t index) = 0;
  virtual SampleTime GetAudioDuration(uint64_t index) = 0;
  virtual RationalTime GetVideoDuration(uint64_t index) = 0;
  virtual SampleTime GetAudioStreamingDuration(uint64_t index) = 0;
  virtual RationalTime GetVideoStreamingDuration(uint64_t index) = 0;
  virtual SampleTime GetAudioPosition(uint64_t index) = 0;
  virtual RationalTime GetVideoPosition(uint64_t index) = 0;
  virtual double GetPositionSeconds() = 0;
  virtual void SetDefaultBufferFrames(uint64_t frames) = 0;
};

}  // namespace media
