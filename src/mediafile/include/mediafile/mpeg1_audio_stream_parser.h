#pragma once
// Cuts the MPEG audio data of a file into whole frames with presentation times, and answers the
// stream's format, duration and seeks. Frames are found by the MPEG decoder's parse-only calls.
#include <cstdint>
#include <memory>
#include <vector>

#include "media/audio_buffer.h"
#include "media/audio_codec_type.h"
#include "media/audio_format.h"
#include "media/codec_parameters.h"
#include "mediafile/abstract_file_reader.h"

namespace MPEG {
class Decoder;
}

namespace media {

class IMpeg1AudioStreamParser {
 public:
  virtual bool Open(int32_t scanMode) = 0;
  virtual void Close() = 0;
  virtual bool SeekToSample(int64_t sample) = 0;
  virtual uint64_t GetPositionSamples() = 0;
  virtual uint64_t GetBytePosition() = 0;
  virtual AudioBufferHandle ReadFrame() = 0;
  virtual AudioCodecType GetCodecType() = 0;
  virtual uint64_t GetDurationSamples() = 0;
  virtual uint32_t GetNumChans() = 0;
  virtual uint32_t GetSampleFreq() = 0;
  virtual uint32_t GetBitRate() = 0;
  virtual uint32_t GetSamplesPerFrame() = 0;
  virtual uint32_t GetPrerollSamples() = 0;
  virtual std::shared_ptr<CodecParameters> GetCodecParameters() = 0;
  virtual ~IMpeg1AudioStreamParser() = default;
};

class Mpeg1AudioStreamParser : public IMpeg1AudioStreamParser {
 public:
  enum ScanMode : int32_t { CbrOnly = 0, Estimate = 1, FullIndex = 2 };
  enum FrameLengthKind : uint32_t {
    KindUnknown = 0,
    PaddedCbr = 1,
    FixedPadded = 2,
    FixedUnpadded = 3,
    Vbr = 4
  };

  // The reader is not owned and must outlive the parser. Nothing is read.
  static std::shared_ptr<Mpeg1AudioStreamParser> Create(IAbstractFileReader* reader, uint64_t dataStart,
                                                        uint64_t dataLength);
  ~Mpeg1AudioStreamParser() override;
  Mpeg1AudioStreamParser(const Mpeg1AudioStreamParser&) = delete;
  Mpeg1AudioStreamParser& operator=(const Mpeg1AudioStreamParser&) = delete;

  bool Open(int32_t scanMode) override;
  void Close() override;
  bool SeekToSample(int64_t sample) override;
  uint64_t GetPositionSamples() override { return uint64_t{samplesPerFrame_} * nextFrame_; }
  uint64_t GetBytePosition() override { return chunkStart_ + readOffset_; }
  AudioBufferHandle ReadFrame() override;
  AudioCodecType GetCodecType() override { return static_cast<AudioCodecType>(codecType_); }
  uint64_t GetDurationSamples() override { return totalSamples_; }
  uint32_t GetNumChans() override { return channels_; }
  uint32_t GetSampleFreq() override { return sampleRate_; }
  uint32_t GetBitRate() override { return bitRate_; }
  uint32_t GetSamplesPerFrame() override { return samplesPerFrame_; }
  uint32_t GetPrerollSamples() override;
  std::shared_ptr<CodecParameters> GetCodecParameters() override { return codecParameters_; }

  // Scan results, for the owning file and tests.
  uint32_t GetFrameLengthKind() const { return kind_; }
  uint64_t GetFrameCount() const { return frameCount_; }
  uint64_t GetFirstFrameOffset() const { return firstFrameOffset_; }
  uint64_t GetDataLength() const { return dataLength_; }
  const std::vector<uint64_t>& GetFrameIndex() const { return index_; }

 private:
  Mpeg1AudioStreamParser(IAbstractFileReader* reader, uint64_t dataStart, uint64_t dataLength);

  struct ScanResult;
  bool Scan();
  bool FrameScan(uint64_t start, uint64_t length, uint64_t limit, bool buildIndex, bool takeFormat,
                 ScanResult* r);
  // Reads the chunk at a stream offset, ending at the next 16 KiB file boundary and never past end.
  bool ReadChunk(uint64_t offset, uint64_t end, std::vector<uint8_t>* out);
  uint64_t StreamEnd() const { return dataLength_ > firstFrameOffset_ ? dataLength_ - firstFrameOffset_ : 0; }
  bool FormatSet() const;
  bool IndexUsable() const { return !index_.empty() && index_.size() >= frameCount_ && frameCount_ > 0; }
  bool FindFrameBoundary(uint64_t* offset);
  void ResetReadState(uint64_t offset);
  bool NextReadChunk();
  AudioBufferHandle MakeFrame(const uint8_t* front, size_t frontBytes, const uint8_t* back, size_t backBytes);
  AudioBufferHandle IndexedRead();
  AudioBufferHandle SequentialRead();

  IAbstractFileReader* reader_;
  uint64_t dataStart_;
  uint64_t dataLength_;
  int32_t scanMode_ = Estimate;
  std::unique_ptr<MPEG::Decoder> decoder_;

  int16_t version_ = 0;
  uint16_t layer_ = 0;
  uint32_t sampleRate_ = 0;
  uint32_t samplesPerFrame_ = 0;
  uint32_t channels_ = 0;
  uint32_t bitRate_ = 0;
  uint32_t frameLength_ = 0;
  uint32_t kind_ = KindUnknown;
  uint64_t firstFrameOffset_ = 0;
  std::shared_ptr<CodecParameters> codecParameters_;
  uint32_t codecType_ = 0;
  std::shared_ptr<AudioFormat> format_;
  uint64_t frameCount_ = 0;
  uint64_t totalSamples_ = 0;
  uint64_t nextFrame_ = 0;

  // Read state: stream offsets of the current and next chunk; bytes of the current chunk from
  // fedBytes_ on are not yet fed to the decoder.
  uint64_t decoderOrigin_ = 0;
  uint64_t chunkStart_ = 0;
  uint64_t nextChunkStart_ = 0;
  std::vector<uint8_t> readAhead_;
  size_t readOffset_ = 0;
  size_t fedBytes_ = 0;
  bool error_ = false;

  // Smallest and largest frame length seen by the scans of one Open, and the decoder's work on it.
  uint32_t minLength_ = 0;
  uint32_t maxLength_ = 0;
  uint64_t parseBudget_ = 0;

  std::vector<uint64_t> index_;
};

}  // namespace media
