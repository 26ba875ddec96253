#include "intercom/messages/device_audio_messages.h"

#include "intercom/json_record_helpers.h"
#include "json/value.h"
#include "message_fields.h"

namespace Network::Corvane {

ErrInfo JsonMsgAudioLogin::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  target[L"StreamId"] = StreamId;
  target[L"Channels"] = static_cast<unsigned int>(Channels);
  target[L"OverriddenRecvDelay"] = AsUnsigned(OverriddenRecvDelay);
  target[L"OverriddenRecvDelayMax"] = AsUnsigned(OverriddenRecvDelayMax);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgAudioLogin::Serialize");
}

ErrInfo JsonMsgAudioLogin::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  StreamId = source.GetWStringOr(L"StreamId", L"");
  Channels = source.GetUInt32Or(L"Channels", Channels);
  OverriddenRecvDelay = source.GetInt32Or(L"OverriddenRecvDelay", 0);
  OverriddenRecvDelayMax = source.GetInt32Or(L"OverriddenRecvDelayMax", 0);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgAudioLogin::Deserialize");
}

ErrInfo JsonMsgVuLogin::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  target[L"StreamId"] = StreamId;
  return ERR_INFO_HERE("Network::Corvane::JsonMsgVuLogin::Serialize");
}

ErrInfo JsonMsgVuLogin::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  StreamId = source.GetWStringOr(L"StreamId", L"");
  return ERR_INFO_HERE("Network::Corvane::JsonMsgVuLogin::Deserialize");
}

ErrInfo JsonMsgAudioConnect::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  target[L"RecvDelayMax"] = AsUnsigned(RecvDelayMax);
  target[L"RecvDelay"] = AsUnsigned(RecvDelay);
  target[L"SamplingRate"] = AsUnsigned(SamplingRate);
  target[L"Channels"] = static_cast<unsigned int>(Channels);
  target[L"RtpAudioPacketLengthMs"] = AsUnsigned(RtpAudioPacketLengthMs);
  StretchBufParams.ToJson(target[L"StretchBufParams"]);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgAudioConnect::Serialize");
}

ErrInfo JsonMsgAudioConnect::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  RecvDelayMax = source.GetInt32Or(L"RecvDelayMax", 0);
  RecvDelay = source.GetInt32Or(L"RecvDelay", 0);
  SamplingRate = source.GetInt32Or(L"SamplingRate", 0);
  Channels = source.GetUInt32Or(L"Channels", Channels);
  RtpAudioPacketLengthMs = source.GetInt32Or(L"RtpAudioPacketLengthMs", 10);
  if (const JSON::Value* stretch = CorvaneCommon::FindMember(source, L"StretchBufParams")) {
    StretchBufParams.FromJson(*stretch);
  } else {
    StretchBufParams = ::Corvane::Core::StretchBufferParams();
  }
  return ERR_INFO_HERE("Network::Corvane::JsonMsgAudioConnect::Deserialize");
}

ErrInfo JsonMsgStatistics::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  if (MinRtpBufferFullness) target[L"MinRtpBufferFullness"] = *MinRtpBufferFullness;
  if (AvgRtpBufferFullness) target[L"AvgRtpBufferFullness"] = static_cast<double>(*AvgRtpBufferFullness);
  if (MaxRtpBufferFullness) target[L"MaxRtpBufferFullness"] = *MaxRtpBufferFullness;
  return ERR_INFO_HERE("Network::Corvane::JsonMsgStatistics::Serialize");
}

ErrInfo JsonMsgStatistics::Deserialize(const JSON::Value& source) {
  MinRtpBufferFullness = source.GetOptionalUInt64Or(L"MinRtpBufferFullness", std::nullopt);
  AvgRtpBufferFullness = source.GetOptionalFloatOr(L"AvgRtpBufferFullness", std::nullopt);
  MaxRtpBufferFullness = source.GetOptionalUInt64Or(L"MaxRtpBufferFullness", std::nullopt);
  return JsonMsg::Deserialize(source);
}

ErrInfo JsonMsgBootloader::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  if (DeviceReady) target[L"DeviceReady"] = *DeviceReady;
  if (FlashAddr) target[L"FlashAddr"] = *FlashAddr;
  if (FlashPort) target[L"FlashPort"] = static_cast<unsigned int>(*FlashPort);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgBootloader::Serialize");
}

ErrInfo JsonMsgBootloader::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  DeviceReady.reset();
  FlashAddr.reset();
  FlashPort.reset();
  if (const JSON::Value* ready = CorvaneCommon::FindMember(source, L"DeviceReady"))
    DeviceReady = ready->GetBool();
  FlashAddr = source.GetOptionalWString(L"FlashAddr");
  const JSON::Value* port = CorvaneCommon::FindMember(source, L"FlashPort");
  if (port && port->GetType() == JSON::ValueType::Integer) FlashPort = port->GetUInt32();
  return ERR_INFO_HERE("Network::Corvane::JsonMsgBootloader::Deserialize");
}

ErrInfo JsonMsgRestNotificationsReady::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  return ERR_INFO_HERE("Network::Corvane::JsonMsgRestNotificationsReady::Serialize");
}

ErrInfo JsonMsgRestNotificationsReady::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  return ERR_INFO_HERE("Network::Corvane::JsonMsgRestNotificationsReady::Deserialize");
}

}  // namespace Network::Corvane
