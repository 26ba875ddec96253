/*
 * Derives Soxr settings from general ones: shared fields are copied, while the Soxr-only fields
 * return to their defaults.
 */
#include "rtp/sync_stretch_buffer_params.h"

namespace Media {

void SoxrStretchBufferParams::FromSyncParams(const SyncStretchBufferParams& source) {
  static_cast<SyncStretchBufferParams&>(*this) = source;
  const SoxrStretchBufferParams defaults;
  RatioSlewMs = defaults.RatioSlewMs;
  RatioUpdatePeriodMs = defaults.RatioUpdatePeriodMs;
  MaxRatioChangePercent = defaults.MaxRatioChangePercent;
  // Built from rate and channels alone, so codec parameters stay behind.
  RtpFormat =
      media::AudioFormat(media::PCM32Float, source.RtpFormat.GetSampleFreq(), source.RtpFormat.GetNumChans());
}

}  // namespace Media
