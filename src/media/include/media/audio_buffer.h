#pragma once
// The unit in which audio travels: a format, a byte store and a presentation time, shared through
// AudioBufferHandle. Frame counts and offsets are signed; a negative one is refused.
#include <atomic>
#include <cstdint>
#include <memory>

#include "media/aligned_memory_buffer.h"
#include "media/audio_format.h"
#include "media/library_init.h"
#include "media/object_pool.h"
#include "media/sample_time.h"

namespace cmn {
class IUsageCounterManager;
}

namespace media {

class AudioBuffer;

// Shares one buffer and keeps the media library initialised; empty after a failed creation.
class AudioBufferHandle : public impl::LibraryInitTerm {
 public:
  AudioBufferHandle() = default;
  explicit AudioBufferHandle(AudioBuffer* buffer);
  AudioBufferHandle(const AudioBufferHandle&) = default;
  AudioBufferHandle(AudioBufferHandle&&) noexcept = default;
  AudioBufferHandle& operator=(const AudioBufferHandle&) = default;
  AudioBufferHandle& operator=(AudioBufferHandle&&) noexcept = default;
  ~AudioBufferHandle() { buffer_.reset(); }

  AudioBuffer* get() const { return buffer_.get(); }
  AudioBuffer* operator->() const { return buffer_.get(); }
  AudioBuffer& operator*() const { return *buffer_; }
  explicit operator bool() const { return buffer_ != nullptr; }
  const std::shared_ptr<AudioBuffer>& GetShared() const { return buffer_; }

 private:
  std::shared_ptr<AudioBuffer> buffer_;
};

struct ByteSpan {
  uint8_t* data = nullptr;
  uint64_t bytes = 0;
};

class AudioBuffer {
 public:
  virtual ~AudioBuffer();
  AudioBuffer(const AudioBuffer&) = delete;
  AudioBuffer& operator=(const AudioBuffer&) = delete;

  // Any valid format; no sample bytes.
  static AudioBufferHandle Create(const AudioFormat& format);
  static AudioBufferHandle Create(std::shared_ptr<AudioFormat> format);
  static AudioBufferHandle CreateWithFrames(const AudioFormat& format, SampleCounter frames);
  static AudioBufferHandle CreateWithFrames(std::shared_ptr<AudioFormat> format, SampleCounter frames);
  // For PCM the byte count must be whole frames.
  static AudioBufferHandle CreateWithBytes(const AudioFormat& format, uint64_t bytes);
  static AudioBufferHandle CreateWithBytes(std::shared_ptr<AudioFormat> format, uint64_t bytes);
  // Views caller memory without copying; used 0 means the whole capacity. Used above the
  // capacity, or a PCM capacity that is not whole frames, gives an empty handle.
  static AudioBufferHandle Wrap(const AudioFormat& format, void* data, uint64_t capacityBytes,
                                uint64_t usedBytes);
  static AudioBufferHandle Wrap(std::shared_ptr<AudioFormat> format, void* data, uint64_t capacityBytes,
                                uint64_t usedBytes);
  // The sample type (bits, float) must be the format's.
  static AudioBufferHandle WrapSamples(const AudioFormat& format, void* data, int bits, bool isFloat,
                                       SampleCounter capacityFrames, SampleCounter usedFrames);
  static AudioBufferHandle WrapFloat(const AudioFormat& format, float* data, SampleCounter capacityFrames,
                                     SampleCounter usedFrames);

  // An invalid format clears the pts and the data size but keeps the old format.
  bool SetFormat(std::shared_ptr<AudioFormat> format);
  bool SetFormatAndFrames(std::shared_ptr<AudioFormat> format, SampleCounter frames);
  // Planar buffers move their planes to the new plane length.
  bool ResizeBytes(uint64_t bytes, bool force = false);
  bool ResizeFrames(SampleCounter frames, bool force = false);
  // Frames left.
  SampleCounter DiscardFront(SampleCounter frames);
  // Grows the data to hold offset + count frames and gives the bytes of count frames at offset
  // (as if interleaved). A gap between the old end and the offset is zero-filled.
  ByteSpan PrepareSpan(SampleCounter offset, SampleCounter count);

  std::shared_ptr<AudioFormat> GetFormat() const { return format_; }
  std::shared_ptr<AlignedMemoryBuffer> GetMemory() const { return memory_; }
  AudioCodecType GetCodecType() const { return format_ ? format_->GetCodecType() : AudioCodecUndefined; }
  uint32_t GetChannelCount() const { return format_ ? format_->GetNumChans() : 0; }
  uint32_t GetSampleRate() const { return format_ ? format_->GetSampleFreq() : 0; }
  uint8_t* GetData() const { return memory_ ? memory_->GetData() : nullptr; }
  uint64_t GetDataSize() const { return memory_ ? memory_->GetSize() : 0; }
  uint64_t GetCapacity() const { return memory_ ? memory_->GetCapacity() : 0; }
  // Bytes per sample times channels; 0 without a PCM format.
  uint32_t GetFrameSize() const;
  SampleCounter GetFrameCount() const;
  // Interleaved valid PCM only; null past the end.
  uint8_t* GetFramePointer(SampleCounter index) const;
  bool IsPcm() const { return format_ && IsPcmAudioCodecType(format_->GetCodecType()); }
  bool IsCompressed() const { return format_ && IsCompressedAudioCodecType(format_->GetCodecType()); }
  bool IsValid() const { return pts_.rate != 0 && format_ && format_->IsValid(); }
  bool IsPlanar() const { return format_ && IsPlanarAudioCodecType(format_->GetCodecType()); }

  SampleCounter GetPts() const { return pts_.count; }
  const SampleTime& GetPtsTime() const { return pts_; }
  void SetPts(SampleCounter pts) { pts_.count = pts.Get(); }
  void AdvancePts(SampleCounter frames) { pts_.count += frames.Get(); }
  bool SetPtsFrom(const SampleTime& time) { return pts_.Assign(time); }
  bool SetPtsSeconds(double seconds) { return pts_.SetSeconds(seconds); }
  double GetPtsSeconds() const { return pts_.ToSeconds(); }
  SampleTime GetEndPts() const;
  SampleTime GetDuration() const;

  // Live buffers, as the usage counter "AudioBuffer" counts them (0 when counting is off).
  static int32_t GetUsageCount();

 private:
  friend class ObjectPool<AudioBuffer>;
  AudioBuffer();

  static AudioBufferHandle New();
  bool IsValidPcm() const { return format_ && format_->IsValid() && format_->IsPcm(); }
  bool EnsureMemory();

  SampleTime pts_;
  std::shared_ptr<AudioFormat> format_;
  std::shared_ptr<AlignedMemoryBuffer> memory_;
  std::shared_ptr<cmn::IUsageCounterManager> usage_;
};

}  // namespace media
