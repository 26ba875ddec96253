/*
 * Builds and manages video frame buffers, each joining a format, a block of memory and a
 * presentation time counted in the format's frame rate base. Create checks the format against the
 * mode, takes a buffer from the object pool, then sets the format and, for RawFrame, sizes the
 * memory. The buffers share one usage counter, registered once per process by the first buffer
 * that finds a counter manager.
 */
#include "media/video_buffer.h"

#include <cstring>
#include <mutex>

#include "base_log/environment.h"
#include "base_log/usage_counters.h"

namespace media {

namespace {

// Statics in one file initialise in order of definition, so this reference exists before the pool
// step below is registered.
const impl::LibraryInitTerm g_libraryRef;
const bool g_registered = RegisterLibraryStep(LibraryStep::VideoBufferPool, &ObjectPool<VideoBuffer>::Init,
                                              &ObjectPool<VideoBuffer>::Term);

std::atomic<int32_t> g_usageCount{0};
size_t g_usageIndex = 0;
std::once_flag g_usageOnce;

}  // namespace

VideoBufferHandle::VideoBufferHandle(VideoBuffer* buffer)
    : buffer_(buffer, [](VideoBuffer* b) {
        // The test lets a handle be built around a null pointer.
        if (b) delete b;
      }) {}

VideoBuffer::VideoBuffer() {
  IEnvironment* env = EnvironmentRef().Get();
  usage_ = env ? env->GetUsageCounterManager() : nullptr;
  if (!usage_) return;
  // Registration must finish before the increment, which needs the index. The counter and index
  // are globals because the manager is given their addresses, which must outlive this buffer.
  std::call_once(g_usageOnce,
                 [this] { usage_->RegisterCounter("VideoBuffer", &g_usageCount, &g_usageIndex); });
  usage_->IncrementCounter(g_usageIndex);
}

VideoBuffer::~VideoBuffer() {
  // usage_ is set only in the constructor, so a buffer that was never counted is not subtracted.
  if (usage_) usage_->DecrementCounter(g_usageIndex);
  usage_.reset();
  memory_.reset();
  format_.reset();
}

int32_t VideoBuffer::GetUsageCount() { return g_usageCount.load(); }

VideoBufferHandle VideoBuffer::Create(std::shared_ptr<VideoFormat> format, int mode) {
  if (!format || !format->IsValid()) return {};
  // Only the three named modes restrict the format; any other value accepts raw and compressed
  // alike.
  if ((mode == Compressed && !format->IsCompressed()) ||
      ((mode == RawEmpty || mode == RawFrame) && !format->IsRaw()))
    return {};
  VideoBufferHandle handle(ObjectPool<VideoBuffer>::Allocate());
  if (!handle) return {};
  // Read the size now, as format is moved away on the next line. ResizeBytes has to follow
  // SetFormat, which empties the memory.
  const uint64_t frameBytes = format->GetFrameBytes();
  if (!handle->SetFormat(std::move(format))) return {};
  if (mode == RawFrame && !handle->ResizeBytes(frameBytes)) return {};
  return handle;
}

bool VideoBuffer::SetFormat(std::shared_ptr<VideoFormat> format) {
  if (!format || !format->IsValid()) {
    // A refused format keeps the old format_ but clears the time base, and that makes IsValid
    // false.
    pts_.Clear();
    if (memory_) memory_->Resize(0);
    return false;
  }
  format_ = std::move(format);
  if (!memory_) memory_ = std::make_shared<AlignedMemoryBuffer>();
  memory_->Resize(0);
  pts_ = RationalTime(0, format_->GetFrameRate());
  return true;
}

bool VideoBuffer::ResizeBytes(uint64_t bytes) {
  if (!memory_) memory_ = std::make_shared<AlignedMemoryBuffer>();
  return memory_->Resize(bytes);
}

bool VideoBuffer::IsValid() const {
  return pts_.base.numerator != 0 && pts_.base.denominator != 0 && format_ && format_->IsValid() && memory_;
}

// Copies the data only, not the time or format. A differing codec or size leaves this buffer
// untouched with no report to the caller; an invalid buffer compares as 0 by 0.
void VideoBuffer::CopyFrom(const VideoBuffer& src) {
  const int32_t ownCodec = format_ ? format_->GetCodecType() : 0;
  const int32_t srcCodec = src.format_ ? src.format_->GetCodecType() : 0;
  const uint32_t ownW = IsValid() ? format_->GetWidth() : 0, ownH = IsValid() ? format_->GetHeight() : 0;
  const uint32_t srcW = src.IsValid() ? src.format_->GetWidth() : 0,
                 srcH = src.IsValid() ? src.format_->GetHeight() : 0;
  if (ownCodec != srcCodec || ownW != srcW || ownH != srcH) return;
  if (!src.memory_) {
    if (memory_) memory_->Resize(0);
    return;
  }
  const uint64_t size = src.memory_->GetSize();
  if (!ResizeBytes(size) || size == 0) return;
  std::memcpy(memory_->GetData(), src.memory_->GetData(), size);
}

RationalTime VideoBuffer::GetEndPts() const {
  // The end is one frame after the start, which has no meaning without a time base.
  if (pts_.base.numerator == 0 || pts_.base.denominator == 0) return {};
  return RationalTime(pts_.count + 1, pts_.base);
}

}  // namespace media
