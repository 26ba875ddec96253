#pragma once
// The server's per-device policy for the client, an RTP destination, and the operator's log-in
// and password change with the server's verdict. Fields are optional unless a default is given.

#include <cstdint>
#include <optional>
#include <string>

#include "intercom/messages/tabled_msg.h"
#include "json_transport/json_msg.h"

namespace Network::Corvane {

class JsonMsgIntercomDeviceSettings : public TabledMsg<JsonMsgIntercomDeviceSettings> {
 public:
  JsonMsgIntercomDeviceSettings() : TabledMsg(L"intercom-device-settings") {}
  static const Storage::RecordFields<JsonMsgIntercomDeviceSettings>& Fields();

  std::optional<bool> AllowChannelWiseSpeakerGain;
  std::optional<bool> AllowChannelWiseMicGain;
  std::optional<bool> AllowOffPartner;
  std::optional<uint32_t> FreeChannelInactivityTimeoutSec;
  std::optional<bool> EnableAudioLogging;
  std::optional<bool> WriteAudioLogsToRootFolder;
  std::optional<std::wstring> Server1AudioLogPath;
  std::optional<std::wstring> Server2AudioLogPath;
  std::optional<bool> DisableAutoGainControl;
};

class JsonMsgSetRtpEndpoint : public TabledMsg<JsonMsgSetRtpEndpoint> {
 public:
  JsonMsgSetRtpEndpoint() : TabledMsg(L"set-rtp-endpoint") {}
  static const Storage::RecordFields<JsonMsgSetRtpEndpoint>& Fields();

  std::wstring RtpAddr0;
  std::wstring RtpAddr1;
  int32_t RtpPort = 0;
  // A "sampling-rate" integer outside 0..2^32-1 throws JSON::Exception; any other type leaves it absent.
  std::optional<uint32_t> SamplingRate;
};

class JsonMsgUserAuthorization : public TabledMsg<JsonMsgUserAuthorization> {
 public:
  JsonMsgUserAuthorization() : TabledMsg(L"user-authorization") {}
  static const Storage::RecordFields<JsonMsgUserAuthorization>& Fields();

  std::optional<std::wstring> Login;
  // Both passwords are masked in the log form of the message.
  std::optional<std::wstring> Password;
  std::optional<std::wstring> NewPassword;
  std::optional<bool> NeedAuthorize;
  std::optional<bool> NeedChangePassword;
  std::optional<bool> AuthorizationalResult;  // the server's verdict
  std::optional<std::wstring> Error;          // the server's reason text
  std::optional<bool> ShowLastLiteral;
  std::optional<bool> HideLiterals;
};

}  // namespace Network::Corvane
