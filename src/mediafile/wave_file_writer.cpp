/*
 * Writes sample frames to a file behind a WAVE header. Open puts out a provisional header,
 * WriteFrames appends and counts frames, and the destructor rewrites the header from that count,
 * so the sizes on disk are settled only once the object is gone.
 */
#include "mediafile/wave_file_writer.h"

#include <cstdint>

#include "base/file_system.h"
#include "base/string_utils.h"

namespace RIFF {

std::shared_ptr<WaveFileWriterPcm> WaveFileWriterPcm::Create() {
  return std::shared_ptr<WaveFileWriterPcm>(new WaveFileWriterPcm());
}

WaveFileWriterPcm::~WaveFileWriterPcm() {
  if (!file_) return;
  RewriteHeader();
  file_->Flush();
  file_->Close();
}

bool WaveFileWriterPcm::Open(const std::string& utf8Path, uint32_t sampleRate, uint32_t channels,
                             uint32_t bitsPerSample, bool isFloat, uint32_t initialFrames) {
  file_.reset(fs::FSRef().Get()->OpenFile(cmn::Utf8ToWide(utf8Path).c_str(), fs::OpenWrite | fs::OpenTruncate, 0));
  if (!file_) return false;
  // Bits are rounded up to whole bytes: 20 bits take 3 bytes a sample.
  BuildWaveHeader(header_, WaveHeader::kWriterSize, static_cast<uint16_t>(channels), sampleRate,
                  static_cast<uint16_t>((bitsPerSample + 7) / 8), isFloat ? kWaveTagFloat : kWaveTagPcm);
  frames_ = initialFrames;
  if (!RewriteHeader()) return false;
  frames_ = 0;
  return file_->Seek(0, 2);
}

bool WaveFileWriterPcm::WriteFrames(const void* data, uint32_t frames) {
  if (!file_) return false;
  const uint64_t blockAlign = header_.BlockAlign();
  const uint64_t bytes = frames * blockAlign;
  // Checked in 64 bits before writing, because the header's sizes have 32 bits and would wrap.
  if (WaveHeader::kWriterSize + (static_cast<uint64_t>(frames_) + frames) * blockAlign > UINT32_MAX) return false;
  uint32_t done = 0;
  if (!file_->Write(data, static_cast<uint32_t>(bytes), &done) || done != bytes) return false;
  // A failed or short write is not counted.
  frames_ += frames;
  return true;
}

void WaveFileWriterPcm::Flush() {
  if (file_) file_->Flush();
}

bool WaveFileWriterPcm::RewriteHeader() {
  const uint32_t want = frames_ * header_.BlockAlign();
  // A fresh header holds size 0 and must go out even for no frames; a size that already matches,
  // as after a correct initialFrames, needs no second write.
  if (header_.WriterDataSize() != 0 && header_.WriterDataSize() == want) return true;
  SetWaveDataFrames(header_, frames_);
  uint32_t done = 0;
  if (!file_->Seek(0, 0)) return false;
  return file_->Write(header_.bytes, WaveHeader::kWriterSize, &done) && done == WaveHeader::kWriterSize;
}

}  // namespace RIFF
