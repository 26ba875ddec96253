/*
 * Adapts the PCM writer to callers with a wide path and byte counts. Construction only stores the
 * path as UTF-8; Open creates the file and keeps the format that Write needs to turn bytes into
 * frames.
 */
#include "mediafile/wave_file_writer2.h"

#include <limits>

#include "base/string_utils.h"
#include "mediafile/wave_file_writer.h"

namespace RIFF {

std::unique_ptr<WaveFileWriter2> WaveFileWriter2::Create(const std::wstring& path) {
  return std::unique_ptr<WaveFileWriter2>(new WaveFileWriter2(path));
}

WaveFileWriter2::WaveFileWriter2(const std::wstring& path)
    : path_(cmn::WideToUtf8(path)), writer_(WaveFileWriterPcm::Create()) {}

WaveFileWriter2::~WaveFileWriter2() = default;

bool WaveFileWriter2::Open(uint32_t sampleRate, uint32_t channels, uint32_t bitsPerSample, bool isFloat) {
  if (!writer_ || !writer_->Open(path_, sampleRate, channels, bitsPerSample, isFloat, 0)) return false;
  sampleRate_ = sampleRate;
  channels_ = channels;
  bits_ = bitsPerSample;
  isFloat_ = isFloat;
  return true;
}

bool WaveFileWriter2::Write(const void* data, uint64_t bytes) {
  const uint64_t frameBytes = static_cast<uint64_t>(bits_ / 8) * channels_;
  // Zero channels or fewer than 8 bits would make the division below divide by zero.
  if (frameBytes == 0) return false;
  // A partial frame at the end is dropped and the call still succeeds: 4003 bytes at 4 a frame
  // give 1000 frames.
  const uint64_t frames = bytes / frameBytes;
  if (frames > std::numeric_limits<uint32_t>::max()) return false;
  return WriteFrames(data, static_cast<uint32_t>(frames));
}

bool WaveFileWriter2::WriteFrames(const void* data, uint32_t frames) {
  return writer_ && writer_->WriteFrames(data, frames);
}

bool WaveFileWriter2::Flush() {
  if (!writer_) return false;
  writer_->Flush();
  return true;
}

}  // namespace RIFF
