#pragma once
// The JSON form of the clock-sync pair of an RTP stream and the rules that choose it per device type.

#include "intercom/device_enums.h"
#include "intercom/rtp_enums.h"
#include "rtp/rtp_io_sync_params.h"

namespace JSON {
class Value;
}

namespace Corvane::Core {

// {"Scheme": name, "ResamplerType": name}.
void RtpIoSyncParamsToJson(const RtpIoSyncParams& params, JSON::Value& target);
// A missing "Scheme" is NoSync and a missing "ResamplerType" None; unknown names read as 0. True.
bool RtpIoSyncParamsFromJson(RtpIoSyncParams& params, const JSON::Value& source);

// The synchronisation a device of the type uses unless told otherwise.
RtpIoSyncParams GetDefaultRtpIoSyncParams(CorvaneCommon::DeviceType type);
RtpIoSyncParams MakeRtpIoSyncParams(CorvaneCommon::DeviceType type, bool ptpEnabled, bool ptpOn,
                                    RtpIoSyncResamplerType resampler, CorvaneCommon::OmnimedServiceType kind);
// Keeps the resampler only for a PTP scheme (above Channels) that names one; otherwise Bez6.
RtpIoSyncParams NormalizeRtpIoSyncParams(const RtpIoSyncParams& params);

}  // namespace Corvane::Core
