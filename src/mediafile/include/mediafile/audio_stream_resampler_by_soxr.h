#pragma once
// Graph node that converts the sample rate of its stream with the soxr resampler and delivers
// buffers of a fixed number of frames with continuous presentation times.
#include <memory>

#include "media/audio_format.h"
#include "media/media_buffer.h"
#include "mediafile/media_stream_desc.h"

namespace dsp {
class AudioResamplerSoX;
}

namespace media {

class AudioStreamResamplerBySoXr : public IAudioStreamResampler {
 public:
  static std::shared_ptr<AudioStreamResamplerBySoXr> Create();
  ~AudioStreamResamplerBySoXr() override;

  MediaBuffer GetMediaData() override;
  // Interleaved LSB-first PCM only; 8- and 24-bit samples go through the engine as 32-bit.
  AudioCodecType NegotiateAudioType(AudioCodecType requested, const std::shared_ptr<MediaStreamDesc>& stream) override;
  VideoCodecType NegotiateVideoType(VideoCodecType, const std::shared_ptr<MediaStreamDesc>&) override { return {}; }
  // A positive count for an accepted stream becomes the output chunk; returns the chunk in effect.
  int64_t SetOutputBufferFrames(int64_t frames, const std::shared_ptr<MediaStreamDesc>& stream) override;
  void SetSource(std::shared_ptr<IMediaSource> source) override;
  std::shared_ptr<IMediaSource> GetSource() override { return source_; }
  void SetStreamDesc(const std::shared_ptr<MediaStreamDesc>& stream, int mediaType) override;
  void Reset() override;
  void Restart() override;
  bool SetResampleParams(uint32_t channels, uint32_t inputRate, uint32_t outputRate) override;

  uint32_t GetChannels() const { return channels_; }
  uint32_t GetInputRate() const { return inputRate_; }
  uint32_t GetOutputRate() const { return outputRate_; }
  AudioCodecType GetProcessingType() const { return processingType_; }
  int64_t GetOutputChunk() const { return outputChunk_; }

 private:
  AudioStreamResamplerBySoXr();
  bool Reinit();

  std::shared_ptr<IMediaSource> source_;
  uint32_t inputRate_ = 0;
  uint32_t outputRate_ = 0;
  uint32_t channels_ = 0;
  AudioCodecType processingType_ = PCM32Float;
  uint32_t engineBits_ = 0;
  bool engineFloat_ = false;
  int64_t outputChunk_ = 1024;
  std::shared_ptr<AudioFormat> outputFormat_;
  std::shared_ptr<AudioFormat> engineFormat_;
  int64_t outputPosition_ = 0;
  StreamDescPtr stream_;
  std::shared_ptr<dsp::AudioResamplerSoX> engine_;
  bool reinit_ = true;
};

}  // namespace media
