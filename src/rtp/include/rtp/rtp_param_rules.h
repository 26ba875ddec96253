#pragma once
// Which RTP audio parameters a party may use, by its core device type: codecs, packet length range,
// receive-queue cap, and the checks that correct a stored setting. Pure functions.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "media/audio_codec_type.h"

namespace CorvaneCommon {

enum RtpParamsError : uint32_t {
  RtpErrRecvDelayBelowPacket = 0x1,
  RtpErrRecvDelayMaxBelowRecvDelay = 0x2,
  RtpErrRecvDelayMaxAboveQueue = 0x4,
  RtpErrPacketLengthBelowMin = 0x10,
  RtpErrPacketLengthAboveMax = 0x20,
};

// Panel class: Hardware 0, Emulator 1.
std::vector<media::AudioCodecType> GetAllowedRtpAudioCodecTypes(uint32_t deviceType, uint32_t protocolVersion,
                                                                uint32_t panelClass);
uint32_t GetMinRtpPacketLengthMs(uint32_t deviceType);
uint32_t GetMaxRtpPacketLengthMs(uint32_t deviceType);
uint32_t GetMaxRtpQueueLengthMs(uint32_t deviceType);
bool IsRtpPanelDeviceType(uint32_t deviceType);

struct RtpPacketLengthCorrection {
  uint32_t lengthMs = 0;
  uint32_t errors = 0;
};
// Empty when the length needs no correction.
std::optional<RtpPacketLengthCorrection> ValidateRtpPacketLength(uint32_t lengthMs, uint32_t deviceType);

template <class QueueParams>
struct RtpQueueCorrection {
  QueueParams params;
  uint32_t errors = 0;
};

// Checks RecvDelay and RecvDelayMax of any queue record that has them; every other field is copied
// unchanged. Empty when nothing needs correcting.
template <class QueueParams>
std::optional<RtpQueueCorrection<QueueParams>> ValidateRtpQueueParams(const QueueParams& params,
                                                                      uint32_t lengthMs,
                                                                      uint32_t deviceType) {
  const uint32_t cap = GetMaxRtpQueueLengthMs(deviceType);
  RtpQueueCorrection<QueueParams> out{params, 0};
  const bool delayShort = params.RecvDelay < lengthMs;
  const bool maxShort = params.RecvDelayMax < params.RecvDelay;
  auto fromPacketLength = [&] {
    out.params.RecvDelay = 5 * lengthMs;
    out.params.RecvDelayMax = std::min(10 * lengthMs, cap);
  };
  if (delayShort || maxShort) {
    fromPacketLength();
    out.errors =
        (delayShort ? RtpErrRecvDelayBelowPacket : 0u) | (maxShort ? RtpErrRecvDelayMaxBelowRecvDelay : 0u);
  }
  if (params.RecvDelayMax > cap) {
    out.params.RecvDelayMax = cap;
    out.errors |= RtpErrRecvDelayMaxAboveQueue;
    // A delay the cap leaves above the maximum is corrected as any delay above the maximum is.
    if (out.params.RecvDelay > out.params.RecvDelayMax && !delayShort && !maxShort) {
      fromPacketLength();
      out.errors |= RtpErrRecvDelayMaxBelowRecvDelay;
    }
  }
  if (out.errors == 0) return std::nullopt;
  return out;
}

// The texts of the set bits joined with "; "; empty for 0.
std::wstring RtpParamsErrorsToString(uint32_t errors);
inline bool RtpParamsErrorsEmpty(uint32_t errors) { return errors == 0; }

}  // namespace CorvaneCommon
