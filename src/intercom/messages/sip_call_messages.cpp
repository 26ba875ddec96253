#include "intercom/messages/sip_call_messages.h"

#include "intercom/json_record_helpers.h"
#include "message_fields.h"
#include "json/value.h"

namespace Network::Corvane {

ErrInfo JsonMsgMakeSipCall::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  CrvAbonent.ToJson(target[L"CrvAbonent"]);
  target[L"DestSipAddr"] = DestSipAddr;
  return ERR_INFO_HERE("Network::Corvane::JsonMsgMakeSipCall::Serialize");
}

ErrInfo JsonMsgMakeSipCall::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  ReadAbonentRef(source, L"CrvAbonent", CrvAbonent);
  DestSipAddr = source.GetWStringOr(L"DestSipAddr", L"");
  return ERR_INFO_HERE("Network::Corvane::JsonMsgMakeSipCall::Deserialize");
}

ErrInfo JsonMsgReqMakeSipCall::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsgMakeSipCall::Serialize(target);
  if (!base.IsOk()) return base;
  AskingAbonent.ToJson(target[L"AskingAbonent"]);
  target[L"ConnectionId"] = ConnectionId;
  return ERR_INFO_HERE("Network::Corvane::JsonMsgReqMakeSipCall::Serialize");
}

ErrInfo JsonMsgReqMakeSipCall::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsgMakeSipCall::Deserialize(source);
  if (!base.IsOk()) return base;
  ReadAbonentRef(source, L"AskingAbonent", AskingAbonent);
  if (const JSON::Value* id = CorvaneCommon::FindMember(source, L"ConnectionId"))
    ConnectionId = id->GetWString();
  return ERR_INFO_HERE("Network::Corvane::JsonMsgReqMakeSipCall::Deserialize");
}

ErrInfo JsonMsgSipAbonentHangup::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  CrvAbonent.ToJson(target[L"CrvAbonent"]);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgSipAbonentHangup::Serialize");
}

ErrInfo JsonMsgSipAbonentHangup::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  ReadAbonentRef(source, L"CrvAbonent", CrvAbonent);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgSipAbonentHangup::Deserialize");
}

ErrInfo JsonMsgReqSipAbonentHangup::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsgSipAbonentHangup::Serialize(target);
  if (!base.IsOk()) return base;
  AskingAbonent.ToJson(target[L"AskingAbonent"]);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgReqSipAbonentHangup::Serialize");
}

ErrInfo JsonMsgReqSipAbonentHangup::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsgSipAbonentHangup::Deserialize(source);
  if (!base.IsOk()) return base;
  ReadAbonentRef(source, L"AskingAbonent", AskingAbonent);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgReqSipAbonentHangup::Deserialize");
}

ErrInfo JsonMsgSendDTMF::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  CrvAbonent.ToJson(target[L"CrvAbonent"]);
  target[L"DTMF"] = DTMF;
  return ERR_INFO_HERE("Network::Corvane::JsonMsgSendDTMF::Serialize");
}

ErrInfo JsonMsgSendDTMF::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  ReadAbonentRef(source, L"CrvAbonent", CrvAbonent);
  DTMF = source.GetWStringOr(L"DTMF", L"");
  return ERR_INFO_HERE("Network::Corvane::JsonMsgSendDTMF::Deserialize");
}

ErrInfo JsonMsgSipAssistantCall::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  CrvAbonent.ToJson(target[L"CrvAbonent"]);
  target[L"CalleeUri"] = CalleeUri;
  return ERR_INFO_HERE("Network::Corvane::JsonMsgSipAssistantCall::Serialize");
}

ErrInfo JsonMsgSipAssistantCall::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  ReadAbonentRef(source, L"CrvAbonent", CrvAbonent);
  CalleeUri = source.GetWStringOr(L"CalleeUri", L"");
  return ERR_INFO_HERE("Network::Corvane::JsonMsgSipAssistantCall::Deserialize");
}

ErrInfo JsonMsgSipError::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsgError::Serialize(target);
  if (!base.IsOk()) return base;
  CrvAbonent.ToJson(target[L"CrvAbonent"]);
  target[L"SipError"] = static_cast<uint32_t>(SipError);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgSipError::Serialize");
}

ErrInfo JsonMsgSipError::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsgError::Deserialize(source);
  if (!base.IsOk()) return base;
  ReadAbonentRef(source, L"CrvAbonent", CrvAbonent);
  SipError = source.GetInt32Or(L"SipError", 0);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgSipError::Deserialize");
}

ErrInfo JsonMsgSipHybridOnAirState::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  CrvAbonent.ToJson(target[L"CrvAbonent"]);
  target[L"HybridOnAirState"] = CorvaneCommon::TelHybridOnAirStateToString(HybridOnAirState);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgSipHybridOnAirState::Serialize");
}

ErrInfo JsonMsgSipHybridOnAirState::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  ReadAbonentRef(source, L"CrvAbonent", CrvAbonent);
  HybridOnAirState =
      CorvaneCommon::TelHybridOnAirStateFromString(source.GetWStringOr(L"HybridOnAirState", L"OffAir"));
  return ERR_INFO_HERE("Network::Corvane::JsonMsgSipHybridOnAirState::Deserialize");
}

}  // namespace Network::Corvane
