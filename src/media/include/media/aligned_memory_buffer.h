#pragma once
// Growable byte store aligned to 32 bytes with 32 zeroed guard bytes on either side, or a view of
// caller memory that is never grown or freed.
#include <cstddef>
#include <cstdint>
#include <string>

namespace media {

class AlignedMemoryBuffer {
 public:
  AlignedMemoryBuffer() = default;
  AlignedMemoryBuffer(const AlignedMemoryBuffer&) = delete;
  AlignedMemoryBuffer& operator=(const AlignedMemoryBuffer&) = delete;
  virtual ~AlignedMemoryBuffer();

  uint8_t* GetData() const { return data_; }
  uint64_t GetSize() const { return size_; }
  uint64_t GetCapacity() const { return capacity_; }
  bool IsExternal() const { return external_; }

  // Sets the used size, growing owned storage; the new bytes are not cleared.
  bool Resize(uint64_t bytes);
  // Capacity at least bytes; with force, owned storage is reallocated to exactly bytes rounded up
  // to 32 (0 frees it). External storage never grows.
  bool Reserve(uint64_t bytes, bool force = false);
  // False (and emptied) when more than the size was asked for.
  bool EraseFront(uint64_t bytes);
  // Adopts caller memory; a size above the capacity is cut to the capacity.
  void AttachExternal(void* data, uint64_t capacity, uint64_t size);
  // Stores length bytes at offset; the size then ends after them. A gap between the old size and
  // the offset is zero-filled. External storage takes what fits.
  bool PutDataToBuffer(uint64_t offset, const void* source, uint64_t length);

 private:
  bool AllocateBufferMemory(uint64_t bytes);
  void FreeOwned();

  uint8_t* data_ = nullptr;
  uint64_t capacity_ = 0;
  uint64_t size_ = 0;
  bool external_ = false;
};

// Writes the text to the process log whatever the level; nothing without a log.
void LogMediaError(const std::string& text);

}  // namespace media
