#pragma once
// The item media graph nodes and files pass on: an audio buffer, a video buffer or neither, with
// the descriptor of its stream.
#include <cstdint>
#include <memory>

#include "media/audio_buffer.h"
#include "media/video_buffer.h"

namespace media {

class MediaStreamDesc;

class MediaBuffer {
 public:
  MediaBuffer() = default;
  // Shares the buffers and takes the stream descriptor.
  MediaBuffer(MediaBuffer&& other) noexcept;
  MediaBuffer& operator=(MediaBuffer&& other) noexcept;
  virtual ~MediaBuffer();

  // The audio buffer's pts when it has a rate, else the video buffer's, else 0.
  int64_t GetPtsMicroseconds() const;
  bool IsEmpty() const { return !audio && !video; }

  AudioBufferHandle audio;
  VideoBufferHandle video;
  std::shared_ptr<MediaStreamDesc> stream;
};

// Graph interfaces: one virtual base answering interface queries by kind (null for kinds the object
// does not implement). Their own operations come with the media graph.
class IMediaIfaceBase {
 public:
  static constexpr uint32_t kQueryCount = 32;
  static constexpr uint32_t kSource = 1;
  static constexpr uint32_t kConnPoint = 2;
  static constexpr uint32_t kProcessor = 8;

  virtual ~IMediaIfaceBase() = default;
  virtual void* QueryIface(uint32_t kind) { return nullptr; }
};

class IMediaSource : public virtual IMediaIfaceBase {
 public:
  void* QueryIface(uint32_t kind) override {
    return kind == kSource ? static_cast<IMediaSource*>(this) : nullptr;
  }
};

class IMediaConnPoint : public virtual IMediaIfaceBase {
 public:
  void* QueryIface(uint32_t kind) override {
    return kind == kConnPoint ? static_cast<IMediaConnPoint*>(this) : nullptr;
  }
};

class IMediaProcessor : public IMediaSource, public IMediaConnPoint {
 public:
  void* QueryIface(uint32_t kind) override {
    switch (kind) {
      case kSource:
        return static_cast<IMediaSource*>(this);
      case kConnPoint:
        return static_cast<IMediaConnPoint*>(this);
      case kProcessor:
        return static_cast<IMediaProcessor*>(this);
      default:
        return nullptr;
    }
  }
};

}  // namespace media
