/*
 * Converts blocks of audio samples between types and between planar and interleaved layouts, and
 * selects channels by mask, mixes, downmixes and silences. Public functions turn a bit width and
 * float flag into a SampleType, and WithSampleTypes then runs a lambda with both types fixed at
 * compile time. Layout work goes through View, which yields a channel's address and stride, and
 * CopyChannel hands these to Strided, which picks the row converter or a strided loop. Where a
 * bool is returned, a refused type gives false and an empty request with accepted types gives
 * true. No state is kept between calls.
 */
#include "media/sample_kernels.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "media/sample_format_convert.h"

namespace SampleFormatConvert {

namespace {

// A block seen as channels: planar planes of `frames` samples, or interleaved frames.
struct View {
  // Borrowed pointer to the first byte of the block; the caller's buffer must outlive the view.
  const uint8_t* base;
  // At reads this for planar blocks alone, so callers with an interleaved block may pass 0 or a
  // shorter run length. For a planar block it must be the full plane length, even when fewer
  // frames are copied, or channels after the first are addressed wrongly.
  uint64_t frames;  // plane length of a planar block
  uint32_t channels;
  bool planar;
  int bytes;

  // Byte address of channel k at frame f, with no range check. With 16-bit samples, 2 channels and
  // planes of 100 frames, channel 1 at frame 90 is at (1 * 100 + 90) * 2 = 380 when planar and (90
  // * 2 + 1) * 2 = 362 when interleaved.
  const uint8_t* At(uint64_t k, uint64_t f) const {
    return planar ? base + (k * frames + f) * bytes : base + (f * channels + k) * bytes;
  }
  // Drops the const that MakeView put on the pointer, so call it just on views built over a
  // writable block.
  uint8_t* AtMut(uint64_t k, uint64_t f) const { return const_cast<uint8_t*>(At(k, f)); }
  // Distance between consecutive frames of one channel, counted in samples; loops multiply by the
  // sample size themselves.
  uint64_t Stride() const { return planar ? 1 : channels; }
};

// Takes a const pointer so that one view type serves both sources and destinations. The sample
// size comes from the type, so the type must be a valid one by the time a view is built.
View MakeView(const void* p, uint64_t frames, uint32_t channels, bool planar, SampleType type) {
  return {static_cast<const uint8_t*>(p), frames, channels, planar, BytesOf(type)};
}

// Calls f with the stride as a compile-time constant when it is 1, 2 or 4 (the layouts of mono,
// stereo and quad blocks, where a constant stride lets the loop be vectorised), else as a value.
template <class F>
void WithStride(uint64_t stride, F&& f) {
  switch (stride) {
    // The stride travels in the argument's type, and integral_constant converts to its value in
    // arithmetic, so the same generic loop body accepts either this or the plain uint64_t of the
    // default case.
    case 1:
      return f(std::integral_constant<uint64_t, 1>{});
    case 2:
      return f(std::integral_constant<uint64_t, 2>{});
    case 4:
      return f(std::integral_constant<uint64_t, 4>{});
    default:
      return f(stride);
  }
}

// Converts one sample per step, scaling both strides from samples to bytes. The __restrict
// qualifiers promise that source and destination do not overlap, so this path must not be used for
// in-place conversion.
template <class D, class S, class DS, class SS>
void StridedRun(uint8_t* __restrict d, DS ds, const uint8_t* __restrict s, SS ss, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i)
    D::Store(d + i * ds * D::kBytes, Convert<D, S>(S::Load(s + i * ss * S::kBytes)));
}

// n samples with the given sample strides; contiguous runs go through the row converter.
template <class D, class S>
void Strided(uint8_t* d, uint64_t ds, const uint8_t* s, uint64_t ss, uint64_t n) {
  // Both strides are 1 for planar to planar or when the interleaved side has a single channel.
  if (ds == 1 && ss == 1) {
    ConvertRow<D, S>(d, s, n);
    return;
  }
  // Nesting the two dispatches gives a separate loop for each pairing of constant and runtime
  // strides. Stereo interleaved to planar, for instance, runs with ds = 1 and ss = 2 both known to
  // the compiler.
  WithStride(ds, [&](auto dk) { WithStride(ss, [&](auto sk) { StridedRun<D, S>(d, dk, s, sk, n); }); });
}

// Clears n samples that lie stride samples apart and leaves the ones between them alone. It writes
// zero bytes whatever the type, so an unsigned 8-bit sample becomes 0 and not its midpoint 128.
void ZeroStrided(uint8_t* d, int bytes, uint64_t stride, uint64_t n) {
  if (stride == 1) {
    std::memset(d, 0, n * bytes);
    return;
  }
  for (uint64_t i = 0; i < n; ++i) std::memset(d + i * stride * bytes, 0, bytes);
}

// Channel k of dst from channel k of src over n frames from the given frame offsets.
template <class D, class S>
void CopyChannel(const View& dst, uint64_t dk, uint64_t df, const View& src, uint64_t sk, uint64_t sf,
                 uint64_t n) {
  // The offset moves the start address, while the stride depends on the layout and channel count
  // alone, so the two blocks may differ in layout, plane length and frame offset.
  Strided<D, S>(dst.AtMut(dk, df), dst.Stride(), src.At(sk, sf), src.Stride(), n);
}

template <class F>
bool Pair(int dstBits, bool dstFloat, int srcBits, bool srcFloat, F&& f) {
  return WithSampleTypes(SampleTypeOf(dstBits, dstFloat), SampleTypeOf(srcBits, srcFloat), f);
}

// Clears mask bits at or above the channel count. Shifting a 32-bit one by 32 is undefined, so 32
// or more channels return early with the mask unchanged. With 3 channels, 0b11101 & 0b111 leaves
// 0b101.
uint32_t EffectiveMask(uint32_t channels, uint32_t mask) {
  if (channels >= 32) return mask;
  return mask & ((uint32_t{1} << channels) - 1);
}

// Tells whether one flat clear can cover the block. A 32-bit mask cannot name channels from 32 up,
// so more than 32 channels never count as fully selected, even with all bits set. Bits above the
// channel count are ignored.
bool AllSelected(uint32_t channels, uint32_t mask) {
  if (channels == 0 || channels > 32) return false;
  const uint32_t all = channels == 32 ? 0xFFFFFFFFu : (uint32_t{1} << channels) - 1;
  return (mask & all) == all;
}

// Layout change of a whole block (planes of `frames` samples).
bool Relayout(void* dst, SampleType dt, bool dstPlanar, const void* src, SampleType st, bool srcPlanar,
              uint64_t frames, uint32_t channels) {
  // The type lookup wraps the empty check, so an unknown type is reported as false even when there
  // are no frames.
  return WithSampleTypes(dt, st, [&](auto d, auto s) {
    using D = decltype(d);
    using S = decltype(s);
    if (frames == 0 || channels == 0) return;
    const View dv = MakeView(dst, frames, channels, dstPlanar, dt);
    const View sv = MakeView(src, frames, channels, srcPlanar, st);
    // With one channel the two layouts are the same sequence of samples, so the block converts as
    // one run; equal layouts also keep the sample order.
    if (channels == 1 || dstPlanar == srcPlanar) {
      ConvertRow<D, S>(dst, src, frames * channels);
      return;
    }
    // One pass per channel: the planar side has stride 1 and the interleaved side has stride
    // channels.
    for (uint32_t k = 0; k < channels; ++k) CopyChannel<D, S>(dv, k, 0, sv, k, 0, frames);
  });
}

// Masked transfer between a full block (channels, mask) and a packed block of the selected channels.
bool MaskedTransfer(bool insert, void* dst, int dstBits, bool dstFloat, bool dstPlanar, const void* src,
                    int srcBits, bool srcFloat, bool srcPlanar, uint64_t frames, uint32_t channels,
                    uint32_t mask) {
  const SampleType dt = SampleTypeOf(dstBits, dstFloat), st = SampleTypeOf(srcBits, srcFloat);
  return WithSampleTypes(dt, st, [&](auto d, auto s) {
    using D = decltype(d);
    using S = decltype(s);
    // The count is 0 for more than 32 channels as well as for an empty selection, so such calls
    // write nothing and still return true when the types are valid.
    const uint32_t count = CountMaskedChannels(channels, mask);
    if (frames == 0 || count == 0) return;
    const uint32_t selected = EffectiveMask(channels, mask);
    // The full block is the destination on insertion and the source on extraction. The packed
    // block takes the other role and has count channels, so its interleaved stride is count and
    // not channels.
    const View full = insert ? MakeView(dst, frames, channels, dstPlanar, dt)
                             : MakeView(src, frames, channels, srcPlanar, st);
    const View packed =
        insert ? MakeView(src, frames, count, srcPlanar, st) : MakeView(dst, frames, count, dstPlanar, dt);
    if (dstPlanar == srcPlanar && count == channels) {  // everything, same layout: one block
      ConvertRow<D, S>(dst, src, frames * channels);
      return;
    }
    // j numbers the packed channels and moves on just for selected ones. Mask 0b10110 pairs full
    // channels 1, 2 and 4 with packed channels 0, 1 and 2, so packed order follows ascending
    // channel number.
    uint32_t j = 0;
    for (uint32_t k = 0; k < 32 && k < channels; ++k) {
      if (!(selected & (uint32_t{1} << k))) continue;
      // Unselected channels are skipped before this point, so insertion leaves their samples in
      // the destination as they were.
      if (insert)
        CopyChannel<D, S>(full, k, 0, packed, j, 0, frames);
      else
        CopyChannel<D, S>(packed, j, 0, full, k, 0, frames);
      ++j;
    }
  });
}

// The value of a sample on the +-1 scale, in double.
template <class S>
double Unit(typename S::Value v) {
  // Float samples pass through unscaled. Integers are divided by 2^(bits - 1), so 16-bit 16384
  // gives 16384 / 32768 = 0.5 and -32768 gives -1. Load already centres unsigned 8-bit values, so
  // a stored 128 gives 0.
  if constexpr (S::kFloat)
    return static_cast<double>(v);
  else
    return static_cast<double>(v) / static_cast<double>(uint64_t{1} << (S::kBits - 1));
}

// Updates the destination in place, reading each sample before overwriting it, so the destination
// must hold valid samples beforehand, even with a destination gain of 0. Source and destination
// must not overlap.
template <class D, class S, class DS, class SS>
void MixRun(uint8_t* __restrict d, DS ds, const uint8_t* __restrict s, SS ss, uint64_t n, double dstGain,
            double srcGain) {
  for (uint64_t i = 0; i < n; ++i) {
    uint8_t* dp = d + i * ds * D::kBytes;
    typename S::Value sv = S::Load(s + i * ss * S::kBytes);
    double v;
    if constexpr (std::is_same_v<S, F64> && std::is_same_v<D, F32>)
      v = static_cast<float>(sv);  // rounded to single precision first
    else
      v = Unit<S>(sv);
    // Both products and their sum are formed in double and narrowed once at the store. No clamp is
    // applied: 0.75 mixed with 0.5 at unit gains stores 1.25.
    D::Store(dp, static_cast<typename D::Value>(v * srcGain + static_cast<double>(D::Load(dp)) * dstGain));
  }
}

// Strides are in samples, as in Strided, but contiguous runs take the same loop because the gain
// has to be applied to each sample.
template <class D, class S>
void MixRow(uint8_t* d, uint64_t ds, const uint8_t* s, uint64_t ss, uint64_t n, double dstGain,
            double srcGain) {
  WithStride(ds, [&](auto dk) {
    WithStride(ss, [&](auto sk) { MixRun<D, S>(d, dk, s, sk, n, dstGain, srcGain); });
  });
}

// Averages the channels of each interleaved frame. Raw sample values are summed in the
// destination's precision and scaled once at the end, so the source must be interleaved and the
// destination is a contiguous mono run.
template <class D, class S, class C>
void DownmixRun(uint8_t* __restrict dst, const uint8_t* __restrict src, uint64_t frames, C channels) {
  using P = typename D::Value;  // destination precision
  P scale = 1;
  if constexpr (!S::kFloat) scale = static_cast<P>(1.0 / static_cast<double>(uint64_t{1} << (S::kBits - 1)));
  // Joins the integer-to-unit scale and the division by the channel count in one multiplier. For
  // 16-bit stereo it is 1 / 32768 / 2, so a frame of 100 and 100 sums to 200 and gives 100 /
  // 32768.
  const P factor = scale / static_cast<P>(channels);
  for (uint64_t f = 0; f < frames; ++f) {
    const uint8_t* frame = src + f * channels * S::kBytes;
    P sum = 0;
    for (uint32_t c = 0; c < channels; ++c) {
      const typename S::Value v = S::Load(frame + c * S::kBytes);
      // A double source with a float destination is rounded sample by sample before summing, so
      // the rounding happens per channel and not on the total.
      if constexpr (std::is_same_v<S, F64> && std::is_same_v<D, F32>)
        sum += static_cast<float>(v);
      else
        sum += static_cast<P>(v);
    }
    D::Store(dst + f * D::kBytes, sum * factor);
  }
}

template <class D, class S>
void Downmix(uint8_t* dst, const uint8_t* src, uint64_t frames, uint32_t channels) {
  // A single channel needs no averaging, so the row converter does the whole job and the samples
  // skip the sum and factor.
  if (channels == 1) {
    ConvertRow<D, S>(dst, src, frames);
    return;
  }
  WithStride(channels, [&](auto c) { DownmixRun<D, S>(dst, src, frames, c); });
}

bool Silence(void* data, int bits, bool isFloat, bool planar, uint64_t frames, uint32_t channels,
             uint32_t mask) {
  const SampleType type = SampleTypeOf(bits, isFloat);
  // Checked before the empty cases, so an unknown type is refused even when there is nothing to
  // clear.
  if (type == SampleType::None) return false;
  if (frames == 0 || channels == 0 || mask == 0) return true;
  const int bytes = BytesOf(type);
  uint8_t* base = static_cast<uint8_t*>(data);
  // With the full set selected the block is one contiguous range in either layout, so the layout
  // does not matter here.
  if (AllSelected(channels, mask)) {
    std::memset(base, 0, frames * channels * bytes);
    return true;
  }
  const View v = MakeView(data, frames, channels, planar, type);
  // The bound of 32 keeps the shift defined and matches the width of the mask; in a wider block,
  // channels from 32 up are left alone.
  for (uint32_t k = 0; k < 32 && k < channels; ++k)
    if (mask & (uint32_t{1} << k)) ZeroStrided(v.AtMut(k, 0), bytes, v.Stride(), frames);
  return true;
}

// Clears frames offset to offset + count in each channel, cut off at the end of the block. No type
// is looked up: the width alone sets the byte count, so bits must be a multiple of 8 that matches
// the stored samples.
void SilenceRange(void* data, int bits, bool planar, uint64_t offset, uint64_t count, uint64_t frames,
                  uint32_t channels) {
  if (offset >= frames || channels == 0) return;
  // The early return guarantees offset < frames, so the subtraction cannot wrap, and comparing
  // count with the remainder avoids adding offset + count. Offset 3 and count 9 in 4 frames give n
  // = 1.
  const uint64_t n = std::min(count, frames - offset);
  const uint64_t bytes = static_cast<uint64_t>(bits / 8);
  uint8_t* base = static_cast<uint8_t*>(data);
  // An interleaved range is always contiguous, since whole frames are cleared. A planar range is
  // contiguous just when it spans the full planes; otherwise each plane is cleared separately
  // below.
  if (!planar || (offset == 0 && n == frames)) {
    std::memset(base + (planar ? 0 : offset * channels * bytes), 0, n * channels * bytes);
    return;
  }
  for (uint32_t k = 0; k < channels; ++k) std::memset(base + (k * frames + offset) * bytes, 0, n * bytes);
}

// Copies between one block and a list of separate channel buffers, with write choosing the
// direction. Offsets are in frames and are not clamped, so the caller must ensure that offset +
// frames fits both the block and each buffer.
template <class Arrays>
bool ChannelsTransfer(bool write, uint8_t* block, SampleType blockType, bool planar, uint64_t blockOffset,
                      uint64_t planeLength, Arrays arrays, SampleType arrayType, uint64_t arrayOffset,
                      uint64_t frames, uint32_t channels) {
  // The destination type comes first, so the two types swap places with the direction.
  return WithSampleTypes(write ? blockType : arrayType, write ? arrayType : blockType, [&](auto d, auto s) {
    using D = decltype(d);
    using S = decltype(s);
    // Null block or null list counts as an empty request: the types were already accepted, so the
    // result is still true.
    if (!block || !arrays || channels == 0 || frames == 0) return;
    const View v = MakeView(block, planar ? planeLength : 0, channels, planar, blockType);
    const int arrayBytes = BytesOf(arrayType);
    for (uint32_t c = 0; c < channels; ++c) {
      // A null entry skips that channel: on a write its samples in the block stay unchanged, and
      // the later channels keep their own positions.
      if (!arrays[c]) continue;
      // One pointer expression has to serve both const void* and void* lists, hence the casts. The
      // buffer is written to just in the read direction, where the list holds non-const pointers.
      uint8_t* array = static_cast<uint8_t*>(const_cast<void*>(static_cast<const void*>(arrays[c]))) +
                       arrayOffset * arrayBytes;
      if (write)
        Strided<D, S>(v.AtMut(c, blockOffset), v.Stride(), array, 1, frames);
      else
        Strided<D, S>(array, 1, v.At(c, blockOffset), v.Stride(), frames);
    }
  });
}

}  // namespace

// ---- interleaving ----

bool Deinterleave(void* dst, int dstBits, bool dstFloat, const void* src, uint64_t frames, uint32_t channels,
                  int srcBits, bool srcFloat) {
  return Relayout(dst, SampleTypeOf(dstBits, dstFloat), true, src, SampleTypeOf(srcBits, srcFloat), false,
                  frames, channels);
}
bool Interleave(void* dst, int dstBits, bool dstFloat, const void* src, uint64_t frames, uint32_t channels,
                int srcBits, bool srcFloat) {
  return Relayout(dst, SampleTypeOf(dstBits, dstFloat), false, src, SampleTypeOf(srcBits, srcFloat), true,
                  frames, channels);
}
bool DeinterleaveToF32(float* dst, const void* src, uint64_t frames, uint32_t channels, int srcBits,
                       bool srcFloat) {
  return Deinterleave(dst, 32, true, src, frames, channels, srcBits, srcFloat);
}
bool DeinterleaveFromF32(void* dst, int dstBits, bool dstFloat, const float* src, uint64_t frames,
                         uint32_t channels) {
  return Deinterleave(dst, dstBits, dstFloat, src, frames, channels, 32, true);
}
bool InterleaveToF32(float* dst, const void* src, uint64_t frames, uint32_t channels, int srcBits,
                     bool srcFloat) {
  return Interleave(dst, 32, true, src, frames, channels, srcBits, srcFloat);
}
bool InterleaveFromF32(void* dst, int dstBits, bool dstFloat, const float* src, uint64_t frames,
                       uint32_t channels) {
  return Interleave(dst, dstBits, dstFloat, src, frames, channels, 32, true);
}

// Writes interleaved frames into the planes of a larger planar block, starting at frame offset,
// and returns the frames written per channel. It returns 0 for an unknown type because the lambda
// that sets n never runs.
uint64_t DeinterleaveInto(void* dst, int dstBits, bool dstFloat, uint64_t offset, uint64_t planeLength,
                          const void* src, int srcBits, bool srcFloat, uint64_t frames, uint32_t channels) {
  uint64_t n = 0;
  const SampleType dt = SampleTypeOf(dstBits, dstFloat), st = SampleTypeOf(srcBits, srcFloat);
  WithSampleTypes(dt, st, [&](auto d, auto s) {
    // Testing offset against planeLength first keeps the subtraction on the next line from
    // wrapping.
    if (channels == 0 || frames == 0 || planeLength == 0 || offset >= planeLength) return;
    // Extra source frames are dropped, not wrapped round: offset 90 in planes of 100 with 20
    // frames offered gives min(20, 10) = 10.
    n = std::min(frames, planeLength - offset);
    const View dv = MakeView(dst, planeLength, channels, true, dt);
    const View sv = MakeView(src, n, channels, false, st);
    for (uint32_t k = 0; k < channels; ++k) CopyChannel<decltype(d), decltype(s)>(dv, k, offset, sv, k, 0, n);
  });
  return n;
}

// The reverse of DeinterleaveInto: reads from frame offset of each source plane and writes from
// the start of dst, which needs room for the returned number of frames. Offset 88 in planes of 100
// with 5 wanted gives min(5, 12) = 5.
uint64_t InterleaveInto(void* dst, int dstBits, bool dstFloat, uint64_t framesWanted, const void* src,
                        int srcBits, bool srcFloat, uint64_t offset, uint64_t planeLength,
                        uint32_t channels) {
  uint64_t n = 0;
  const SampleType dt = SampleTypeOf(dstBits, dstFloat), st = SampleTypeOf(srcBits, srcFloat);
  WithSampleTypes(dt, st, [&](auto d, auto s) {
    if (channels == 0 || framesWanted == 0 || planeLength == 0 || offset >= planeLength) return;
    n = std::min(framesWanted, planeLength - offset);
    const View dv = MakeView(dst, n, channels, false, dt);
    const View sv = MakeView(src, planeLength, channels, true, st);
    for (uint32_t k = 0; k < channels; ++k) CopyChannel<decltype(d), decltype(s)>(dv, k, 0, sv, k, offset, n);
  });
  return n;
}

// ---- general converter ----

uint64_t ConvertAudioSamples(void* dst, int dstBits, bool dstFloat, uint64_t dstOffset, uint64_t dstFrames,
                             uint32_t dstChannels, int dstLayout, const void* src, int srcBits, bool srcFloat,
                             uint64_t srcOffset, uint64_t srcFrames, uint32_t srcChannels, int srcLayout,
                             uint64_t count) {
  if ((dstLayout != 0 && dstLayout != 1) || (srcLayout != 0 && srcLayout != 1)) return 0;
  if (dstOffset >= dstFrames || srcOffset >= srcFrames || dstChannels == 0 || srcChannels == 0 || count == 0)
    return 0;
  const SampleType dt = SampleTypeOf(dstBits, dstFloat), st = SampleTypeOf(srcBits, srcFloat);
  // The offsets were checked above, so neither difference wraps. Count 100, destination offset 2
  // of 7 and source offset 3 of 9 give min(100, 5, 6) = 5.
  const uint64_t n = std::min({count, dstFrames - dstOffset, srcFrames - srcOffset});
  const bool done = WithSampleTypes(dt, st, [&](auto d, auto s) {
    using D = decltype(d);
    using S = decltype(s);
    const View dv = MakeView(dst, dstFrames, dstChannels, dstLayout == 0, dt);
    const View sv = MakeView(src, srcFrames, srcChannels, srcLayout == 0, st);
    // Equal channel counts make the frames line up sample for sample, so offsets are allowed here:
    // n whole frames are one contiguous run on each side.
    const bool wholeInterleaved = dstLayout == 1 && srcLayout == 1 && dstChannels == srcChannels;
    // Planes join into one run just when each is exactly n frames long on both sides. Fewer
    // destination channels are fine, because the wanted planes are the first ones in the source.
    const bool wholePlanar = dstLayout == 0 && srcLayout == 0 && dstChannels <= srcChannels &&
                             dstOffset == 0 && srcOffset == 0 && dstFrames == n && srcFrames == n;
    if (wholeInterleaved || wholePlanar) {
      ConvertRow<D, S>(dv.AtMut(0, dstOffset), sv.At(0, srcOffset), n * dstChannels);
      return;
    }
    // Channels pair up by index, so 3 destination and 2 source channels copy 0 and 1 and zero
    // channel 2, within the n frames of the run alone.
    const uint32_t common = std::min(dstChannels, srcChannels);
    for (uint32_t k = 0; k < common; ++k) CopyChannel<D, S>(dv, k, dstOffset, sv, k, srcOffset, n);
    for (uint32_t k = common; k < dstChannels; ++k)
      ZeroStrided(dv.AtMut(k, dstOffset), D::kBytes, dv.Stride(), n);
  });
  return done ? n : 0;
}

// ---- channel masks ----

uint32_t CountMaskedChannels(uint32_t channels, uint32_t mask) {
  if (channels > 32) return 0;
  return static_cast<uint32_t>(std::popcount(EffectiveMask(channels, mask)));
}

// The four insert forms share MaskedTransfer and differ just in the two layout flags, destination
// then source. src is the packed block, with CountMaskedChannels(channels, mask) channels;
// channels describes dst.
bool InsertMaskedI2I(void* dst, int dstBits, bool dstFloat, const void* src, uint64_t frames,
                     uint32_t channels, uint32_t mask, int srcBits, bool srcFloat) {
  return MaskedTransfer(true, dst, dstBits, dstFloat, false, src, srcBits, srcFloat, false, frames, channels,
                        mask);
}
bool InsertMaskedI2P(void* dst, int dstBits, bool dstFloat, const void* src, uint64_t frames,
                     uint32_t channels, uint32_t mask, int srcBits, bool srcFloat) {
  return MaskedTransfer(true, dst, dstBits, dstFloat, true, src, srcBits, srcFloat, false, frames, channels,
                        mask);
}
bool InsertMaskedP2I(void* dst, int dstBits, bool dstFloat, const void* src, uint64_t frames,
                     uint32_t channels, uint32_t mask, int srcBits, bool srcFloat) {
  return MaskedTransfer(true, dst, dstBits, dstFloat, false, src, srcBits, srcFloat, true, frames, channels,
                        mask);
}
bool InsertMaskedP2P(void* dst, int dstBits, bool dstFloat, const void* src, uint64_t frames,
                     uint32_t channels, uint32_t mask, int srcBits, bool srcFloat) {
  return MaskedTransfer(true, dst, dstBits, dstFloat, true, src, srcBits, srcFloat, true, frames, channels,
                        mask);
}

// In the extract forms src is the full block that channels and mask describe, and dst receives the
// selected channels packed together, so it needs room for frames times the selected count.
bool ExtractMaskedI2I(void* dst, int dstBits, bool dstFloat, const void* src, uint64_t frames,
                      uint32_t channels, uint32_t mask, int srcBits, bool srcFloat) {
  return MaskedTransfer(false, dst, dstBits, dstFloat, false, src, srcBits, srcFloat, false, frames, channels,
                        mask);
}
bool ExtractMaskedI2P(void* dst, int dstBits, bool dstFloat, const void* src, uint64_t frames,
                      uint32_t channels, uint32_t mask, int srcBits, bool srcFloat) {
  return MaskedTransfer(false, dst, dstBits, dstFloat, true, src, srcBits, srcFloat, false, frames, channels,
                        mask);
}
bool ExtractMaskedP2I(void* dst, int dstBits, bool dstFloat, const void* src, uint64_t frames,
                      uint32_t channels, uint32_t mask, int srcBits, bool srcFloat) {
  return MaskedTransfer(false, dst, dstBits, dstFloat, false, src, srcBits, srcFloat, true, frames, channels,
                        mask);
}
bool ExtractMaskedP2P(void* dst, int dstBits, bool dstFloat, const void* src, uint64_t frames,
                      uint32_t channels, uint32_t mask, int srcBits, bool srcFloat) {
  return MaskedTransfer(false, dst, dstBits, dstFloat, true, src, srcBits, srcFloat, true, frames, channels,
                        mask);
}
bool ExtractMaskedI2IToF32(float* dst, const void* src, uint64_t frames, uint32_t channels, uint32_t mask,
                           int srcBits, bool srcFloat) {
  return ExtractMaskedI2I(dst, 32, true, src, frames, channels, mask, srcBits, srcFloat);
}
bool ExtractMaskedI2PToF32(float* dst, const void* src, uint64_t frames, uint32_t channels, uint32_t mask,
                           int srcBits, bool srcFloat) {
  return ExtractMaskedI2P(dst, 32, true, src, frames, channels, mask, srcBits, srcFloat);
}
bool ExtractMaskedP2IToF32(float* dst, const void* src, uint64_t frames, uint32_t channels, uint32_t mask,
                           int srcBits, bool srcFloat) {
  return ExtractMaskedP2I(dst, 32, true, src, frames, channels, mask, srcBits, srcFloat);
}

// Computes dst * dstGain + src * srcGain for the selected channels of an interleaved float block.
// src is interleaved too and holds just the selected channels. Integer destinations are refused,
// and unselected channels keep their values.
bool MixMasked(void* dst, int dstBits, bool dstFloat, const void* src, int srcBits, bool srcFloat,
               uint64_t frames, uint32_t channels, uint32_t mask, double dstGain, double srcGain) {
  if (!dstFloat) return false;
  const SampleType dt = SampleTypeOf(dstBits, dstFloat), st = SampleTypeOf(srcBits, srcFloat);
  return WithSampleTypes(dt, st, [&](auto d, auto s) {
    using D = decltype(d);
    using S = decltype(s);
    // The lambda is compiled for integer destination types as well; this keeps the mixing code out
    // of those instantiations, which the check on dstFloat stops from running.
    if constexpr (D::kFloat) {
      const uint32_t count = CountMaskedChannels(channels, mask);
      if (frames == 0 || count == 0) return;
      uint8_t* dp = static_cast<uint8_t*>(dst);
      const uint8_t* sp = static_cast<const uint8_t*>(src);
      if (count == channels) {  // every channel: one flat run
        MixRow<D, S>(dp, 1, sp, 1, frames * channels, dstGain, srcGain);
        return;
      }
      const uint32_t selected = EffectiveMask(channels, mask);
      uint32_t j = 0;
      for (uint32_t k = 0; k < channels; ++k) {
        if (!(selected & (uint32_t{1} << k))) continue;
        // Starts at channel k of the full frame and at packed channel j, then steps by each
        // block's own channel count. Since count is above 0 here, channels is at most 32 and the
        // shift above stays defined.
        MixRow<D, S>(dp + k * D::kBytes, channels, sp + j * S::kBytes, count, frames, dstGain, srcGain);
        ++j;
      }
    }
  });
}

bool SilenceMaskedI(void* data, int bits, bool isFloat, uint64_t frames, uint32_t channels, uint32_t mask) {
  return Silence(data, bits, isFloat, false, frames, channels, mask);
}
bool SilenceMaskedP(void* data, int bits, bool isFloat, uint64_t frames, uint32_t channels, uint32_t mask) {
  return Silence(data, bits, isFloat, true, frames, channels, mask);
}
// The float flag is accepted but unused, since clearing to zero bytes depends on the sample width
// alone.
void SilenceRangeI(void* data, int bits, bool, uint64_t offset, uint64_t count, uint64_t frames,
                   uint32_t channels) {
  SilenceRange(data, bits, false, offset, count, frames, channels);
}
void SilenceRangeP(void* data, int bits, bool, uint64_t offset, uint64_t count, uint64_t frames,
                   uint32_t channels) {
  SilenceRange(data, bits, true, offset, count, frames, channels);
}

// Takes an interleaved source and writes one float sample per frame. Integer destinations are
// refused before the types are looked up, even when there are no frames.
bool DownmixToMono(void* dst, int dstBits, bool dstFloat, const void* src, int srcBits, bool srcFloat,
                   uint64_t frames, uint32_t channels) {
  if (!dstFloat) return false;
  const SampleType dt = SampleTypeOf(dstBits, dstFloat), st = SampleTypeOf(srcBits, srcFloat);
  return WithSampleTypes(dt, st, [&](auto d, auto s) {
    using D = decltype(d);
    if constexpr (D::kFloat) {
      if (frames == 0 || channels == 0) return;
      Downmix<D, decltype(s)>(static_cast<uint8_t*>(dst), static_cast<const uint8_t*>(src), frames, channels);
    }
  });
}

// ---- per-channel arrays ----

bool WriteInterleavedFromChannels(void* dst, int dstBits, bool dstFloat, uint64_t dstFrameOffset,
                                  const void* const* srcArrays, int srcBits, bool srcFloat,
                                  uint64_t srcOffset, uint64_t frames, uint32_t channels) {
  return ChannelsTransfer(true, static_cast<uint8_t*>(dst), SampleTypeOf(dstBits, dstFloat), false,
                          dstFrameOffset, 0, srcArrays, SampleTypeOf(srcBits, srcFloat), srcOffset, frames,
                          channels);
}
bool WritePlanesFromChannels(void* dst, int dstBits, bool dstFloat, uint64_t dstFrameOffset,
                             uint64_t planeLength, const void* const* srcArrays, int srcBits, bool srcFloat,
                             uint64_t srcOffset, uint64_t frames, uint32_t channels) {
  return ChannelsTransfer(true, static_cast<uint8_t*>(dst), SampleTypeOf(dstBits, dstFloat), true,
                          dstFrameOffset, planeLength, srcArrays, SampleTypeOf(srcBits, srcFloat), srcOffset,
                          frames, channels);
}
bool ReadInterleavedToChannels(void* const* dstArrays, int dstBits, bool dstFloat, uint64_t dstOffset,
                               const void* src, int srcBits, bool srcFloat, uint64_t srcFrameOffset,
                               uint64_t frames, uint32_t channels) {
  // The const is cast away just to fit the shared helper; with write false the block is used as a
  // source and is not modified.
  return ChannelsTransfer(false, static_cast<uint8_t*>(const_cast<void*>(src)),
                          SampleTypeOf(srcBits, srcFloat), false, srcFrameOffset, 0, dstArrays,
                          SampleTypeOf(dstBits, dstFloat), dstOffset, frames, channels);
}
// srcFrameOffset counts into each source plane and dstOffset into each destination buffer;
// planeLength locates the planes, and does not limit frames.
bool ReadPlanesToChannels(void* const* dstArrays, int dstBits, bool dstFloat, uint64_t dstOffset,
                          const void* src, int srcBits, bool srcFloat, uint64_t srcFrameOffset,
                          uint64_t planeLength, uint64_t frames, uint32_t channels) {
  return ChannelsTransfer(false, static_cast<uint8_t*>(const_cast<void*>(src)),
                          SampleTypeOf(srcBits, srcFloat), true, srcFrameOffset, planeLength, dstArrays,
                          SampleTypeOf(dstBits, dstFloat), dstOffset, frames, channels);
}
bool ReadInterleavedToF32Channels(float* const* dstArrays, uint64_t dstOffset, const void* src, int srcBits,
                                  bool srcFloat, uint64_t srcFrameOffset, uint64_t frames,
                                  uint32_t channels) {
  return ReadInterleavedToChannels(reinterpret_cast<void* const*>(dstArrays), 32, true, dstOffset, src,
                                   srcBits, srcFloat, srcFrameOffset, frames, channels);
}
bool ReadPlanesToF32Channels(float* const* dstArrays, uint64_t dstOffset, const void* src, int srcBits,
                             bool srcFloat, uint64_t srcFrameOffset, uint64_t planeLength, uint64_t frames,
                             uint32_t channels) {
  return ReadPlanesToChannels(reinterpret_cast<void* const*>(dstArrays), 32, true, dstOffset, src, srcBits,
                              srcFloat, srcFrameOffset, planeLength, frames, channels);
}

}  // namespace SampleFormatConvert
