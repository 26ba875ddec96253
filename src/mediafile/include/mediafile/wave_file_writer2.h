#pragma once
// The WAVE file destination: bytes in, whole frames written through a WAVE file writer.
#include <cstdint>
#include <memory>
#include <string>

#include "mediafile/file_destination.h"

namespace RIFF {

class IWaveFileWriter;

class IWaveFileWriter2 : public cmn::IFileDestination {
 public:
  virtual bool Open(uint32_t sampleRate, uint32_t channels, uint32_t bitsPerSample, bool isFloat) = 0;
  virtual bool WriteFrames(const void* data, uint32_t frames) = 0;
};

class WaveFileWriter2 : public IWaveFileWriter2 {
 public:
  // Touches no file until Open.
  static std::unique_ptr<WaveFileWriter2> Create(const std::wstring& path);
  ~WaveFileWriter2() override;

  bool Write(const void* data, uint64_t bytes) override;
  bool Flush() override;
  bool Open(uint32_t sampleRate, uint32_t channels, uint32_t bitsPerSample, bool isFloat) override;
  bool WriteFrames(const void* data, uint32_t frames) override;

 private:
  explicit WaveFileWriter2(const std::wstring& path);

  std::string path_;
  std::shared_ptr<IWaveFileWriter> writer_;
  uint32_t sampleRate_ = 0;
  uint32_t channels_ = 0;
  uint32_t bits_ = 0;
  bool isFloat_ = false;
};

}  // namespace RIFF
