#include "intercom/rtp_enums.h"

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

using SS = RtpIoSyncScheme;
ORV_ENUM_NAME_TABLE(RtpIoSyncScheme, {{SS::Channels, L"Channels"},
                                      {SS::NoSync, L"NoSync"},
                                      {SS::PtpOff, L"PtpOff"},
                                      {SS::PtpOff_VQ5XX, L"PtpOff_VQ5XX"},
                                      {SS::PtpOn, L"PtpOn"}})

using RT = RtpIoSyncResamplerType;
// "Default" follows "Bez6" for the same value and is therefore dropped: it reads as Lin.
ORV_ENUM_NAME_TABLE(RtpIoSyncResamplerType, {{RT::None, L"None"},
                                             {RT::Bez2, L"Bez2"},
                                             {RT::Bez3, L"Bez3"},
                                             {RT::Bez3f, L"Bez3f"},
                                             {RT::Bez6, L"Bez6"},
                                             {RT::Chb44, L"Chb44"},
                                             {RT::Lg6, L"Lg6"},
                                             {RT::Lin, L"Lin"},
                                             {RT::Bez6, L"Default"},
                                             {RT::Soxr, L"Soxr"}})

using PV = RtpSyncProtocolVersion;
ORV_ENUM_NAME_TABLE(RtpSyncProtocolVersion, {{PV::Legacy, L"Legacy"},
                                             {PV::Ver1, L"Ver1"},
                                             {PV::Legacy, L"MinVersion"},
                                             {PV::Ver1, L"MaxVersion"}})

const std::wstring& ConnectionStateToString(ConnectionState value) {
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

ConnectionState ConnectionStateFromString(std::wstring_view text) {
  if (text == L"Connected") return ConnectionState::Connected;
  if (text == L"Disconnected") return ConnectionState::Disconnected;
  return ConnectionState::NotConfigured;
}

}  // namespace Corvane::Core
