#pragma once
// The codec-dependent half of the RIFF WAVE reader: declares the file's one audio stream, reads
// raw buffers for it, seeks and answers preroll and position.
#include <cstdint>
#include <memory>

#include "media/audio_buffer.h"
#include "media/audio_codec_type.h"
#include "media/sample_time.h"

namespace media {

class RiffWaveAudioFile;
class Mpeg1AudioStreamParser;

class RiffWaveCodecSpecificPart {
 public:
  // The file owns the part and outlives it.
  explicit RiffWaveCodecSpecificPart(RiffWaveAudioFile& file) : file_(file) {}
  virtual ~RiffWaveCodecSpecificPart() = default;

  virtual bool Init() = 0;
  virtual bool PrepareStreaming(uint64_t index, uint32_t sampleRate) = 0;
  virtual bool SeekToFrame(uint64_t frame) = 0;
  // Empty at the end or on failure.
  virtual AudioBufferHandle ReadBuffer() = 0;
  virtual double GetPrerollSeconds(double position) = 0;
  virtual SampleCounter GetPosition() = 0;
  virtual uint32_t GetFrameGranularity() = 0;

  uint64_t GetStreamIndex() const { return streamIndex_; }

 protected:
  RiffWaveAudioFile& file_;
  uint64_t streamIndex_ = UINT64_MAX;
};

class RiffWavePcmSpecificPart final : public RiffWaveCodecSpecificPart {
 public:
  // One raw read allocates at most this much; its frame count is cut to fit.
  static constexpr uint64_t kMaxReadBytes = 16 * 1024 * 1024;

  explicit RiffWavePcmSpecificPart(RiffWaveAudioFile& file) : RiffWaveCodecSpecificPart(file) {}

  bool Init() override;
  bool PrepareStreaming(uint64_t, uint32_t) override { return true; }
  bool SeekToFrame(uint64_t frame) override;
  AudioBufferHandle ReadBuffer() override;
  double GetPrerollSeconds(double) override { return 0.0; }
  SampleCounter GetPosition() override;
  uint32_t GetFrameGranularity() override { return 1; }

 private:
  SampleTypeInfo sample_;
  uint32_t sampleRate_ = 0;
  uint32_t channels_ = 0;
  uint64_t position_ = 0;
  uint32_t frameBytes_ = 0;
  uint64_t totalFrames_ = 0;
};

class RiffWaveMpeg1SpecificPart final : public RiffWaveCodecSpecificPart {
 public:
  explicit RiffWaveMpeg1SpecificPart(RiffWaveAudioFile& file);
  ~RiffWaveMpeg1SpecificPart() override;

  bool Init() override;
  bool PrepareStreaming(uint64_t index, uint32_t sampleRate) override;
  bool SeekToFrame(uint64_t frame) override;
  AudioBufferHandle ReadBuffer() override;
  double GetPrerollSeconds(double position) override;
  SampleCounter GetPosition() override;
  uint32_t GetFrameGranularity() override;

 private:
  bool Usable();

  uint32_t sampleRate_ = 0;
  uint32_t channels_ = 0;
  AudioCodecType codecType_ = AudioCodecUndefined;
  std::shared_ptr<Mpeg1AudioStreamParser> parser_;
};

}  // namespace media
