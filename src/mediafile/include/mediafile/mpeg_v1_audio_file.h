#pragma once
// The media file reader of MPEG audio files (layers 2 and 3): measures the tag blocks at the start
// and end of the file, hands the MPEG data between them to the stream parser and delivers one
// compressed frame per raw read.
#include <cstdint>
#include <memory>

#include "mediafile/media_file.h"

namespace media {

class Mpeg1AudioStreamParser;

class MpegV1AudioFile final : public MediaFile {
 public:
  // Opens at once (IsOpened tells the outcome).
  MpegV1AudioFile(std::unique_ptr<fs::IFile> file, const std::wstring& name, uint64_t initialSize);
  ~MpegV1AudioFile() override;

  uint64_t GetDataStart() const { return dataStart_; }
  uint64_t GetDataLength() const { return dataLength_; }
  uint64_t GetId3v1Size() const { return id3v1Size_; }
  uint64_t GetId3v2Size() const { return id3v2Size_; }
  uint64_t GetLyrics3Size() const { return lyrics3Size_; }
  uint64_t GetApeSize() const { return apeSize_; }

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
  // Sets the data range and tag sizes; false when no MPEG data is left between the tags.
  bool FindMpegData();
  // Reads n bytes at an absolute offset into out (zeroed first); the count read.
  uint32_t ReadAt(uint64_t offset, uint8_t* out, uint32_t n);
  uint32_t StreamRate() const;
  bool SeekTo(const SampleTime& target);

  std::shared_ptr<Mpeg1AudioStreamParser> parser_;
  uint64_t streamIndex_ = kNoStreamIndex;
  uint64_t dataStart_ = 0;
  uint64_t dataLength_ = 0;
  uint64_t id3v1Size_ = 0;
  uint64_t id3v2Size_ = 0;
  uint64_t lyrics3Size_ = 0;
  uint64_t apeSize_ = 0;
};

}  // namespace media
