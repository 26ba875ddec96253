/*
 * Pairs enum values with wide-string names for RTP settings and connection state. The RTP enums
 * hand their pairs to ORV_ENUM_NAME_TABLE, two of them from lists shared with rtp. ConnectionState
 * instead has two hand-written functions that fall back to NotConfigured in both directions.
 */
#include "intercom/rtp_enums.h"

#include "rtp/rtp_io_sync_names.h"

namespace CorvaneCommon {

using SBT = StretchBufferType;
ORV_ENUM_NAME_TABLE(StretchBufferType, {{SBT::Default, L"Default"},
                                        {SBT::Channels, L"Channels"},
                                        {SBT::Soxr, L"Soxr"},
                                        {SBT::Bypass, L"Bypass"},
                                        {SBT::DD, L"DD"}})

ORV_ENUM_NAME_TABLE(StreamingProtocol, {{StreamingProtocol::RtpOverUdp, L"RtpOverUdp"},
                                        {StreamingProtocol::RtpOverTcp, L"RtpOverTcp"}})

}  // namespace CorvaneCommon

namespace Corvane::Core {

// The names are rtp's own. "Default" is no resampler name: it reads as Lin, like any unknown name.
ORV_ENUM_NAME_TABLE(RtpIoSyncScheme, kRtpSyncSchemeNames)
ORV_ENUM_NAME_TABLE(RtpIoSyncResamplerType, kRtpResamplerTypeNames)

using PV = RtpSyncProtocolVersion;
// Legacy and Ver1 each fill two rows, so a value alone does not pick out one name.
ORV_ENUM_NAME_TABLE(RtpSyncProtocolVersion, {{PV::Legacy, L"Legacy"},
                                             {PV::Ver1, L"Ver1"},
                                             {PV::Legacy, L"MinVersion"},
                                             {PV::Ver1, L"MaxVersion"}})

const std::wstring& ConnectionStateToString(ConnectionState value) {
  // Static storage keeps the returned reference valid after the call.
  static const std::wstring disconnected = L"Disconnected", connected = L"Connected",
                            notConfigured = L"NotConfigured";
  switch (value) {
    case ConnectionState::Disconnected:
      return disconnected;
    case ConnectionState::Connected:
      return connected;
    default:
      return notConfigured;
  }
}

// Matching is exact and case-sensitive: "connected" or empty text gives NotConfigured, just as the
// text "NotConfigured" does, so callers cannot detect bad input.
ConnectionState ConnectionStateFromString(std::wstring_view text) {
  if (text == L"Connected") return ConnectionState::Connected;
  if (text == L"Disconnected") return ConnectionState::Disconnected;
  return ConnectionState::NotConfigured;
}

}  // namespace Corvane::Core
