#pragma once
// RTP and stream-setting enumerations with their name lookups.

#include <cstdint>

#include "intercom/enum_name_table.h"

namespace CorvaneCommon {

enum class StretchBufferType : int32_t { Default = 0, DD = 1, Soxr = 2, Bypass = 3, Channels = 4 };
ORV_ENUM_NAME_LOOKUPS(StretchBufferType)

enum class StreamingProtocol : int32_t { RtpOverUdp = 0, RtpOverTcp = 1 };
const EnumNameTable<StreamingProtocol>& StreamingProtocolNameTable();
inline const std::wstring& StreamingProtocolToString(StreamingProtocol value) {
  return StreamingProtocolNameTable().ToString(value);
}
// Read only in the optional form: no value for an absent text or one that is no name.
inline std::optional<StreamingProtocol> StreamingProtocolFromString(const std::optional<std::wstring>& text) {
  return StreamingProtocolNameTable().FromOptionalString(text);
}

}  // namespace CorvaneCommon

namespace Corvane::Core {

enum class RtpIoSyncScheme : int32_t { NoSync = 0, Channels = 1, PtpOff = 2, PtpOn = 6, PtpOff_VQ5XX = 10 };
ORV_ENUM_NAME_LOOKUPS(RtpIoSyncScheme)

enum class RtpIoSyncResamplerType : int32_t {
  None = -1,
  Lin = 0,
  Bez2 = 1,
  Bez3 = 2,
  Chb44 = 3,
  Bez3f = 4,
  Bez6 = 5,
  Lg6 = 6,
  Soxr = 7,
};
ORV_ENUM_NAME_LOOKUPS(RtpIoSyncResamplerType)

enum class RtpSyncProtocolVersion : int32_t { Legacy = 0, Ver1 = 1 };
ORV_ENUM_NAME_LOOKUPS(RtpSyncProtocolVersion)

// The state of a link to a server; three fixed texts, no table.
enum class ConnectionState : int32_t { Disconnected = 0, Connected = 1, NotConfigured = 2 };
// "Disconnected", "Connected", and "NotConfigured" for any other value.
const std::wstring& ConnectionStateToString(ConnectionState value);
// Exact "Connected" 1, "Disconnected" 0, any other text NotConfigured.
ConnectionState ConnectionStateFromString(std::wstring_view text);

}  // namespace Corvane::Core
