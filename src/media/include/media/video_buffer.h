#pragma once
// One frame of raw or compressed video: a format, a byte store and a presentation time counted in
// frames of the format's frame duration, shared through VideoBufferHandle.
#include <cstdint>
#include <memory>

#include "media/aligned_memory_buffer.h"
#include "media/library_init.h"
#include "media/object_pool.h"
#include "media/sample_time.h"
#include "media/video_format.h"

namespace cmn {
class IUsageCounterManager;
}

namespace media {

class VideoBuffer;

class VideoBufferHandle : public impl::LibraryInitTerm {
 public:
  VideoBufferHandle() = default;
  explicit VideoBufferHandle(VideoBuffer* buffer);
  VideoBufferHandle(const VideoBufferHandle&) = default;
  VideoBufferHandle(VideoBufferHandle&&) noexcept = default;
  VideoBufferHandle& operator=(const VideoBufferHandle&) = default;
  VideoBufferHandle& operator=(VideoBufferHandle&&) noexcept = default;
  ~VideoBufferHandle() { buffer_.reset(); }

  VideoBuffer* get() const { return buffer_.get(); }
  VideoBuffer* operator->() const { return buffer_.get(); }
  VideoBuffer& operator*() const { return *buffer_; }
  explicit operator bool() const { return buffer_ != nullptr; }

 private:
  std::shared_ptr<VideoBuffer> buffer_;
};

class VideoBuffer {
 public:
  enum CreateMode : int { AnyKind = 0, Compressed = 1, RawEmpty = 2, RawFrame = 3 };

  virtual ~VideoBuffer();
  VideoBuffer(const VideoBuffer&) = delete;
  VideoBuffer& operator=(const VideoBuffer&) = delete;

  // Empty handle for an invalid format or one of the wrong kind for the mode; RawFrame sizes the
  // data to one whole frame.
  static VideoBufferHandle Create(std::shared_ptr<VideoFormat> format, int mode);

  // Empties the data; an invalid format clears the pts and keeps the old format.
  bool SetFormat(std::shared_ptr<VideoFormat> format);
  bool ResizeBytes(uint64_t bytes);
  // Same codec and size: copies the bytes (not the pts); otherwise nothing happens.
  void CopyFrom(const VideoBuffer& src);

  std::shared_ptr<VideoFormat> GetFormat() const { return format_; }
  std::shared_ptr<AlignedMemoryBuffer> GetMemory() const { return memory_; }
  uint8_t* GetData() const { return memory_ ? memory_->GetData() : nullptr; }
  uint64_t GetDataSize() const { return memory_ ? memory_->GetSize() : 0; }
  bool IsValid() const;

  int64_t GetPts() const { return pts_.count; }
  void SetPts(int64_t pts) { pts_.count = pts; }
  const RationalTime& GetPtsTime() const { return pts_; }
  RationalTime GetEndPts() const;
  double GetPtsSeconds() const { return pts_.ToSeconds(); }

  static int32_t GetUsageCount();

 private:
  friend class ObjectPool<VideoBuffer>;
  VideoBuffer();

  RationalTime pts_;
  std::shared_ptr<VideoFormat> format_;
  std::shared_ptr<AlignedMemoryBuffer> memory_;
  std::shared_ptr<cmn::IUsageCounterManager> usage_;
};

}  // namespace media
