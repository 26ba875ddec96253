#include "intercom/messages/sip_status_messages.h"

#include "intercom/json_record_helpers.h"
#include "json/value.h"
#include "message_fields.h"

namespace Network::Corvane {

ErrInfo JsonMsgSipStatusList::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  WriteList(target, L"Abonents", Abonents);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgSipStatusList::Serialize");
}

ErrInfo JsonMsgSipStatusList::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  ReadList(source, L"Abonents", Abonents);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgSipStatusList::Deserialize");
}

ErrInfo JsonMsgSipSessionInfoList::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  WriteList(target, L"Abonents", Abonents);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgSipSessionInfoList::Serialize");
}

ErrInfo JsonMsgSipSessionInfoList::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  ReadList(source, L"Abonents", Abonents);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgSipSessionInfoList::Deserialize");
}

ErrInfo JsonMsgAbonentSipSessionInfo::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  SessionInfo.ToJson(target[L"SessionInfo"]);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgAbonentSipSessionInfo::Serialize");
}

ErrInfo JsonMsgAbonentSipSessionInfo::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  if (const JSON::Value* info = CorvaneCommon::FindMember(source, L"SessionInfo"))
    SessionInfo.FromJson(*info);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgAbonentSipSessionInfo::Deserialize");
}

ErrInfo JsonMsgReqAbonentSipSessionInfo::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  Abonent.ToJson(target[L"Abonent"]);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgReqAbonentSipSessionInfo::Serialize");
}

ErrInfo JsonMsgReqAbonentSipSessionInfo::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  if (const JSON::Value* abonent = CorvaneCommon::FindMember(source, L"Abonent")) Abonent.FromJson(*abonent);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgReqAbonentSipSessionInfo::Deserialize");
}

ErrInfo JsonMsgSipAriConnectionState::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  target[L"connected"] = connected;
  return ERR_INFO_HERE("Network::Corvane::JsonMsgSipAriConnectionState::Serialize");
}

ErrInfo JsonMsgSipAriConnectionState::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  connected = source.GetBoolOr(L"connected", false);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgSipAriConnectionState::Deserialize");
}

ErrInfo JsonMsgDeleteRegistrationById::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  target[L"AbonentId"] = AbonentId;
  return ERR_INFO_HERE("Network::Corvane::JsonMsgDeleteRegistrationById::Serialize");
}

ErrInfo JsonMsgDeleteRegistrationById::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  AbonentId = source.GetWStringOr(L"AbonentId", L"");
  return ERR_INFO_HERE("Network::Corvane::JsonMsgDeleteRegistrationById::Deserialize");
}

}  // namespace Network::Corvane
