#pragma once
// Byte-level access to the file a media file reader owns; parsers read through it.
#include <cstdint>

namespace media {

class IAbstractFileReader {
 public:
  virtual ~IAbstractFileReader() = default;
  virtual void BeginRead() = 0;
  virtual void EndRead() = 0;
  virtual bool IsOpen() = 0;
  // Origin 0 from the start, 1 from the current position, 2 from the end; newPosition may be null.
  virtual bool Seek(int64_t offset, int origin, int64_t* newPosition) = 0;
  virtual int64_t Tell() = 0;
  // Fewer bytes than asked at the end of the file is still success.
  virtual bool Read(void* buffer, uint32_t size, uint32_t* bytesRead) = 0;
};

}  // namespace media
