#pragma once
// The item media graph nodes and files pass on: an audio buffer, a video buffer or neither, with
// the descriptor of its stream.
#include <cstdint>
#include <memory>

#include "media/audio_buffer.h"
#include "media/audio_codec_type.h"
#include "media/sample_time.h"
#include "media/video_buffer.h"
#include "media/video_format.h"

namespace media {

class AudioFormat;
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

// Graph interfaces (pulled chains of nodes): every interface derives virtually from one query base
// that answers interface ids with the object seen as that interface, or null. Nodes and sources are
// created into shared pointers; a node owns its source, so the last node keeps its chain alive.
enum MediaIfaceId : uint32_t {
  kIfaceMediaSource = 1,
  kIfaceMediaConnPoint = 2,
  kIfacePositionable = 5,
  kIfacePositionableMediaSource = 6,
  kIfaceMediaFile = 7,
  kIfaceMediaProcessor = 8,
  kIfaceAudioStreamDecoder = 10,
  kIfaceAudioStreamEncoder = 12,
  kIfaceVideoPrerollProcessor = 15,
  kIfaceAudioStreamResampler = 25,
  kIfaceAudioStreamChannelMixer = 26,
};

// Media types of SetStreamDesc.
enum MediaStreamType : int { kMediaStreamAudio = 1, kMediaStreamVideo = 2 };

class IMediaIfaceBase {
 public:
  static constexpr uint32_t kQueryCount = 32;
  static constexpr uint32_t kSource = kIfaceMediaSource;
  static constexpr uint32_t kConnPoint = kIfaceMediaConnPoint;
  static constexpr uint32_t kProcessor = kIfaceMediaProcessor;

  virtual ~IMediaIfaceBase() = default;
  virtual void* QueryIface(uint32_t kind) { return nullptr; }
};

class IMediaSource : public virtual IMediaIfaceBase {
 public:
  void* QueryIface(uint32_t kind) override {
    return kind == kSource ? static_cast<IMediaSource*>(this) : nullptr;
  }
  // The next buffer; the empty buffer when there is nothing to give.
  virtual MediaBuffer GetMediaData() = 0;
  // requested 0 only asks; the result is the type delivered for the stream, 0 for a refusal.
  virtual AudioCodecType NegotiateAudioType(AudioCodecType requested,
                                            const std::shared_ptr<MediaStreamDesc>& stream) = 0;
  virtual VideoCodecType NegotiateVideoType(VideoCodecType requested,
                                            const std::shared_ptr<MediaStreamDesc>& stream) = 0;
  // The frames per output buffer in effect.
  virtual int64_t SetOutputBufferFrames(int64_t frames, const std::shared_ptr<MediaStreamDesc>& stream) = 0;
};

class IMediaConnPoint : public virtual IMediaIfaceBase {
 public:
  void* QueryIface(uint32_t kind) override {
    return kind == kConnPoint ? static_cast<IMediaConnPoint*>(this) : nullptr;
  }
  virtual void SetSource(std::shared_ptr<IMediaSource> source) = 0;
  virtual std::shared_ptr<IMediaSource> GetSource() = 0;
  // mediaType: MediaStreamType; a node ignores the other kind.
  virtual void SetStreamDesc(const std::shared_ptr<MediaStreamDesc>& stream, int mediaType) = 0;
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
  // Back to the state after construction: no source, stream, settings or running state.
  virtual void Reset() = 0;
  // Drops running state only (positions, pending samples, codec state).
  virtual void Restart() = 0;
};

// Has no id of its own: found through its concrete type.
class IAudioPcmPrerollProcessor : public IMediaProcessor {
 public:
  virtual void SetPrerollPosition(SampleCounter position) = 0;
};

class IVideoPrerollProcessor : public IMediaProcessor {
 public:
  void* QueryIface(uint32_t kind) override {
    return kind == kIfaceVideoPrerollProcessor ? static_cast<IVideoPrerollProcessor*>(this)
                                               : IMediaProcessor::QueryIface(kind);
  }
  virtual void SetPrerollPosition(SampleCounter position) = 0;
};

class IAudioStreamResampler : public IMediaProcessor {
 public:
  void* QueryIface(uint32_t kind) override {
    return kind == kIfaceAudioStreamResampler ? static_cast<IAudioStreamResampler*>(this)
                                              : IMediaProcessor::QueryIface(kind);
  }
  virtual bool SetResampleParams(uint32_t channels, uint32_t inputRate, uint32_t outputRate) = 0;
};

class IAudioStreamChannelMixer : public IMediaProcessor {
 public:
  void* QueryIface(uint32_t kind) override {
    return kind == kIfaceAudioStreamChannelMixer ? static_cast<IAudioStreamChannelMixer*>(this)
                                                 : IMediaProcessor::QueryIface(kind);
  }
  // A value of 0 keeps the stored one.
  virtual bool SetChannels(uint32_t inputChannels, uint32_t outputChannels, uint32_t sampleRate) = 0;
};

class IAudioStreamDecoder : public IMediaProcessor {
 public:
  void* QueryIface(uint32_t kind) override {
    return kind == kIfaceAudioStreamDecoder ? static_cast<IAudioStreamDecoder*>(this)
                                            : IMediaProcessor::QueryIface(kind);
  }
  virtual bool SetInputFormat(std::shared_ptr<AudioFormat> format) = 0;
};

class IAudioStreamEncoder : public IMediaProcessor {
 public:
  void* QueryIface(uint32_t kind) override {
    return kind == kIfaceAudioStreamEncoder ? static_cast<IAudioStreamEncoder*>(this)
                                            : IMediaProcessor::QueryIface(kind);
  }
  virtual bool SetOutputFormat(std::shared_ptr<AudioFormat> format) = 0;
  virtual std::shared_ptr<AudioFormat> GetOutputFormat() = 0;
};

}  // namespace media
