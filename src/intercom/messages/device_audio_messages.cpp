/*
 * Defines how five device audio messages travel as JSON. Three of them return a field table, a
 * function-local static that is built on the first Fields() call and shared by later ones. The
 * statistics and bootloader messages instead write and read their optional members by hand and
 * leave the envelope to JsonMsg. Those two call JsonMsg::Deserialize at different points, which
 * decides what a bad envelope leaves in the object.
 */
#include "intercom/messages/device_audio_messages.h"

#include "intercom/json_record_helpers.h"
#include "json/value.h"

namespace Network::Corvane {

using CorvaneCommon::Items::WriteUnsigned;
using Storage::Member;
using Storage::OrEmpty;

const Storage::RecordFields<JsonMsgAudioLogin>& JsonMsgAudioLogin::Fields() {
  using M = JsonMsgAudioLogin;
  // WriteUnsigned sends a delay of -1 as 4294967295, and reading that back into the signed member
  // gives 0.
  static const Storage::RecordFields<M> fields{
      OrEmpty(L"StreamId", &M::StreamId),
      Member(L"Channels", &M::Channels),
      OrEmpty(L"OverriddenRecvDelay", &M::OverriddenRecvDelay).Writes(WriteUnsigned),
      OrEmpty(L"OverriddenRecvDelayMax", &M::OverriddenRecvDelayMax).Writes(WriteUnsigned),
  };
  return fields;
}

const Storage::RecordFields<JsonMsgVuLogin>& JsonMsgVuLogin::Fields() {
  using M = JsonMsgVuLogin;
  static const Storage::RecordFields<M> fields{OrEmpty(L"StreamId", &M::StreamId)};
  return fields;
}

const Storage::RecordFields<JsonMsgAudioConnect>& JsonMsgAudioConnect::Fields() {
  using M = JsonMsgAudioConnect;
  // Channels has no WhenMissing, so a read into a used object keeps the old count when the key is
  // absent, while RtpAudioPacketLengthMs falls back to 10.
  static const Storage::RecordFields<M> fields{
      OrEmpty(L"RecvDelayMax", &M::RecvDelayMax).Writes(WriteUnsigned),
      OrEmpty(L"RecvDelay", &M::RecvDelay).Writes(WriteUnsigned),
      OrEmpty(L"SamplingRate", &M::SamplingRate).Writes(WriteUnsigned),
      Member(L"Channels", &M::Channels),
      Member(L"RtpAudioPacketLengthMs", &M::RtpAudioPacketLengthMs).WhenMissing(10).Writes(WriteUnsigned),
      Member(L"StretchBufParams", &M::StretchBufParams).WhenMissing(::Corvane::Core::StretchBufferParams()),
  };
  return fields;
}

ErrInfo JsonMsgStatistics::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  // An empty optional writes no key, which lets the receiver tell a missing measurement from a
  // measured 0.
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
  // Cleared once the envelope has been accepted, so a bad envelope keeps the old values, while a
  // throw from GetBool below leaves all three empty.
  DeviceReady.reset();
  FlashAddr.reset();
  FlashPort.reset();
  if (const JSON::Value* ready = CorvaneCommon::FindMember(source, L"DeviceReady"))
    DeviceReady = ready->GetBool();
  FlashAddr = source.GetOptionalWString(L"FlashAddr");
  const JSON::Value* port = CorvaneCommon::FindMember(source, L"FlashPort");
  // 8080.5 fails the type test and is ignored, but -1 is an integer, so it gets here and GetUInt32
  // throws.
  if (port && port->GetType() == JSON::ValueType::Integer) FlashPort = port->GetUInt32();
  return ERR_INFO_HERE("Network::Corvane::JsonMsgBootloader::Deserialize");
}

}  // namespace Network::Corvane
