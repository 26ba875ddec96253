#pragma once
// The records a stretch buffer is created with: the stream it serves plus the buffer's own tuning,
// and the soxr buffer's copy with its resampling limits.
#include <cstdint>
#include <string>

#include "rtp/rtp_io_info.h"

namespace Media {

struct SyncStretchBufferParams : Network::RtpTransportContext {
  uint32_t StretchBufferType = static_cast<uint32_t>(Network::StretchBufferType::Soxr);
  bool ResampleOnPull = true;
  std::wstring BufferName;  // log prefix and metric label "device_id"
  bool LogOn = false;
  bool StateLogOn = false;
  bool TraceLogOn = false;
  double InitialRatio = 1.0;
  bool UseIoRatioMeter = false;

  void Copy(const SyncStretchBufferParams& source) { *this = source; }
};

struct SoxrStretchBufferParams : SyncStretchBufferParams {
  uint64_t RatioSlewMs = 32;
  uint64_t RatioUpdatePeriodMs = 500;
  double MaxRatioChangePercent = 5.0;

  SoxrStretchBufferParams() { RtpFormat = media::AudioFormat(media::PCM32Float, 0, 0); }

  // The source's fields, the resampling limits at their defaults whatever they held, and the
  // format as interleaved float at the source's rate and channels without codec parameters.
  void FromSyncParams(const SyncStretchBufferParams& source);
};

}  // namespace Media
