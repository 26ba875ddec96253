#pragma once
// The raw file destination: stores the bytes as they come.
#include <cstdint>
#include <memory>
#include <string>

#include "mediafile/file_destination.h"

namespace fs {
class IFile;
}

namespace media {

class FileWriter : public cmn::IFileDestination {
 public:
  // Creates or truncates the file; a failure is seen as false from every Write and Flush.
  explicit FileWriter(const std::wstring& path);
  ~FileWriter() override;
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // One file write of the whole block; true only when all of it was written.
  bool Write(const void* data, uint64_t bytes) override;
  bool Flush() override;
  uint64_t GetBytesWritten() const { return written_; }

 private:
  std::unique_ptr<fs::IFile> file_;
  uint64_t written_ = 0;
};

}  // namespace media
