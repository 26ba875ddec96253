/*
 * Chooses the RTP sync scheme and resampler for a device and converts the pair to and from JSON.
 * Both values are held as int32 in RtpIoSyncParams and cast to their enums where names are needed.
 * MakeRtpIoSyncParams decides from the device type, the PTP flags and the service kind,
 * GetDefaultRtpIoSyncParams from the type alone, and NormalizeRtpIoSyncParams makes sure that a
 * resampler is set.
 */
#include "intercom/rtp_io_sync_rules.h"

#include "intercom/core_client_records.h"
#include "intercom/device_type_rules.h"
#include "json/value.h"

namespace Corvane::Core {

namespace {
RtpIoSyncParams Pair(RtpIoSyncScheme scheme, RtpIoSyncResamplerType resampler) {
  return {static_cast<int32_t>(scheme), static_cast<int32_t>(resampler)};
}
}  // namespace

void RtpIoSyncParamsToJson(const RtpIoSyncParams& params, JSON::Value& target) {
  target[L"Scheme"] = RtpIoSyncSchemeToString(static_cast<RtpIoSyncScheme>(params.Scheme));
  target[L"ResamplerType"] =
      RtpIoSyncResamplerTypeToString(static_cast<RtpIoSyncResamplerType>(params.ResamplerType));
}

// A missing key takes the name of its default, which is then parsed like any other, so {} gives
// NoSync and None. The result is true in every case and tells the caller nothing about absent
// keys.
bool RtpIoSyncParamsFromJson(RtpIoSyncParams& params, const JSON::Value& source) {
  params.Scheme = static_cast<int32_t>(RtpIoSyncSchemeFromString(
      source.GetWStringOr(L"Scheme", RtpIoSyncSchemeToString(RtpIoSyncScheme::NoSync))));
  params.ResamplerType = static_cast<int32_t>(RtpIoSyncResamplerTypeFromString(
      source.GetWStringOr(L"ResamplerType", RtpIoSyncResamplerTypeToString(RtpIoSyncResamplerType::None))));
  return true;
}

// The first matching rule wins, so the order matters: the PTP flags and the requested resampler
// count only for a type that is no SipProxy, basic service or VQ5xx device.
RtpIoSyncParams MakeRtpIoSyncParams(CorvaneCommon::DeviceType type, bool ptpEnabled, bool ptpOn,
                                    RtpIoSyncResamplerType resampler,
                                    CorvaneCommon::OmnimedServiceType kind) {
  using CorvaneCommon::DeviceType;
  if (type == DeviceType::SipProxy) return Pair(RtpIoSyncScheme::Channels, RtpIoSyncResamplerType::None);
  if (IsOmnimedBasicService(type, kind)) return Pair(RtpIoSyncScheme::NoSync, RtpIoSyncResamplerType::None);
  if (CorvaneCommon::IsVq5xxDevice(type)) {
    return Pair(type == DeviceType::Vq533 ? RtpIoSyncScheme::PtpOff : RtpIoSyncScheme::PtpOff_VQ5XX,
                RtpIoSyncResamplerType::Bez6);
  }
  if (ptpEnabled) {
    // With PTP enabled None is not accepted as a resampler and becomes Bez6; another choice passes
    // through.
    return Pair(ptpOn ? RtpIoSyncScheme::PtpOn : RtpIoSyncScheme::PtpOff,
                resampler == RtpIoSyncResamplerType::None ? RtpIoSyncResamplerType::Bez6 : resampler);
  }
  return Pair(RtpIoSyncScheme::NoSync, RtpIoSyncResamplerType::None);
}

RtpIoSyncParams GetDefaultRtpIoSyncParams(CorvaneCommon::DeviceType type) {
  using CorvaneCommon::DeviceType;
  switch (type) {
    // These types match before the VQ5xx test in the default branch, so they get PtpOff whatever
    // that test says of them.
    case DeviceType::Vq534:
    case DeviceType::Vq537:
    case DeviceType::Desktop:
    case DeviceType::Trunk:
    case DeviceType::Ingest:
    case DeviceType::Vq533:
      return Pair(RtpIoSyncScheme::PtpOff, RtpIoSyncResamplerType::Bez6);
    case DeviceType::SipProxy:
      return MakeRtpIoSyncParams(type, false, false, RtpIoSyncResamplerType::None,
                                 CorvaneCommon::OmnimedServiceType::Undefined);
    default:
      if (CorvaneCommon::IsVq5xxDevice(type))
        return Pair(RtpIoSyncScheme::PtpOff_VQ5XX, RtpIoSyncResamplerType::Bez6);
      return Pair(RtpIoSyncScheme::NoSync, RtpIoSyncResamplerType::None);
  }
}

RtpIoSyncParams NormalizeRtpIoSyncParams(const RtpIoSyncParams& params) {
  RtpIoSyncParams out;
  out.Scheme = params.Scheme;
  // A resampler survives only if it is not None and the scheme value is above 1. Scheme 2 with
  // None and scheme 1 with any resampler both come out with Bez6; the scheme itself is never
  // changed.
  const bool keep =
      params.Scheme > 1 && params.ResamplerType != static_cast<int32_t>(RtpIoSyncResamplerType::None);
  out.ResamplerType = keep ? params.ResamplerType : static_cast<int32_t>(RtpIoSyncResamplerType::Bez6);
  return out;
}

}  // namespace Corvane::Core
