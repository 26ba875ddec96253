/*
 * Moves samples between an audio buffer and raw memory, per-channel arrays or other buffers,
 * converting sample type and layout on the way. Each method validates its arguments, settles the
 * size of the destination, and then picks the conversion kernel that fits the two layouts. Three
 * ways of sizing exist: ReplaceSize for writes that replace the content, GrowForWrite for
 * interleaved writes at an offset, and ResizeBytes where existing planes must be kept. Results are
 * frame counts, with 0 for a refused call.
 */
#include <algorithm>
#include <cstring>

#include "media/audio_buffer.h"
#include "media/sample_format_convert.h"
#include "media/sample_kernels.h"

namespace media {

namespace SFC = SampleFormatConvert;

namespace {

bool Supported(int bits, bool isFloat) { return SFC::SampleTypeOf(bits, isFloat) != SFC::SampleType::None; }

// The three properties by which a kernel is chosen; planar means one run of samples per channel
// instead of alternating channels.
struct Layout {
  int bits;
  bool isFloat;
  bool planar;
};

Layout LayoutOf(const AudioBuffer& b) {
  const SampleTypeInfo& info = GetSampleTypeInfo(b.GetCodecType());
  return {info.bitsPerSample, info.isFloat, info.isPlanar};
}

bool ValidPcm(const AudioBuffer& b) {
  return b.GetFormat() && b.GetFormat()->IsValid() && b.GetFormat()->IsPcm();
}

}  // namespace

// Sets the size without moving planes, unlike ResizeBytes. That suits callers which overwrite the
// content, because old planar samples would no longer line up with the new plane length.
bool AudioBuffer::ReplaceSize(int64_t frames) {
  EnsureMemory();
  return memory_->Resize(static_cast<uint64_t>(frames) * GetFrameSize());
}

// Returns how many frames may be written at the offset. If memory can't grow, that is what still
// fits in the present content: with 100 frames held, 50 frames at offset 80 give 20, and an offset
// of 100 or more gives 0. The arithmetic treats frames as contiguous, so callers must keep out
// planar buffers with several channels.
int64_t AudioBuffer::GrowForWrite(int64_t offset, int64_t frames, bool zeroNew) {
  EnsureMemory();
  const int64_t have = GetFrameCount();
  if (have >= offset + frames) return frames;
  const uint64_t oldSize = memory_->GetSize();
  const uint64_t frameSize = GetFrameSize();
  if (!memory_->Resize(static_cast<uint64_t>(offset + frames) * frameSize))
    return std::max(offset, have) - offset;
  // The mix needs zeros under its new frames; every write needs them in the gap before its offset.
  const uint64_t clearTo = zeroNew ? memory_->GetSize() : static_cast<uint64_t>(offset) * frameSize;
  // When the offset lies inside the old content and zeroNew is false, clearTo does not exceed
  // oldSize; the test then keeps the unsigned difference from wrapping.
  if (clearTo > oldSize) std::memset(memory_->GetData() + oldSize, 0, clearTo - oldSize);
  return frames;
}

SampleCounter AudioBuffer::ReadFloat(float* dst, uint32_t channels, bool dstPlanar) const {
  return Read(dst, 32, true, channels, dstPlanar);
}

// Reads the whole buffer, so dst needs room for every frame times the channel count. The channel
// count must match exactly, as no channel is dropped or added here. Equal layouts are converted
// sample by sample; otherwise the samples are also rearranged.
SampleCounter AudioBuffer::Read(void* dst, int bits, bool isFloat, uint32_t channels, bool dstPlanar) const {
  if (!IsValidPcm() || !memory_ || !dst || channels != GetChannelCount()) return 0;
  const int64_t frames = GetFrameCount();
  if (frames <= 0) return 0;
  const Layout own = LayoutOf(*this);
  bool ok;
  if (own.planar == dstPlanar)
    ok = SFC::ConvertBlock(dst, bits, isFloat, GetData(), own.bits, own.isFloat, frames, channels);
  else if (dstPlanar)
    ok = SFC::Deinterleave(dst, bits, isFloat, GetData(), frames, channels, own.bits, own.isFloat);
  else
    ok = SFC::Interleave(dst, bits, isFloat, GetData(), frames, channels, own.bits, own.isFloat);
  return ok ? frames : 0;
}

SampleCounter AudioBuffer::ReadFloatChannels(float* const* arrays, uint32_t channels) const {
  if (!IsValidPcm() || !memory_ || !arrays || channels != GetChannelCount()) return 0;
  const int64_t frames = GetFrameCount();
  if (frames <= 0) return 0;
  const Layout own = LayoutOf(*this);
  const bool ok = own.planar ? SFC::ReadPlanesToF32Channels(arrays, 0, GetData(), own.bits, own.isFloat, 0,
                                                            frames, frames, channels)
                             : SFC::ReadInterleavedToF32Channels(arrays, 0, GetData(), own.bits, own.isFloat,
                                                                 0, frames, channels);
  return ok ? frames : 0;
}

// The channels argument counts the selected channels, not those of the buffer, and must agree with
// the mask. This protects a dst that was sized for a different selection.
SampleCounter AudioBuffer::ReadFloatMasked(float* dst, uint32_t channels, uint32_t mask,
                                           bool dstPlanar) const {
  if (!IsValidPcm() || !memory_ || !dst || channels == 0 || mask == 0) return 0;
  if (channels != SFC::CountMaskedChannels(GetChannelCount(), mask)) return 0;
  const int64_t frames = GetFrameCount();
  if (frames <= 0) return 0;
  const Layout own = LayoutOf(*this);
  const uint32_t c = GetChannelCount();
  bool ok;
  if (!own.planar)
    ok = dstPlanar ? SFC::ExtractMaskedI2PToF32(dst, GetData(), frames, c, mask, own.bits, own.isFloat)
                   : SFC::ExtractMaskedI2IToF32(dst, GetData(), frames, c, mask, own.bits, own.isFloat);
  else
    ok = dstPlanar ? SFC::ExtractMaskedP2P(dst, 32, true, GetData(), frames, c, mask, own.bits, own.isFloat)
                   : SFC::ExtractMaskedP2IToF32(dst, GetData(), frames, c, mask, own.bits, own.isFloat);
  return ok ? frames : 0;
}

// Copies a range into one array per channel; both offsets count frames. A count of 0 reads nothing
// here, whereas ConvertFrom, MixFrom and DownmixFrom between buffers take 0 as "up to the end".
SampleCounter AudioBuffer::ReadChannels(void* const* arrays, int bits, bool isFloat, SampleCounter dstOffset,
                                        SampleCounter count, SampleCounter srcOffset) const {
  if (!IsValidPcm() || !arrays || !memory_ || dstOffset < 0 || count < 0 || srcOffset < 0) return 0;
  const int64_t frames = GetFrameCount();
  if (frames <= 0 || srcOffset >= frames) return 0;
  // Cuts the range at the end of the content: 50 frames from offset 90 of 100 become 10.
  const int64_t n = std::min<int64_t>(count, frames - srcOffset);
  if (n == 0) return 0;
  const Layout own = LayoutOf(*this);
  const uint32_t c = GetChannelCount();
  // The full frame count goes along with the range for planar data, because plane k starts k times
  // that many samples into the block.
  const bool ok = own.planar ? SFC::ReadPlanesToChannels(arrays, bits, isFloat, dstOffset, GetData(),
                                                         own.bits, own.isFloat, srcOffset, frames, n, c)
                             : SFC::ReadInterleavedToChannels(arrays, bits, isFloat, dstOffset, GetData(),
                                                              own.bits, own.isFloat, srcOffset, n, c);
  return ok ? n : 0;
}

SampleCounter AudioBuffer::WriteFloat(const float* src, SampleCounter frames, uint32_t channels,
                                      bool srcPlanar) {
  return Write(src, 32, true, frames, channels, srcPlanar);
}

// Replaces the content, so the buffer ends up with exactly the given number of frames. The
// argument checks come before the resize, which means a call refused by them leaves the old
// samples alone. src must not point into this buffer, since the resize may free the block it lies
// in.
SampleCounter AudioBuffer::Write(const void* src, int bits, bool isFloat, SampleCounter frames,
                                 uint32_t channels, bool srcPlanar) {
  if (!IsValidPcm() || !src || frames <= 0 || channels != GetChannelCount() || !Supported(bits, isFloat))
    return 0;
  if (!ReplaceSize(frames)) return 0;
  const Layout own = LayoutOf(*this);
  bool ok;
  if (own.planar == srcPlanar)
    ok = SFC::ConvertBlock(GetData(), own.bits, own.isFloat, src, bits, isFloat, frames, channels);
  else if (own.planar)
    ok = SFC::Deinterleave(GetData(), own.bits, own.isFloat, src, frames, channels, bits, isFloat);
  else
    ok = SFC::Interleave(GetData(), own.bits, own.isFloat, src, frames, channels, bits, isFloat);
  return ok ? frames : SampleCounter(0);
}

// Like Write, but takes one source array per channel, each holding at least the given number of
// frames.
SampleCounter AudioBuffer::WriteChannels(const void* const* arrays, int bits, bool isFloat,
                                         SampleCounter frames, uint32_t channels) {
  if (!IsValidPcm() || !arrays || frames <= 0 || channels != GetChannelCount() || !Supported(bits, isFloat))
    return 0;
  if (!ReplaceSize(frames)) return 0;
  const Layout own = LayoutOf(*this);
  const bool ok = own.planar ? SFC::WritePlanesFromChannels(GetData(), own.bits, own.isFloat, 0, frames,
                                                            arrays, bits, isFloat, 0, frames, channels)
                             : SFC::WriteInterleavedFromChannels(GetData(), own.bits, own.isFloat, 0, arrays,
                                                                 bits, isFloat, 0, frames, channels);
  return ok ? frames : SampleCounter(0);
}

// Writes into the middle or past the end and keeps the other frames. It grows through ResizeBytes
// rather than GrowForWrite, so that the planes of a planar buffer are moved to their new starts
// before anything is written.
SampleCounter AudioBuffer::WriteChannelsAt(SampleCounter dstOffset, const void* const* arrays, int bits,
                                           bool isFloat, SampleCounter srcOffset, SampleCounter frames) {
  if (!IsValidPcm() || !arrays || GetChannelCount() == 0 || GetFrameSize() == 0) return 0;
  if (dstOffset < 0 || srcOffset < 0 || frames <= 0 || !Supported(bits, isFloat)) return 0;
  EnsureMemory();
  int64_t n = frames;
  const int64_t have = GetFrameCount();
  if (have < dstOffset + n) {
    // Taken before the resize, because the interleaved gap starts at the old byte end.
    const uint64_t oldSize = memory_->GetSize();
    if (ResizeBytes(static_cast<uint64_t>(dstOffset + n) * GetFrameSize(), false)) {
      const Layout own = LayoutOf(*this);
      // Zero the gap between the old end and the offset in every channel.
      if (dstOffset > have) {
        // In a planar buffer the gap appears once in every plane, so a single memset could not
        // cover it.
        if (own.planar)
          SFC::SilenceRangeP(GetData(), own.bits, own.isFloat, have, dstOffset - have, GetFrameCount(),
                             GetChannelCount());
        else
          std::memset(GetData() + oldSize, 0, static_cast<uint64_t>(dstOffset) * GetFrameSize() - oldSize);
      }
    } else {
      // If growing fails, the write is cut to the existing frames: with 100 held, 50 frames at
      // offset 80 become 20. Nothing has moved by then, as ResizeBytes shifts growing planes only
      // after it has the memory.
      if (dstOffset >= have) return 0;
      n = have - dstOffset;
    }
  }
  const Layout own = LayoutOf(*this);
  // Read after any resize, since the plane starts follow from the current length.
  const int64_t planeLength = GetFrameCount();
  const bool ok = own.planar
                      ? SFC::WritePlanesFromChannels(GetData(), own.bits, own.isFloat, dstOffset, planeLength,
                                                     arrays, bits, isFloat, srcOffset, n, GetChannelCount())
                      : SFC::WriteInterleavedFromChannels(GetData(), own.bits, own.isFloat, dstOffset, arrays,
                                                          bits, isFloat, srcOffset, n, GetChannelCount());
  return ok ? n : 0;
}

SampleCounter AudioBuffer::WriteAt(const void* src, int bits, bool isFloat, SampleCounter dstOffset,
                                   SampleCounter frames) {
  if (!IsValidPcm() || !src || frames <= 0 || dstOffset < 0 || !Supported(bits, isFloat)) return 0;
  // The target address is computed as offset times frame size, which is meaningless for several
  // planes. A single plane has the same layout as interleaved mono and is accepted.
  if (IsPlanar() && GetChannelCount() > 1) return 0;
  const int64_t n = GrowForWrite(dstOffset, frames, false);
  if (n <= 0) return 0;
  const Layout own = LayoutOf(*this);
  SFC::ConvertBlock(GetData() + static_cast<uint64_t>(dstOffset) * GetFrameSize(), own.bits, own.isFloat, src,
                    bits, isFloat, n, GetChannelCount());
  return n;
}

// Converts a range of another buffer into this one at an offset, keeping the frames around it.
// Channel counts and layouts may differ; both are passed to the kernel, whose result is returned
// as the frame count.
SampleCounter AudioBuffer::ConvertFrom(const AudioBuffer& src, SampleCounter dstOffset,
                                       SampleCounter srcOffset, SampleCounter count) {
  if (!IsValidPcm() || !ValidPcm(src) || !src.memory_ || dstOffset < 0 || srcOffset < 0 || count < 0)
    return 0;
  const int64_t srcFrames = src.GetFrameCount();
  if (srcOffset >= srcFrames) return 0;
  int64_t e = srcFrames - srcOffset;
  // A count of 0 means everything from the offset on: with 100 source frames and offset 60, 0
  // gives 40 and 25 gives 25.
  if (count > 0) e = std::min<int64_t>(e, count);
  EnsureMemory();
  if (GetFrameCount() < dstOffset + e) {
    const int64_t have = GetFrameCount();
    // Unlike WriteChannelsAt, a failed growth ends the call instead of shortening it.
    if (!ResizeBytes(static_cast<uint64_t>(dstOffset + e) * GetFrameSize(), false)) return 0;
    if (dstOffset > have) {
      const Layout own = LayoutOf(*this);
      if (own.planar)
        SFC::SilenceRangeP(GetData(), own.bits, own.isFloat, have, dstOffset - have, GetFrameCount(),
                           GetChannelCount());
      else
        SFC::SilenceRangeI(GetData(), own.bits, own.isFloat, have, dstOffset - have, GetFrameCount(),
                           GetChannelCount());
    }
  }
  const Layout own = LayoutOf(*this), other = LayoutOf(src);
  return static_cast<int64_t>(SFC::ConvertAudioSamples(
      GetData(), own.bits, own.isFloat, dstOffset, GetFrameCount(), GetChannelCount(), own.planar ? 0 : 1,
      src.GetData(), other.bits, other.isFloat, srcOffset, srcFrames, src.GetChannelCount(),
      other.planar ? 0 : 1, e));
}

// Takes over the samples but neither the format nor the timestamp. The sample type may differ, yet
// channel count and layout must match, because the block is converted in one straight pass. An
// empty source empties this buffer and returns 0, the same value as a refusal.
SampleCounter AudioBuffer::CopyFrom(const AudioBuffer& src) {
  if (!IsValidPcm() || !ValidPcm(src) || !src.memory_) return 0;
  if (GetChannelCount() != src.GetChannelCount() || IsPlanar() != src.IsPlanar()) return 0;
  const int64_t frames = src.GetFrameCount();
  if (!ReplaceSize(frames)) return 0;
  const Layout own = LayoutOf(*this), other = LayoutOf(src);
  SFC::ConvertBlock(GetData(), own.bits, own.isFloat, src.GetData(), other.bits, other.isFloat, frames,
                    GetChannelCount());
  return frames;
}

SampleCounter AudioBuffer::MixFrom(const AudioBuffer& src, uint32_t mask, SampleCounter srcOffset,
                                   SampleCounter dstOffset, SampleCounter count, double dstGain,
                                   double srcGain) {
  if (!IsValidPcm() || !ValidPcm(src) || !src.memory_ || srcOffset < 0 || count < 0) return 0;
  if (GetChannelCount() < src.GetChannelCount()) return 0;
  // The source frames are read as packed interleaved samples of the selected channels, so the
  // mask must select exactly the source's channels and a planar source must be mono.
  if (SFC::CountMaskedChannels(GetChannelCount(), mask) != src.GetChannelCount()) return 0;
  if (src.IsPlanar() && src.GetChannelCount() > 1) return 0;
  const int64_t srcFrames = src.GetFrameCount();
  if (srcOffset >= srcFrames) return 0;
  // The range is settled here in source frames; the other overload checks the destination offset
  // and the sample types.
  int64_t n = srcFrames - srcOffset;
  if (count > 0) n = std::min<int64_t>(n, count);
  const Layout other = LayoutOf(src);
  // The source bytes from the offset, read as packed interleaved frames of its channels.
  return MixFrom(src.GetData() + static_cast<uint64_t>(srcOffset) * src.GetFrameSize(), other.bits,
                 other.isFloat, mask, dstOffset, n, dstGain, srcGain);
}

// Mixes packed interleaved frames into the samples already present, at an offset. The destination
// must hold float samples. src must not point into this buffer, because growing may free the old
// block before the mix reads it.
SampleCounter AudioBuffer::MixFrom(const void* src, int bits, bool isFloat, uint32_t mask,
                                   SampleCounter dstOffset, SampleCounter frames, double dstGain,
                                   double srcGain) {
  if (!IsValidPcm() || !src || frames <= 0 || dstOffset < 0) return 0;
  if (IsPlanar() && GetChannelCount() > 1) return 0;
  const Layout own = LayoutOf(*this);
  if (!own.isFloat || !Supported(own.bits, own.isFloat) || !Supported(bits, isFloat)) return 0;
  // Asks for zeroed new frames, so the part beyond the old end is mixed onto silence and not onto
  // stale bytes. If memory can't grow, only the frames over existing content are mixed.
  const int64_t n = GrowForWrite(dstOffset, frames, true);
  if (n <= 0) return 0;
  SFC::MixMasked(GetData() + static_cast<uint64_t>(dstOffset) * GetFrameSize(), own.bits, own.isFloat, src,
                 bits, isFloat, n, GetChannelCount(), mask, dstGain, srcGain);
  return n;
}

// Selects a range of the source buffer and hands it on as raw interleaved frames; this buffer must
// be mono.
SampleCounter AudioBuffer::DownmixFrom(const AudioBuffer& src, SampleCounter srcOffset,
                                       SampleCounter dstOffset, SampleCounter count) {
  if (!IsValidPcm() || GetChannelCount() != 1 || !ValidPcm(src) || !src.memory_ || srcOffset < 0 || count < 0)
    return 0;
  const int64_t srcFrames = src.GetFrameCount();
  if (srcOffset >= srcFrames) return 0;
  int64_t n = srcFrames - srcOffset;
  if (count > 0) n = std::min<int64_t>(n, count);
  const Layout other = LayoutOf(src);
  if (other.planar && src.GetChannelCount() > 1) return 0;  // the down-mix reads interleaved frames
  return DownmixFrom(src.GetData() + static_cast<uint64_t>(srcOffset) * src.GetFrameSize(),
                     src.GetChannelCount(), other.bits, other.isFloat, dstOffset, n);
}

SampleCounter AudioBuffer::DownmixFrom(const void* src, uint32_t srcChannels, int bits, bool isFloat,
                                       SampleCounter dstOffset, SampleCounter frames) {
  // With one channel, planar and interleaved are the same, so no layout check is needed for the
  // destination.
  if (!IsValidPcm() || !src || frames <= 0 || dstOffset < 0 || GetChannelCount() != 1) return 0;
  const Layout own = LayoutOf(*this);
  if (!own.isFloat || !Supported(bits, isFloat)) return 0;
  // New frames need no zeroing, as each of them receives a down-mixed sample; only a gap before
  // the offset is cleared.
  const int64_t n = GrowForWrite(dstOffset, frames, false);
  if (n <= 0) return 0;
  SFC::DownmixToMono(GetData() + static_cast<uint64_t>(dstOffset) * GetFrameSize(), own.bits, own.isFloat,
                     src, bits, isFloat, n, srcChannels);
  return n;
}

// Puts source channels into the channels of this buffer that the mask selects, so the source must
// have as many channels as are selected. The buffer takes on the source's frame count. With an
// unchanged count the resize itself touches no samples.
SampleCounter AudioBuffer::InsertChannels(const void* src, int bits, bool isFloat, SampleCounter frames,
                                          uint32_t srcChannels, uint32_t mask, bool srcPlanar) {
  if (!IsValidPcm() || !src || frames <= 0 || srcChannels == 0 || mask == 0 || !Supported(bits, isFloat))
    return 0;
  if (srcChannels != SFC::CountMaskedChannels(GetChannelCount(), mask)) return 0;
  if (!ReplaceSize(frames)) return 0;
  const Layout own = LayoutOf(*this);
  const uint32_t c = GetChannelCount();
  // The kernel is chosen by source layout first and destination layout second: I2P reads
  // interleaved samples and writes planes.
  if (!srcPlanar && !own.planar)
    SFC::InsertMaskedI2I(GetData(), own.bits, own.isFloat, src, frames, c, mask, bits, isFloat);
  else if (!srcPlanar)
    SFC::InsertMaskedI2P(GetData(), own.bits, own.isFloat, src, frames, c, mask, bits, isFloat);
  else if (!own.planar)
    SFC::InsertMaskedP2I(GetData(), own.bits, own.isFloat, src, frames, c, mask, bits, isFloat);
  else
    SFC::InsertMaskedP2P(GetData(), own.bits, own.isFloat, src, frames, c, mask, bits, isFloat);
  return frames;
}

SampleCounter AudioBuffer::InsertChannelsFrom(const AudioBuffer& src, uint32_t mask) {
  if (!ValidPcm(src) || !src.memory_) return 0;
  const Layout other = LayoutOf(src);
  // A source without frames is turned down by InsertChannels before any resize, so this buffer
  // keeps its content.
  return InsertChannels(src.GetData(), other.bits, other.isFloat, src.GetFrameCount(), src.GetChannelCount(),
                        mask, other.planar);
}

// The counterpart of InsertChannels: here the mask selects among the source's channels, and this
// buffer must have exactly as many channels as are selected. A mask that picks 2 of 6 source
// channels therefore needs a stereo buffer.
SampleCounter AudioBuffer::ExtractChannels(const void* src, int bits, bool isFloat, SampleCounter frames,
                                           uint32_t srcChannels, uint32_t mask, bool srcPlanar) {
  if (!IsValidPcm() || !src || frames <= 0 || srcChannels == 0 || mask == 0 || !Supported(bits, isFloat))
    return 0;
  if (GetChannelCount() != SFC::CountMaskedChannels(srcChannels, mask)) return 0;
  if (!ReplaceSize(frames)) return 0;
  const Layout own = LayoutOf(*this);
  if (!srcPlanar && !own.planar)
    SFC::ExtractMaskedI2I(GetData(), own.bits, own.isFloat, src, frames, srcChannels, mask, bits, isFloat);
  else if (!srcPlanar)
    SFC::ExtractMaskedI2P(GetData(), own.bits, own.isFloat, src, frames, srcChannels, mask, bits, isFloat);
  else if (!own.planar)
    SFC::ExtractMaskedP2I(GetData(), own.bits, own.isFloat, src, frames, srcChannels, mask, bits, isFloat);
  else
    SFC::ExtractMaskedP2P(GetData(), own.bits, own.isFloat, src, frames, srcChannels, mask, bits, isFloat);
  return frames;
}

SampleCounter AudioBuffer::ExtractChannelsFrom(const AudioBuffer& src, uint32_t mask) {
  if (!ValidPcm(src) || !src.memory_) return 0;
  const Layout other = LayoutOf(src);
  return ExtractChannels(src.GetData(), other.bits, other.isFloat, src.GetFrameCount(), src.GetChannelCount(),
                         mask, other.planar);
}

// Bit k of the mask stands for channel k. Returns the number of frames held, not the number of
// channels silenced.
SampleCounter AudioBuffer::SilenceChannels(uint32_t mask) {
  const uint32_t c = GetChannelCount();
  if (!IsPcm() || c == 0 || GetFrameSize() == 0 || !memory_ || memory_->GetSize() == 0) return 0;
  const int64_t frames = GetFrameCount();
  const Layout own = LayoutOf(*this);
  // Two channels give the mask 3. Shifting a 32-bit value by 32 is undefined, hence the separate
  // case for 32 channels and more.
  const uint32_t all = c >= 32 ? 0xFFFFFFFFu : (uint32_t{1} << c) - 1;
  // Mask bits above the channel count are ignored in this test. Beyond 32 channels the mask can't
  // name them all, so the shortcut of clearing the whole block is not open to them.
  if (c <= 32 && (mask & all) == all)
    std::memset(GetData(), 0, memory_->GetSize());
  else if (own.planar)
    SFC::SilenceMaskedP(GetData(), own.bits, own.isFloat, frames, c, mask);
  else
    SFC::SilenceMaskedI(GetData(), own.bits, own.isFloat, frames, c, mask);
  return frames;
}

// Silences frames in every channel without changing the size. The range is cut at the end: 20
// frames from offset 90 of 100 silence 10, and that number is returned.
SampleCounter AudioBuffer::SilenceRange(SampleCounter offset, SampleCounter count) {
  const uint32_t c = GetChannelCount();
  if (!IsPcm() || c == 0 || GetFrameSize() == 0 || !memory_ || memory_->GetSize() == 0) return 0;
  const int64_t frames = GetFrameCount();
  if (offset < 0 || count < 0 || offset >= frames) return 0;
  const int64_t n = std::min<int64_t>(count, frames - offset);
  const Layout own = LayoutOf(*this);
  // A range covering all frames clears the full capacity, including the bytes past the current
  // size.
  if (offset == 0 && n == frames)
    std::memset(GetData(), 0, memory_->GetCapacity());
  else if (own.planar)
    SFC::SilenceRangeP(GetData(), own.bits, own.isFloat, offset, n, frames, c);
  else
    SFC::SilenceRangeI(GetData(), own.bits, own.isFloat, offset, n, frames, c);
  return n;
}

}  // namespace media
