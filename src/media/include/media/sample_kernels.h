#pragma once
// Conversion kernels over raw sample memory: layout changes, the general converter, channel-mask
// insertion, extraction, mixing and silence, down-mix and per-channel array transfers. A sample
// type is a (bits, float) pair of sample_format_convert.h. Every dispatcher decides the type pair
// once per call; a pair that names no type is refused (false or 0 frames) before anything is
// written, while zero counts and empty masks are "true, nothing to do". Nothing allocates or locks.
#include <cstdint>

namespace SampleFormatConvert {

// ---- interleaving (frames x channels samples; planes of `frames` samples) ----
bool Deinterleave(void* dst, int dstBits, bool dstFloat, const void* src, uint64_t frames, uint32_t channels,
                  int srcBits, bool srcFloat);
bool Interleave(void* dst, int dstBits, bool dstFloat, const void* src, uint64_t frames, uint32_t channels,
                int srcBits, bool srcFloat);
bool DeinterleaveToF32(float* dst, const void* src, uint64_t frames, uint32_t channels, int srcBits,
                       bool srcFloat);
bool DeinterleaveFromF32(void* dst, int dstBits, bool dstFloat, const float* src, uint64_t frames,
                         uint32_t channels);
bool InterleaveToF32(float* dst, const void* src, uint64_t frames, uint32_t channels, int srcBits,
                     bool srcFloat);
bool InterleaveFromF32(void* dst, int dstBits, bool dstFloat, const float* src, uint64_t frames,
                       uint32_t channels);
// Part of a planar block of planeLength frames, from offset; returns the frames moved (cut to the
// plane), 0 for a refused type pair.
uint64_t DeinterleaveInto(void* dst, int dstBits, bool dstFloat, uint64_t offset, uint64_t planeLength,
                          const void* src, int srcBits, bool srcFloat, uint64_t frames, uint32_t channels);
uint64_t InterleaveInto(void* dst, int dstBits, bool dstFloat, uint64_t framesWanted, const void* src,
                        int srcBits, bool srcFloat, uint64_t offset, uint64_t planeLength, uint32_t channels);

// ---- general converter: type, layout (1 interleaved, 0 planar) and channel count ----
// Destination channel k takes source channel k; extra destination channels become zero bytes in the
// run. Returns min(count, dst frames - dst offset, src frames - src offset), or 0.
uint64_t ConvertAudioSamples(void* dst, int dstBits, bool dstFloat, uint64_t dstOffset, uint64_t dstFrames,
                             uint32_t dstChannels, int dstLayout, const void* src, int srcBits, bool srcFloat,
                             uint64_t srcOffset, uint64_t srcFrames, uint32_t srcChannels, int srcLayout,
                             uint64_t count);

// ---- channel masks (bit k selects channel k; channels from 32 up cannot be selected) ----
// 0 for more than 32 channels.
uint32_t CountMaskedChannels(uint32_t channels, uint32_t mask);
// The packed source holds CountMaskedChannels(channels, mask) channels; channels is the
// destination's.
bool InsertMaskedI2I(void* dst, int dstBits, bool dstFloat, const void* src, uint64_t frames,
                     uint32_t channels, uint32_t mask, int srcBits, bool srcFloat);
bool InsertMaskedI2P(void* dst, int dstBits, bool dstFloat, const void* src, uint64_t frames,
                     uint32_t channels, uint32_t mask, int srcBits, bool srcFloat);
bool InsertMaskedP2I(void* dst, int dstBits, bool dstFloat, const void* src, uint64_t frames,
                     uint32_t channels, uint32_t mask, int srcBits, bool srcFloat);
bool InsertMaskedP2P(void* dst, int dstBits, bool dstFloat, const void* src, uint64_t frames,
                     uint32_t channels, uint32_t mask, int srcBits, bool srcFloat);
// dst = src x srcGain + dst x dstGain on the selected channels of an interleaved float block; not
// clamped. Integer destinations are refused.
bool MixMasked(void* dst, int dstBits, bool dstFloat, const void* src, int srcBits, bool srcFloat,
               uint64_t frames, uint32_t channels, uint32_t mask, double dstGain, double srcGain);
// Zero bytes (also for U8).
bool SilenceMaskedI(void* data, int bits, bool isFloat, uint64_t frames, uint32_t channels, uint32_t mask);
bool SilenceMaskedP(void* data, int bits, bool isFloat, uint64_t frames, uint32_t channels, uint32_t mask);
void SilenceRangeI(void* data, int bits, bool isFloat, uint64_t offset, uint64_t count, uint64_t frames,
                   uint32_t channels);
void SilenceRangeP(void* data, int bits, bool isFloat, uint64_t offset, uint64_t count, uint64_t frames,
                   uint32_t channels);

// The selected source channels packed in ascending order; channels is the source's.
bool ExtractMaskedI2I(void* dst, int dstBits, bool dstFloat, const void* src, uint64_t frames,
                      uint32_t channels, uint32_t mask, int srcBits, bool srcFloat);
bool ExtractMaskedI2P(void* dst, int dstBits, bool dstFloat, const void* src, uint64_t frames,
                      uint32_t channels, uint32_t mask, int srcBits, bool srcFloat);
bool ExtractMaskedP2I(void* dst, int dstBits, bool dstFloat, const void* src, uint64_t frames,
                      uint32_t channels, uint32_t mask, int srcBits, bool srcFloat);
bool ExtractMaskedP2P(void* dst, int dstBits, bool dstFloat, const void* src, uint64_t frames,
                      uint32_t channels, uint32_t mask, int srcBits, bool srcFloat);
bool ExtractMaskedI2IToF32(float* dst, const void* src, uint64_t frames, uint32_t channels, uint32_t mask,
                           int srcBits, bool srcFloat);
bool ExtractMaskedI2PToF32(float* dst, const void* src, uint64_t frames, uint32_t channels, uint32_t mask,
                           int srcBits, bool srcFloat);
bool ExtractMaskedP2IToF32(float* dst, const void* src, uint64_t frames, uint32_t channels, uint32_t mask,
                           int srcBits, bool srcFloat);
// Average of all channels of an interleaved block into mono F32 or F64 (sum x scale / channels).
bool DownmixToMono(void* dst, int dstBits, bool dstFloat, const void* src, int srcBits, bool srcFloat,
                   uint64_t frames, uint32_t channels);

// ---- per-channel arrays (null arrays are skipped); array offsets in samples, block offsets in frames ----
bool WriteInterleavedFromChannels(void* dst, int dstBits, bool dstFloat, uint64_t dstFrameOffset,
                                  const void* const* srcArrays, int srcBits, bool srcFloat,
                                  uint64_t srcOffset, uint64_t frames, uint32_t channels);
bool WritePlanesFromChannels(void* dst, int dstBits, bool dstFloat, uint64_t dstFrameOffset,
                             uint64_t planeLength, const void* const* srcArrays, int srcBits, bool srcFloat,
                             uint64_t srcOffset, uint64_t frames, uint32_t channels);
bool ReadInterleavedToChannels(void* const* dstArrays, int dstBits, bool dstFloat, uint64_t dstOffset,
                               const void* src, int srcBits, bool srcFloat, uint64_t srcFrameOffset,
                               uint64_t frames, uint32_t channels);
bool ReadPlanesToChannels(void* const* dstArrays, int dstBits, bool dstFloat, uint64_t dstOffset,
                          const void* src, int srcBits, bool srcFloat, uint64_t srcFrameOffset,
                          uint64_t planeLength, uint64_t frames, uint32_t channels);
bool ReadInterleavedToF32Channels(float* const* dstArrays, uint64_t dstOffset, const void* src, int srcBits,
                                  bool srcFloat, uint64_t srcFrameOffset, uint64_t frames, uint32_t channels);
bool ReadPlanesToF32Channels(float* const* dstArrays, uint64_t dstOffset, const void* src, int srcBits,
                             bool srcFloat, uint64_t srcFrameOffset, uint64_t planeLength, uint64_t frames,
                             uint32_t channels);

}  // namespace SampleFormatConvert
