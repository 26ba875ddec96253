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

  // ---- sample operations: results are frame counts, 0 when nothing was done ----
  // The caller's side is (bits, float) with, where given, its layout. A caller type that names no
  // sample type is refused before the buffer changes.
  SampleCounter ReadFloat(float* dst, uint32_t channels, bool dstPlanar) const;
  SampleCounter ReadFloatChannels(float* const* arrays, uint32_t channels) const;
  // The channels the mask selects, packed in channel order; channels = the selected count.
  SampleCounter ReadFloatMasked(float* dst, uint32_t channels, uint32_t mask, bool dstPlanar) const;
  SampleCounter Read(void* dst, int bits, bool isFloat, uint32_t channels, bool dstPlanar) const;
  SampleCounter ReadChannels(void* const* arrays, int bits, bool isFloat, SampleCounter dstOffset,
                             SampleCounter count, SampleCounter srcOffset) const;
  // Content replaced by frames of the caller's data.
  SampleCounter WriteFloat(const float* src, SampleCounter frames, uint32_t channels, bool srcPlanar);
  SampleCounter Write(const void* src, int bits, bool isFloat, SampleCounter frames, uint32_t channels,
                      bool srcPlanar);
  SampleCounter WriteChannels(const void* const* arrays, int bits, bool isFloat, SampleCounter frames,
                              uint32_t channels);
  // Writes from the offset on, growing the buffer; a gap before the offset is zero-filled. A failed
  // growth cuts the write at the old end.
  SampleCounter WriteChannelsAt(SampleCounter dstOffset, const void* const* arrays, int bits, bool isFloat,
                                SampleCounter srcOffset, SampleCounter frames);
  // Interleaved caller frames into a one-channel or interleaved buffer.
  SampleCounter WriteAt(const void* src, int bits, bool isFloat, SampleCounter dstOffset,
                        SampleCounter frames);

  // Copy-converts type, layout and channel count; count 0 = all.
  SampleCounter ConvertFrom(const AudioBuffer& src, SampleCounter dstOffset, SampleCounter srcOffset,
                            SampleCounter count = 0);
  // Same channels and layout; content replaced.
  SampleCounter CopyFrom(const AudioBuffer& src);
  // this = this x dstGain + src x srcGain on the selected channels of a float buffer.
  SampleCounter MixFrom(const AudioBuffer& src, uint32_t mask, SampleCounter srcOffset,
                        SampleCounter dstOffset, SampleCounter count, double dstGain, double srcGain);
  SampleCounter MixFrom(const void* src, int bits, bool isFloat, uint32_t mask, SampleCounter dstOffset,
                        SampleCounter frames, double dstGain, double srcGain);
  // Average of the source channels into this one-channel float buffer.
  SampleCounter DownmixFrom(const AudioBuffer& src, SampleCounter srcOffset, SampleCounter dstOffset,
                            SampleCounter count = 0);
  SampleCounter DownmixFrom(const void* src, uint32_t srcChannels, int bits, bool isFloat,
                            SampleCounter dstOffset, SampleCounter frames);
  // Writes a packed block into the selected channels; the others keep their bytes.
  SampleCounter InsertChannels(const void* src, int bits, bool isFloat, SampleCounter frames,
                               uint32_t srcChannels, uint32_t mask, bool srcPlanar);
  SampleCounter InsertChannelsFrom(const AudioBuffer& src, uint32_t mask);
  // Content replaced by the selected source channels, packed.
  SampleCounter ExtractChannels(const void* src, int bits, bool isFloat, SampleCounter frames,
                                uint32_t srcChannels, uint32_t mask, bool srcPlanar);
  SampleCounter ExtractChannelsFrom(const AudioBuffer& src, uint32_t mask);
  // Zero bytes, also for U8.
  SampleCounter SilenceChannels(uint32_t mask);
  SampleCounter SilenceRange(SampleCounter offset, SampleCounter count);

  // Live buffers, as the usage counter "AudioBuffer" counts them (0 when counting is off).
  static int32_t GetUsageCount();

 private:
  friend class ObjectPool<AudioBuffer>;
  AudioBuffer();

  static AudioBufferHandle New();
  bool IsValidPcm() const { return format_ && format_->IsValid() && format_->IsPcm(); }
  bool EnsureMemory();
  // Sets the data size to frames x frame size for a content replacement.
  bool ReplaceSize(int64_t frames);
  // Grows a one-channel or interleaved buffer to offset + frames; returns the frames that fit.
  int64_t GrowForWrite(int64_t offset, int64_t frames, bool zeroNew);

  SampleTime pts_;
  std::shared_ptr<AudioFormat> format_;
  std::shared_ptr<AlignedMemoryBuffer> memory_;
  std::shared_ptr<cmn::IUsageCounterManager> usage_;
};

}  // namespace media
