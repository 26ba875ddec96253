#include "intercom/messages/device_settings_messages.h"

#include "intercom/json_record_helpers.h"
#include "json/value.h"
#include "message_fields.h"

namespace Network::Corvane {

ErrInfo JsonMsgIntercomDeviceSettings::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  WriteIfPresent(target, L"allow-channel-wise-speaker-gain", AllowChannelWiseSpeakerGain);
  WriteIfPresent(target, L"allow-channel-wise-mic-gain", AllowChannelWiseMicGain);
  WriteIfPresent(target, L"allow-off-partner", AllowOffPartner);
  WriteIfPresent(target, L"free-channel-inactivity-timeout-sec", FreeChannelInactivityTimeoutSec);
  WriteIfPresent(target, L"enable-audio-logging", EnableAudioLogging);
  WriteIfPresent(target, L"write-audio-logs-to-root-folder", WriteAudioLogsToRootFolder);
  WriteIfPresent(target, L"server-1-audio-log-path", Server1AudioLogPath);
  WriteIfPresent(target, L"server-2-audio-log-path", Server2AudioLogPath);
  WriteIfPresent(target, L"disable-auto-gain-control", DisableAutoGainControl);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgIntercomDeviceSettings::Serialize");
}

ErrInfo JsonMsgIntercomDeviceSettings::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  AllowChannelWiseSpeakerGain = source.TryGetBool(L"allow-channel-wise-speaker-gain");
  AllowChannelWiseMicGain = source.TryGetBool(L"allow-channel-wise-mic-gain");
  AllowOffPartner = source.TryGetBool(L"allow-off-partner");
  FreeChannelInactivityTimeoutSec = source.TryGetInt(L"free-channel-inactivity-timeout-sec");
  EnableAudioLogging = source.TryGetBool(L"enable-audio-logging");
  WriteAudioLogsToRootFolder = source.TryGetBool(L"write-audio-logs-to-root-folder");
  Server1AudioLogPath = source.GetOptionalWString(L"server-1-audio-log-path");
  Server2AudioLogPath = source.GetOptionalWString(L"server-2-audio-log-path");
  DisableAutoGainControl = source.TryGetBool(L"disable-auto-gain-control");
  return ERR_INFO_HERE("Network::Corvane::JsonMsgIntercomDeviceSettings::Deserialize");
}

ErrInfo JsonMsgSetRtpEndpoint::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  target[L"rtp-addr0"] = RtpAddr0;
  target[L"rtp-addr1"] = RtpAddr1;
  target[L"rtp-port"] = RtpPort;
  WriteIfPresent(target, L"sampling-rate", SamplingRate);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgSetRtpEndpoint::Serialize");
}

ErrInfo JsonMsgSetRtpEndpoint::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  RtpAddr0 = source.GetWStringOr(L"rtp-addr0", L"");
  RtpAddr1 = source.GetWStringOr(L"rtp-addr1", L"");
  RtpPort = source.GetInt32Or(L"rtp-port", 0);
  SamplingRate.reset();
  const JSON::Value* rate = CorvaneCommon::FindMember(source, L"sampling-rate");
  if (rate && rate->GetType() == JSON::ValueType::Integer) SamplingRate = rate->GetUInt32();
  return ERR_INFO_HERE("Network::Corvane::JsonMsgSetRtpEndpoint::Deserialize");
}

ErrInfo JsonMsgUserAuthorization::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  WriteIfPresent(target, L"Login", Login);
  WriteIfPresent(target, L"Password", Password);
  WriteIfPresent(target, L"NewPassword", NewPassword);
  WriteIfPresent(target, L"NeedAuthorize", NeedAuthorize);
  WriteIfPresent(target, L"NeedChangePassword", NeedChangePassword);
  WriteIfPresent(target, L"AuthorizationalResult", AuthorizationalResult);
  WriteIfPresent(target, L"Error", Error);
  WriteIfPresent(target, L"ShowLastLiteral", ShowLastLiteral);
  WriteIfPresent(target, L"HideLiterals", HideLiterals);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgUserAuthorization::Serialize");
}

ErrInfo JsonMsgUserAuthorization::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  Login = source.GetOptionalWString(L"Login");
  Password = source.GetOptionalWString(L"Password");
  NewPassword = source.GetOptionalWString(L"NewPassword");
  NeedAuthorize = source.TryGetBool(L"NeedAuthorize");
  NeedChangePassword = source.TryGetBool(L"NeedChangePassword");
  AuthorizationalResult = source.TryGetBool(L"AuthorizationalResult");
  Error = source.GetOptionalWString(L"Error");
  ShowLastLiteral = source.TryGetBool(L"ShowLastLiteral");
  HideLiterals = source.TryGetBool(L"HideLiterals");
  return ERR_INFO_HERE("Network::Corvane::JsonMsgUserAuthorization::Deserialize");
}

}  // namespace Network::Corvane
