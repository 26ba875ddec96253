#pragma once
// The media file reader of RIFF WAVE files: integer PCM and IEEE float data, and MPEG audio
// carried in a WAVE file. The format-dependent work goes to a codec-specific part chosen from the
// format chunk.
#include <memory>

#include "mediafile/media_file.h"
#include "mediafile/wave_header.h"

namespace media {

class RiffWaveCodecSpecificPart;

class RiffWaveAudioFile final : public MediaFile {
 public:
  // The header as ParseWaveHeader validated it; opens at once (IsOpened tells the outcome).
  RiffWaveAudioFile(std::unique_ptr<fs::IFile> file, const std::wstring& name, uint64_t initialSize,
                    const WaveHeader& header);
  ~RiffWaveAudioFile() override;

  const WaveHeader& GetHeader() const { return header_; }
  // Bytes of the data chunk present in the file: the declared size, cut at the end of the file.
  uint64_t GetDataBytes() const { return dataBytes_; }

  bool OpenStreams() override;
  void OnStreamsOpened() override {}
  void RewindToMediaData() override;
  bool PrepareAudioStreaming(uint64_t index, uint32_t sampleRate) override;
  bool PrepareVideoStreaming(uint64_t index, cmn::Rational frameRate) override { return true; }
  AudioBufferHandle ReadAudioBuffer(uint64_t index) override;
  VideoBufferHandle ReadVideoBuffer(uint64_t index) override { return {}; }
  bool SeekAudio(const SampleTime& time) override;
  bool SeekToSeconds(double seconds) override;
  double GetPrerollSeconds(double position) override;
  RationalTime AlignVideoPosition(const RationalTime& position) override;
  SampleTime AlignAudioPosition(const SampleTime& position) override;
  double AlignSeconds(double seconds) override;

 private:
  // The parts declare the stream.
  friend class RiffWavePcmSpecificPart;
  friend class RiffWaveMpeg1SpecificPart;

  // The sample rate of the part's stream; 0 without one.
  uint32_t StreamRate() const;
  bool SeekTo(const SampleTime& target);

  WaveHeader header_;
  uint64_t dataBytes_ = 0;
  std::shared_ptr<RiffWaveCodecSpecificPart> codecPart_;
};

}  // namespace media
