#pragma once
// Graph node that changes the channel count of its stream: averages into mono, copies mono into
// every channel, keeps or drops channels, and folds 5.1 into stereo. Rate and frames are kept; the
// mixing runs in 32- or 64-bit float.
#include <memory>

#include "media/audio_format.h"
#include "media/media_buffer.h"
#include "mediafile/media_stream_desc.h"

namespace media {

class AudioStreamChannelMixerBase : public IAudioStreamChannelMixer {
 public:
  MediaBuffer GetMediaData() override;
  AudioCodecType NegotiateAudioType(AudioCodecType requested, const std::shared_ptr<MediaStreamDesc>& stream) override;
  VideoCodecType NegotiateVideoType(VideoCodecType, const std::shared_ptr<MediaStreamDesc>&) override { return {}; }
  // Forwarded to the source for an accepted stream; 0 otherwise.
  int64_t SetOutputBufferFrames(int64_t frames, const std::shared_ptr<MediaStreamDesc>& stream) override;
  void SetSource(std::shared_ptr<IMediaSource> source) override { source_ = std::move(source); }
  std::shared_ptr<IMediaSource> GetSource() override { return source_; }
  void SetStreamDesc(const std::shared_ptr<MediaStreamDesc>& stream, int mediaType) override;
  void Reset() override;
  void Restart() override {}
  // A value of 0 keeps the stored one; true when an output channel count is set.
  bool SetChannels(uint32_t inputChannels, uint32_t outputChannels, uint32_t sampleRate) override;
  // The mixed buffer in the output format, same frame count.
  virtual AudioBufferHandle MixBuffer(const AudioBuffer& input) = 0;

  uint32_t GetInputChannels() const { return inputChannels_; }
  uint32_t GetOutputChannels() const { return outputChannels_; }
  uint32_t GetSampleRate() const { return sampleRate_; }
  AudioCodecType GetProcessingType() const { return processingType_; }
  AudioCodecType GetOutputType() const { return outputType_; }

 protected:
  AudioStreamChannelMixerBase() = default;
  bool RebuildFormats();

  std::shared_ptr<IMediaSource> source_;
  uint32_t inputChannels_ = 0;
  uint32_t outputChannels_ = 0;
  uint32_t sampleRate_ = 0;
  AudioCodecType processingType_ = PCM32Float;
  AudioCodecType outputType_ = PCM32Float;
  std::shared_ptr<AudioFormat> mixFormat_;
  std::shared_ptr<AudioFormat> monoFormat_;
  std::shared_ptr<AudioFormat> threeChannelFormat_;
  std::shared_ptr<AudioFormat> outputFormat_;
  StreamDescPtr stream_;
  bool reinit_ = true;
};

class AudioStreamChannelMixer final : public AudioStreamChannelMixerBase {
 public:
  static constexpr double kFoldGain = 0.707;

  // Kind 1 gives a mixer; any other kind an empty pointer.
  static std::shared_ptr<AudioStreamChannelMixer> Create(int kind);
  AudioBufferHandle MixBuffer(const AudioBuffer& input) override;

 private:
  AudioStreamChannelMixer() = default;
  template <typename T>
  void Mix(const T* in, T* out, int64_t frames) const;
};

}  // namespace media
