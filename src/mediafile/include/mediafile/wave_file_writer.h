#pragma once
// The WAVE file writer: whole PCM or float frames after a 44-byte header that is made right when
// the writer is destroyed.
#include <cstdint>
#include <memory>
#include <string>

#include "mediafile/wave_header.h"

namespace fs {
class IFile;
}

namespace RIFF {

class IWaveFileWriter {
 public:
  virtual ~IWaveFileWriter() = default;
  virtual bool Open(const std::string& utf8Path, uint32_t sampleRate, uint32_t channels, uint32_t bitsPerSample,
                    bool isFloat, uint32_t initialFrames) = 0;
  virtual bool WriteFrames(const void* data, uint32_t frames) = 0;
  virtual void Flush() = 0;
  virtual uint16_t GetNumChannels() const = 0;
  virtual uint32_t GetSampleRate() const = 0;
  virtual uint16_t GetBitsPerSample() const = 0;
  virtual bool IsFloat() const = 0;
};

class WaveFileWriterPcm : public IWaveFileWriter {
 public:
  static std::shared_ptr<WaveFileWriterPcm> Create();
  ~WaveFileWriterPcm() override;
  WaveFileWriterPcm(const WaveFileWriterPcm&) = delete;
  WaveFileWriterPcm& operator=(const WaveFileWriterPcm&) = delete;

  bool Open(const std::string& utf8Path, uint32_t sampleRate, uint32_t channels, uint32_t bitsPerSample,
            bool isFloat, uint32_t initialFrames) override;
  // Refused (false, nothing written) when the file would pass the 32-bit sizes of the header.
  bool WriteFrames(const void* data, uint32_t frames) override;
  void Flush() override;
  uint16_t GetNumChannels() const override { return GetWaveNumChannels(header_); }
  uint32_t GetSampleRate() const override { return header_.SampleRate(); }
  uint16_t GetBitsPerSample() const override { return GetWaveBitsPerSample(header_); }
  bool IsFloat() const override { return header_.FormatTag() == kWaveTagFloat; }

 private:
  WaveFileWriterPcm() = default;
  bool RewriteHeader();

  std::unique_ptr<fs::IFile> file_;
  uint32_t frames_ = 0;
  WaveHeader header_;
};

}  // namespace RIFF
