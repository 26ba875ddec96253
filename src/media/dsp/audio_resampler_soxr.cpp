/*
 * Wraps a libsoxr converter for interleaved float audio that writes directly to the caller's
 * buffer and stores no output itself. Init builds the converter; until it succeeds, Process fails
 * and SetRatio and Clear do nothing.
 */
#include "media/audio_resampler_soxr.h"

#include <soxr.h>

#include <algorithm>

namespace dsp {

AudioResamplerSoxr::~AudioResamplerSoxr() {
  if (handle_) soxr_delete(handle_);
}

bool AudioResamplerSoxr::Init(double in_rate_or_max_ratio, double out_rate, unsigned channels,
                              bool variable_ratio, unsigned quality) {
  if (handle_) {
    soxr_delete(handle_);
    handle_ = nullptr;
  }
  // The clamped value is kept even if the checks below refuse the other settings.
  recipe_ = std::min(quality, 7u);
  // libsoxr accepts these but then crashes in soxr_process.
  if (channels == 0 || !(in_rate_or_max_ratio > 0.0) || !(out_rate > 0.0)) return false;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t q = soxr_quality_spec(recipe_, variable_ratio ? SOXR_VR : 0);
  const soxr_runtime_spec_t rt = soxr_runtime_spec(1);
  soxr_error_t err = nullptr;
  handle_ = soxr_create(in_rate_or_max_ratio, out_rate, channels, &err, &io, &q, &rt);
  if (err || !handle_) {
    if (handle_) soxr_delete(handle_);
    handle_ = nullptr;
    return false;
  }
  // In variable mode the rates passed above only fix the largest ratio, so the working ratio
  // starts at 1.0 until SetRatio changes it.
  if (variable_ratio) soxr_set_io_ratio(handle_, 1.0, 0);
  return true;
}

bool AudioResamplerSoxr::Process(const float* in, size_t in_frames, size_t* consumed, float* out,
                                 size_t out_frames, size_t* produced) {
  *consumed = 0;
  *produced = 0;
  if (!handle_) return false;
  // libsoxr returns a null error on success. The caller must look at consumed, as a full output
  // buffer can leave input untaken.
  return soxr_process(handle_, in, in_frames, consumed, out, out_frames, produced) == nullptr;
}

void AudioResamplerSoxr::SetRatio(double ratio, size_t slew) {
  if (handle_) soxr_set_io_ratio(handle_, ratio, slew);
}

void AudioResamplerSoxr::Clear() {
  if (handle_) soxr_clear(handle_);
}

}  // namespace dsp
