#pragma once
// The server's per-device policy for the client, an RTP destination, and the operator's log-in
// and password change with the server's verdict. Fields are optional unless a default is given.

#include <cstdint>
#include <optional>
#include <string>

#include "json_transport/json_msg.h"

namespace Network::Corvane {

class JsonMsgIntercomDeviceSettings : public JsonMsg {
 public:
  JsonMsgIntercomDeviceSettings() : JsonMsg(L"intercom-device-settings") {}
  ErrInfo Serialize(JSON::Value& target) const override;
  ErrInfo Deserialize(const JSON::Value& source) override;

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

class JsonMsgSetRtpEndpoint : public JsonMsg {
 public:
  JsonMsgSetRtpEndpoint() : JsonMsg(L"set-rtp-endpoint") {}
  ErrInfo Serialize(JSON::Value& target) const override;
  // A "sampling-rate" integer outside 0..2^32-1 throws JSON::Exception; any other type leaves it absent.
  ErrInfo Deserialize(const JSON::Value& source) override;

  std::wstring RtpAddr0;
  std::wstring RtpAddr1;
  int32_t RtpPort = 0;
  std::optional<uint32_t> SamplingRate;
};

class JsonMsgUserAuthorization : public JsonMsg {
 public:
  JsonMsgUserAuthorization() : JsonMsg(L"user-authorization") {}
  ErrInfo Serialize(JSON::Value& target) const override;
  ErrInfo Deserialize(const JSON::Value& source) override;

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
