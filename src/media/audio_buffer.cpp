/*
 * Manages the life, format, size and timestamps of an audio buffer that is handed out through
 * shared handles. The factories check their arguments, take an object from the pool, set its
 * format and then size its memory or attach the caller's; a failure at any step yields an empty
 * handle. SetFormat creates the memory object, so it has to come before anything that uses memory_
 * directly. Sizes are kept in bytes, and frame counts are derived from them through the format.
 */
#include "media/audio_buffer.h"

#include <cstring>
#include <mutex>

#include "base_log/environment.h"
#include "base_log/usage_counters.h"

namespace media {

namespace {

const impl::LibraryInitTerm g_libraryRef;
// The flag exists only so that static initialization runs the registration, which ties the pool's
// Init and Term to a library step.
const bool g_registered = RegisterLibraryStep(LibraryStep::AudioBufferPool, &ObjectPool<AudioBuffer>::Init,
                                              &ObjectPool<AudioBuffer>::Term);

// Nothing here changes this count: its address goes to the counter manager, and GetUsageCount
// reads it back.
std::atomic<int32_t> g_usageCount{0};
size_t g_usageIndex = 0;
std::once_flag g_usageOnce;

std::shared_ptr<cmn::IUsageCounterManager> UsageManager() {
  IEnvironment* env = EnvironmentRef().Get();
  return env ? env->GetUsageCounterManager() : nullptr;
}

}  // namespace

AudioBufferHandle::AudioBufferHandle(AudioBuffer* buffer)
    : buffer_(buffer, [](AudioBuffer* b) {
        // A shared_ptr built from a null pointer still runs its deleter, so this can be called
        // with null when the pool had nothing to give.
        if (b) delete b;
      }) {}

AudioBuffer::AudioBuffer() : usage_(UsageManager()) {
  if (!usage_) return;
  // The counter is registered once per process, by the first buffer that finds a manager.
  // call_once also makes later threads wait until g_usageIndex may be read.
  std::call_once(g_usageOnce,
                 [this] { usage_->RegisterCounter("AudioBuffer", &g_usageCount, &g_usageIndex); });
  usage_->IncrementCounter(g_usageIndex);
}

AudioBuffer::~AudioBuffer() {
  // usage_ has been held since construction, so the decrement reaches the same manager that was
  // incremented, even if the environment has changed since.
  if (usage_) usage_->DecrementCounter(g_usageIndex);
  usage_.reset();
  memory_.reset();
  format_.reset();
}

int32_t AudioBuffer::GetUsageCount() { return g_usageCount.load(); }

AudioBufferHandle AudioBuffer::New() { return AudioBufferHandle(ObjectPool<AudioBuffer>::Allocate()); }

AudioBufferHandle AudioBuffer::Create(const AudioFormat& format) { return Create(format.Clone()); }

AudioBufferHandle AudioBuffer::Create(std::shared_ptr<AudioFormat> format) {
  if (!format || !format->IsValid()) return {};
  AudioBufferHandle handle = New();
  if (!handle || !handle->SetFormat(std::move(format))) return {};
  return handle;
}

AudioBufferHandle AudioBuffer::CreateWithFrames(const AudioFormat& format, SampleCounter frames) {
  return CreateWithFrames(format.Clone(), frames);
}

AudioBufferHandle AudioBuffer::CreateWithFrames(std::shared_ptr<AudioFormat> format, SampleCounter frames) {
  if (!format || !format->IsValid() || !format->IsPcm() || frames < 0) return {};
  AudioBufferHandle handle = New();
  if (!handle || !handle->SetFormatAndFrames(std::move(format), frames)) return {};
  return handle;
}

AudioBufferHandle AudioBuffer::CreateWithBytes(const AudioFormat& format, uint64_t bytes) {
  return CreateWithBytes(format.Clone(), bytes);
}

AudioBufferHandle AudioBuffer::CreateWithBytes(std::shared_ptr<AudioFormat> format, uint64_t bytes) {
  if (!format || !format->IsValid()) return {};
  // PCM data must be whole frames: with 4-byte frames, 10 bytes are refused. Other formats take
  // any byte count.
  if (format->IsPcm() && bytes % format->GetFrameBytes() != 0) return {};
  AudioBufferHandle handle = New();
  if (!handle || !handle->SetFormat(std::move(format)) || !handle->ResizeBytes(bytes, false)) return {};
  return handle;
}

AudioBufferHandle AudioBuffer::Wrap(const AudioFormat& format, void* data, uint64_t capacityBytes,
                                    uint64_t usedBytes) {
  return Wrap(format.Clone(), data, capacityBytes, usedBytes);
}

AudioBufferHandle AudioBuffer::Wrap(std::shared_ptr<AudioFormat> format, void* data, uint64_t capacityBytes,
                                    uint64_t usedBytes) {
  // A used size of 0 stands for the whole capacity, so a buffer can't be wrapped as empty.
  const uint64_t used = usedBytes ? usedBytes : capacityBytes;
  if (used == 0 || used > capacityBytes || !format || !format->IsValid()) return {};
  if (format->IsPcm() && capacityBytes % format->GetFrameBytes() != 0) return {};
  AudioBufferHandle handle = New();
  if (!handle || !handle->SetFormat(std::move(format))) return {};
  // The memory stays the caller's: it must outlive its use through this buffer, and the buffer
  // can't grow past capacityBytes.
  handle->memory_->AttachExternal(data, capacityBytes, used);
  return handle;
}

AudioBufferHandle AudioBuffer::WrapSamples(const AudioFormat& format, void* data, int bits, bool isFloat,
                                           SampleCounter capacityFrames, SampleCounter usedFrames) {
  const SampleCounter used = usedFrames != 0 ? usedFrames : capacityFrames;
  if (used <= 0 || capacityFrames < 0 || !format.IsValid() || !format.IsPcm()) return {};
  const SampleTypeInfo& info = GetSampleTypeInfo(format.GetCodecType());
  // The samples must already have the format's own type, because wrapping converts nothing.
  if (info.bitsPerSample != bits || info.isFloat != isFloat) return {};
  const uint64_t frameBytes = format.GetFrameBytes();
  return Wrap(format, data, static_cast<uint64_t>(capacityFrames.Get()) * frameBytes,
              static_cast<uint64_t>(used.Get()) * frameBytes);
}

AudioBufferHandle AudioBuffer::WrapFloat(const AudioFormat& format, float* data, SampleCounter capacityFrames,
                                         SampleCounter usedFrames) {
  return WrapSamples(format, data, 32, true, capacityFrames, usedFrames);
}

bool AudioBuffer::EnsureMemory() {
  if (!memory_) memory_ = std::make_shared<AlignedMemoryBuffer>();
  return true;
}

// A refused format leaves the old format_ in place, but clears the timestamp and empties the data.
// An accepted one keeps the existing bytes unconverted and restarts the timestamp at 0 in the new
// sample rate.
bool AudioBuffer::SetFormat(std::shared_ptr<AudioFormat> format) {
  if (!format || !format->IsValid()) {
    pts_.Clear();
    if (memory_) memory_->Resize(0);
    return false;
  }
  format_ = std::move(format);
  EnsureMemory();
  pts_ = SampleTime(0, format_->GetSampleFreq());
  return true;
}

bool AudioBuffer::SetFormatAndFrames(std::shared_ptr<AudioFormat> format, SampleCounter frames) {
  if (frames < 0) return false;
  if (!SetFormat(std::move(format))) return false;
  if (!format_->IsPcm()) return false;
  return ResizeBytes(static_cast<uint64_t>(frames.Get()) * GetFrameSize(), false);
}

// Returns 0 for anything but PCM; callers test for that before they divide by it.
uint32_t AudioBuffer::GetFrameSize() const {
  return format_ && format_->IsPcm() ? format_->GetFrameBytes() : 0;
}

// Planes lie back to back, so a new length changes where every plane but the first starts. p and q
// are the bytes per plane before and after. For two 16-bit planes going from 4 frames to 2, p is 8
// and q is 4, so plane 1 moves from byte 8 to byte 4.
bool AudioBuffer::ResizeBytes(uint64_t bytes, bool force) {
  EnsureMemory();
  const uint64_t oldSize = memory_->GetSize();
  const uint32_t channels = GetChannelCount();
  const bool movePlanes = IsValidPcm() && IsPlanar() && channels > 1;
  uint64_t p = 0, q = 0;
  if (movePlanes) {
    const uint64_t b = static_cast<uint64_t>(GetSampleTypeInfo(format_->GetCodecType()).bytesPerSample);
    p = b * (oldSize / (channels * b));
    q = b * (bytes / (channels * b));
    // When shrinking, the planes are pulled together before the resize, lowest first, so no plane
    // is overwritten before it has moved.
    if (bytes < oldSize)
      for (uint32_t k = 1; k < channels; ++k)
        std::memmove(memory_->GetData() + k * q, memory_->GetData() + k * p, q);
  }
  if (!memory_->Reserve(bytes, force) || !memory_->Resize(bytes)) return false;
  // When growing, the room must exist first, and the last plane moves first because the new place
  // of plane k can overlap the old place of plane k + 1. The new tail of each plane is not
  // cleared.
  if (movePlanes && oldSize != 0 && oldSize < bytes)
    for (uint32_t k = channels - 1; k >= 1; --k)
      std::memmove(memory_->GetData() + k * q, memory_->GetData() + k * p, p);
  return true;
}

bool AudioBuffer::ResizeFrames(SampleCounter frames, bool force) {
  if (!IsValidPcm() || frames < 0) return false;
  return ResizeBytes(static_cast<uint64_t>(frames.Get()) * GetFrameSize(), force);
}

// Returns the number of frames left, not the number removed. The timestamp is not advanced.
SampleCounter AudioBuffer::DiscardFront(SampleCounter n) {
  const uint32_t frameSize = GetFrameSize();
  if (!IsPcm() || !memory_ || memory_->GetSize() == 0 || frameSize == 0 || n < 0) return 0;
  const int64_t frames = static_cast<int64_t>(memory_->GetSize() / frameSize);
  if (n >= frames) {
    memory_->Resize(0);
    return 0;
  }
  const int64_t left = frames - n;
  const uint32_t channels = GetChannelCount();
  if (!IsPlanar() || channels <= 1) {
    memory_->EraseFront(static_cast<uint64_t>(n.Get()) * frameSize);
    return left;
  }
  // Each plane loses its first n frames and closes up to the shorter plane length. With 10 frames
  // and n = 3, plane 1 is read from sample 13 and lands at sample 7.
  const uint64_t b = frameSize / channels;
  uint8_t* data = memory_->GetData();
  for (uint32_t k = 0; k < channels; ++k)
    std::memmove(data + k * left * b, data + (k * frames + n.Get()) * b, left * b);
  memory_->Resize(channels * left * b);
  return left;
}

// Grows the buffer if the span reaches past its end, but never shortens it. A gap before the span
// is zeroed, while new bytes inside the span are left for the caller to fill. A later resize may
// move the block and make the span stale.
ByteSpan AudioBuffer::PrepareSpan(SampleCounter offset, SampleCounter count) {
  if (!IsValidPcm() || offset < 0 || count < 0) return {};
  EnsureMemory();
  const uint64_t frameSize = GetFrameSize();
  const uint64_t start = static_cast<uint64_t>(offset.Get()) * frameSize;
  const uint64_t end = start + static_cast<uint64_t>(count.Get()) * frameSize;
  const uint64_t oldSize = memory_->GetSize();
  if (end > oldSize) {
    if (!memory_->Resize(end)) return {};
    if (start > oldSize) std::memset(memory_->GetData() + oldSize, 0, start - oldSize);
  }
  return {memory_->GetData() + start, end - start};
}

SampleCounter AudioBuffer::GetFrameCount() const {
  const uint32_t frameSize = GetFrameSize();
  if (frameSize == 0 || !memory_) return 0;
  return static_cast<int64_t>(memory_->GetSize() / frameSize);
}

// A planar buffer gives null, since the samples of one frame are not adjacent there.
uint8_t* AudioBuffer::GetFramePointer(SampleCounter index) const {
  if (!IsValidPcm() || !memory_ || IsPlanar() || index < 0) return nullptr;
  const uint64_t at = static_cast<uint64_t>(index.Get()) * GetFrameSize();
  if (at >= memory_->GetSize()) return nullptr;
  return memory_->GetData() + at;
}

SampleTime AudioBuffer::GetEndPts() const {
  if (!IsPcm() || pts_.rate == 0) return {};
  return pts_ + GetFrameCount();
}

SampleTime AudioBuffer::GetDuration() const {
  if (!format_ || format_->GetSampleFreq() == 0) return {};
  return SampleTime(GetFrameCount(), format_->GetSampleFreq());
}

}  // namespace media
