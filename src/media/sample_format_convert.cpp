/*
 * Converts a block of samples between types chosen at run time by bit count and float flag, and
 * returns false when either is no sample type.
 */
#include "media/sample_format_convert.h"

namespace SampleFormatConvert {

bool ConvertBlock(void* dst, int dstBits, bool dstFloat, const void* src, int srcBits, bool srcFloat,
                  uint64_t frames, uint32_t channels) {
  const uint64_t n = frames * channels;
  // d and s serve only for their types, which select the ConvertRow instance.
  return WithSampleTypes(SampleTypeOf(dstBits, dstFloat), SampleTypeOf(srcBits, srcFloat),
                         [&](auto d, auto s) { ConvertRow<decltype(d), decltype(s)>(dst, src, n); });
}

bool ConvertBlockFromF32(void* dst, int dstBits, bool dstFloat, const float* src, uint64_t frames,
                         uint32_t channels) {
  return ConvertBlock(dst, dstBits, dstFloat, src, 32, true, frames, channels);
}

}  // namespace SampleFormatConvert
