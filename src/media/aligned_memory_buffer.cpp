/*
 * Holds a byte block that is either allocated here, with 32 zeroed guard bytes on each side, or
 * borrowed through AttachExternal. Capacity changes go through Reserve, which replaces the block
 * and carries the old bytes over; Resize and PutDataToBuffer call it when they need room. A
 * borrowed block is neither freed nor replaced, so its capacity is a hard limit.
 */
#include "media/aligned_memory_buffer.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>

#include "aligned_memory_hooks.h"
#include "base/aligned_memory.h"
#include "base/process_log.h"
#include "base/string_utils.h"

namespace media {

namespace {

constexpr uint64_t kAlign = 32;
constexpr uint64_t kGuard = 32;

std::atomic<uint32_t> g_failures{0};
std::atomic<impl::AlignedAllocFn> g_alloc{nullptr};

void* Allocate(size_t bytes) {
  impl::AlignedAllocFn fn = g_alloc.load();
  return fn ? fn(bytes, kAlign) : cmn::AlignedAlloc(bytes, kAlign);
}

}  // namespace

void impl::SetAlignedAllocForTest(AlignedAllocFn fn) { g_alloc.store(fn); }

void LogMediaError(const std::string& text) {
  if (std::shared_ptr<cmn::IProcessLog> log = cmn::GetProcessLog()) log->WriteAlways(cmn::Utf8ToWide(text));
}

AlignedMemoryBuffer::~AlignedMemoryBuffer() { FreeOwned(); }

void AlignedMemoryBuffer::FreeOwned() {
  if (data_ && !external_) cmn::AlignedFree(data_ - kGuard);
  data_ = nullptr;
  capacity_ = 0;
  size_ = 0;
  external_ = false;
}

bool AlignedMemoryBuffer::AllocateBufferMemory(uint64_t bytes) {
  void* block = nullptr;
  uint64_t capacity = 0;
  // The bound keeps the rounding and the two guards from wrapping around. A request for 33 bytes
  // gives a capacity of 64 and a block of 128.
  if (bytes <= SIZE_MAX - 2 * kGuard - kAlign) {
    capacity = (bytes + kAlign - 1) & ~(kAlign - 1);
    block = Allocate(static_cast<size_t>(capacity + 2 * kGuard));
  }
  if (!block) {
    char text[160];
    std::snprintf(
        text, sizeof text,
        "AlignedMemoryBuffer::_AllocateBufferMemory - aligned_malloc() has failed to allocate %" PRIu64
        " (0x%" PRIX64 ") bytes",
        bytes, bytes);
    // Only the first failure of a run is logged; the next successful allocation, by whichever
    // buffer, resets the count.
    if (g_failures.fetch_add(1) == 0) LogMediaError(text);
    return false;
  }
  g_failures.exchange(0);
  uint8_t* base = static_cast<uint8_t*>(block);
  std::memset(base, 0, kGuard);
  std::memset(base + kGuard + capacity, 0, kGuard);
  data_ = base + kGuard;
  capacity_ = capacity;
  external_ = false;
  return true;
}

bool AlignedMemoryBuffer::Reserve(uint64_t bytes, bool force) {
  // For borrowed memory force is ignored, so the call merely tells whether the bytes fit.
  if (!force || external_) {
    if (bytes <= capacity_) return true;
    if (external_) return false;
  }
  if (bytes == 0) {
    FreeOwned();
    return true;
  }
  uint8_t* oldData = data_;
  const uint64_t oldSize = oldData ? size_ : 0;
  if (!AllocateBufferMemory(bytes)) {
    data_ = oldData;  // untouched on failure
    return false;
  }
  // capacity_ is already the new one here, so a forced shrink cuts the content: 100 bytes forced
  // to 10 keep 32.
  const uint64_t keep = oldSize < capacity_ ? oldSize : capacity_;
  if (keep) std::memcpy(data_, oldData, keep);
  size_ = keep;
  if (oldData) cmn::AlignedFree(oldData - kGuard);
  return true;
}

bool AlignedMemoryBuffer::Resize(uint64_t bytes) {
  if (bytes > capacity_ && !Reserve(bytes, false)) return false;
  size_ = bytes;
  return true;
}

// Asking for more than is held empties the buffer and returns false.
bool AlignedMemoryBuffer::EraseFront(uint64_t bytes) {
  if (bytes == 0) return true;
  const uint64_t oldSize = size_;
  if (bytes < size_) {
    std::memmove(data_, data_ + bytes, size_ - bytes);
    size_ -= bytes;
  } else {
    size_ = 0;
  }
  return bytes <= oldSize;
}

void AlignedMemoryBuffer::AttachExternal(void* data, uint64_t capacity, uint64_t size) {
  FreeOwned();
  data_ = static_cast<uint8_t*>(data);
  capacity_ = capacity;
  size_ = size < capacity ? size : capacity;
  external_ = true;
}

bool AlignedMemoryBuffer::PutDataToBuffer(uint64_t offset, const void* source, uint64_t length) {
  if (offset > capacity_ && !Reserve(offset, false)) return false;
  if (offset > size_ && data_) std::memset(data_ + size_, 0, offset - size_);
  // The size is set before Reserve, which copies only size_ bytes; otherwise the zeroed gap would
  // be lost on reallocation. Content past the offset is dropped.
  size_ = offset;
  if (length == 0) return true;
  if (!source) {
    LogMediaError("AlignedMemoryBuffer::PutDataToBuffer(): !pt_data");
    return false;
  }
  if (length > UINT64_MAX - offset) return false;
  if (!Reserve(offset + length, false)) {
    if (!external_) return false;
  }
  if (!data_ || capacity_ == 0) {
    capacity_ = 0;
    size_ = 0;
    return true;
  }
  if (offset >= capacity_) return false;
  // Only borrowed memory gets here short of room: 4 bytes at offset 14 of 16 store 2.
  if (offset + length > capacity_) length = capacity_ - offset;
  std::memcpy(data_ + offset, source, length);
  size_ = offset + length;
  return true;
}

}  // namespace media
