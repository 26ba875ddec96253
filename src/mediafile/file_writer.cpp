/*
 * Writes each block whole into one truncated file and counts the bytes of complete writes.
 */
#include "mediafile/file_writer.h"

#include <limits>

#include "base/file_system.h"

namespace media {

FileWriter::FileWriter(const std::wstring& path)
    : file_(fs::FSRef().Get()->OpenFile(path.c_str(), fs::OpenWrite | fs::OpenTruncate, 0)) {}

FileWriter::~FileWriter() {
  if (file_) file_->Close();
}

bool FileWriter::Write(const void* data, uint64_t bytes) {
  if (!file_ || bytes > std::numeric_limits<uint32_t>::max()) return false;
  uint32_t done = 0;
  const uint32_t size = static_cast<uint32_t>(bytes);
  // A short write fails too: if 60 of 100 bytes land, written_ stays as it was.
  if (!file_->Write(data, size, &done) || done != size) return false;
  written_ += size;
  return true;
}

bool FileWriter::Flush() { return file_ && file_->Flush(); }

}  // namespace media
