/*
 * Holds the per-device-type rules for RTP audio: packet length and queue limits, the codecs a
 * device may use, and the wording of parameter errors. LimitsOf is the one source of the numeric
 * limits, so the three getters and ValidateRtpPacketLength cannot disagree. Validation returns a
 * corrected length with error bits, and RtpParamsErrorsToString turns such bits into text.
 */
#include "rtp/rtp_param_rules.h"

namespace CorvaneCommon {

namespace {

constexpr uint32_t kDesktop = 3;
constexpr uint32_t kSipProxy = 22;
constexpr uint32_t kTrunk = 23;
constexpr uint32_t kIngest = 24;
constexpr uint32_t kVirtual = 25;
constexpr uint32_t kDect = 26;
constexpr uint32_t kOmnimed = 27;

struct Limits {
  uint32_t minMs, maxMs, queueMs;
};

// Types with no rule of their own, such as kTrunk or an unlisted number, get exactly 1 ms packets.
Limits LimitsOf(uint32_t type) {
  if (type == kDesktop) return {10, 20, 9999};
  if (type == kSipProxy) return {1, 20, 9999};
  if (type == kOmnimed) return {1, 1000, 9999};
  if (IsRtpPanelDeviceType(type)) return {2, 20, 200};
  return {1, 1, 9999};
}

}  // namespace

bool IsRtpPanelDeviceType(uint32_t type) { return (type >= 4 && type <= 8) || (type >= 12 && type <= 21); }

uint32_t GetMinRtpPacketLengthMs(uint32_t type) { return LimitsOf(type).minMs; }
uint32_t GetMaxRtpPacketLengthMs(uint32_t type) { return LimitsOf(type).maxMs; }
uint32_t GetMaxRtpQueueLengthMs(uint32_t type) { return LimitsOf(type).queueMs; }

std::vector<media::AudioCodecType> GetAllowedRtpAudioCodecTypes(uint32_t type, uint32_t version,
                                                                uint32_t panelClass) {
  std::vector<media::AudioCodecType> types{media::PCM16Fixed};
  const bool panel = IsRtpPanelDeviceType(type);
  // These devices stay at PCM16Fixed whatever the version.
  if ((panel && panelClass == 0) || type == kVirtual || type == kDect) return types;
  if (version >= 2 && type != kSipProxy) {
    types.push_back(media::PCM24Fixed);
    types.push_back(media::PCM32Fixed);
    types.push_back(media::PCM32Float);
  }
  // Panels of another class, such as 2, can get the wider PCM types but neither OPUS nor
  // CompressedPCM.
  const bool emulatedPanel = panel && panelClass == 1;
  if (version >= 3 && (type == kDesktop || type == kSipProxy || type == kTrunk || type == kIngest ||
                       type == kOmnimed || emulatedPanel))
    types.push_back(media::OPUS);
  if (version >= 4 && (type == 1 || type == 2 || type == kIngest || type == kOmnimed || emulatedPanel))
    types.push_back(media::CompressedPCM);
  return types;
}

// Bounds are inclusive, and no value means the length is fine as it is. For type 3, 5 ms becomes
// 10 and 25 ms becomes 20. In LimitsOf minMs never exceeds maxMs, so at most one error bit is set.
std::optional<RtpPacketLengthCorrection> ValidateRtpPacketLength(uint32_t lengthMs, uint32_t type) {
  const Limits limits = LimitsOf(type);
  RtpPacketLengthCorrection out{lengthMs, 0};
  if (lengthMs < limits.minMs) {
    out.errors |= RtpErrPacketLengthBelowMin;
    out.lengthMs = limits.minMs;
  }
  if (lengthMs > limits.maxMs) {
    out.errors |= RtpErrPacketLengthAboveMax;
    out.lengthMs = limits.maxMs;
  }
  if (out.errors == 0) return std::nullopt;
  return out;
}

std::wstring RtpParamsErrorsToString(uint32_t errors) {
  static const struct {
    uint32_t bit;
    const wchar_t* text;
  } kTexts[] = {
      {RtpErrRecvDelayBelowPacket, L"Receive delay is less than rtp packet length"},
      {RtpErrRecvDelayMaxBelowRecvDelay, L"Max receive delay is less than receive delay"},
      {RtpErrRecvDelayMaxAboveQueue, L"Max receive delay is more than rtp queue length"},
      {RtpErrPacketLengthBelowMin, L"Rtp packet length is less than minimal"},
      {RtpErrPacketLengthAboveMax, L"Rtp packet length is more than maximal"},
  };
  std::wstring text;
  for (const auto& entry : kTexts) {
    // Bits without a text are skipped, so a non-zero mask can still give an empty string.
    if (!(errors & entry.bit)) continue;
    if (!text.empty()) text += L"; ";
    text += entry.text;
  }
  return text;
}

}  // namespace CorvaneCommon
