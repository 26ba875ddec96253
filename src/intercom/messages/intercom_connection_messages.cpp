#include "intercom/messages/intercom_connection_messages.h"

#include "intercom/json_record_helpers.h"
#include "json/value.h"
#include "message_fields.h"

namespace Network::Corvane {

using CorvaneCommon::FindMember;

ErrInfo JsonMsgCreateIntercomConnection::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  Self.ToJson(target[L"Self"]);
  Partner.ToJson(target[L"Partner"]);
  target[L"ConnectionType"] = CorvaneCommon::IntercomConnectionTypeToString(ConnectionType);
  if (SelfSlot) target[L"SelfSlot"] = static_cast<unsigned int>(*SelfSlot);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgCreateIntercomConnection::Serialize");
}

ErrInfo JsonMsgCreateIntercomConnection::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  ReadAbonentRef(source, L"Self", Self);
  ReadAbonentRef(source, L"Partner", Partner);
  ConnectionType = CorvaneCommon::IntercomConnectionTypeFromString(
      source.GetWStringOr(L"ConnectionType", CorvaneCommon::IntercomConnectionTypeToString(
                                                 CorvaneCommon::IntercomConnectionType::PartnerConnection)));
  SelfSlot = source.TryGetInt(L"SelfSlot");
  return ERR_INFO_HERE("Network::Corvane::JsonMsgCreateIntercomConnection::Deserialize");
}

ErrInfo JsonMsgRemoveIntercomConnection::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  target[L"ConnectionId"] = ConnectionId;
  target[L"RequesterId"] = RequesterId;
  return ERR_INFO_HERE("Network::Corvane::JsonMsgRemoveIntercomConnection::Serialize");
}

ErrInfo JsonMsgRemoveIntercomConnection::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  ConnectionId = source.GetWStringOr(L"ConnectionId", L"");
  RequesterId = source.GetWStringOr(L"RequesterId", L"");
  return ERR_INFO_HERE("Network::Corvane::JsonMsgRemoveIntercomConnection::Deserialize");
}

ErrInfo JsonMsgCommutatorAction::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  WriteOptionalList(target, L"AbonentsRowStates", AbonentsRowStates);
  WriteOptionalList(target, L"AbonentSlotStates", AbonentSlotStates);
  if (ConnectedAbonents) ConnectedAbonents->ToJson(target[L"ConnectedAbonents"]);
  WriteOptionalList(target, L"DisconnectedAbonents", DisconnectedAbonents);
  WriteOptionalList(target, L"BlockedAbonents", BlockedAbonents);
  if (TappedAbonentInfo) {
    JSON::Value& tapped = target[L"TappedAbonentInfo"];
    TappedAbonentInfo->Ref.ToJson(tapped[L"Ref"]);
    TappedAbonentInfo->State.ToJson(tapped[L"State"]);
  }
  return ERR_INFO_HERE("Network::Corvane::JsonMsgCommutatorAction::Serialize");
}

ErrInfo JsonMsgCommutatorAction::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  ReadOptionalList(source, L"AbonentsRowStates", AbonentsRowStates);
  ReadOptionalList(source, L"AbonentSlotStates", AbonentSlotStates);

  // Unlike an element of the pair lists, this pair reads whichever side it finds.
  ConnectedAbonents.reset();
  if (const JSON::Value* connected = FindMember(source, L"ConnectedAbonents")) {
    ConnectedAbonents.emplace();
    ReadAbonentRef(*connected, L"Source", ConnectedAbonents->Source);
    ReadAbonentRef(*connected, L"Destination", ConnectedAbonents->Destination);
  }

  ReadOptionalList(source, L"DisconnectedAbonents", DisconnectedAbonents);
  ReadOptionalList(source, L"BlockedAbonents", BlockedAbonents);

  TappedAbonentInfo.reset();
  if (const JSON::Value* tapped = FindMember(source, L"TappedAbonentInfo")) {
    const JSON::Value* ref = FindMember(*tapped, L"Ref");
    const JSON::Value* state = FindMember(*tapped, L"State");
    if (ref && state) {
      TappedAbonentInfo.emplace();
      TappedAbonentInfo->Ref.FromJson(*ref);
      TappedAbonentInfo->State.FromJson(*state);
    }
  }
  return ERR_INFO_HERE("Network::Corvane::JsonMsgCommutatorAction::Deserialize");
}

ErrInfo JsonMsgAggrPartnerInfoList::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  WriteList(target, L"PartnerInfos", PartnerInfos);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgAggrPartnerInfoList::Serialize");
}

ErrInfo JsonMsgAggrPartnerInfoList::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  ErrInfo result = ERR_INFO_HERE("Network::Corvane::JsonMsgAggrPartnerInfoList::Deserialize");
  PartnerInfos.clear();
  const JSON::Value* list = FindMember(source, L"PartnerInfos");
  if (!list) return result;
  if (list->GetType() != JSON::ValueType::Array)
    return result.SetErrorText(L"wrong 'aggr-partner-info-list' message!");
  for (size_t i = 0; i < list->ArraySize(); ++i) PartnerInfos.emplace_back().FromJson((*list)[i]);
  return result;
}

ErrInfo JsonMsgReqAggrPartnerInfoList::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  if (!QueriedAbonents.empty()) WriteList(target, L"QueriedAbonents", QueriedAbonents);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgReqAggrPartnerInfoList::Serialize");
}

ErrInfo JsonMsgReqAggrPartnerInfoList::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  ErrInfo result = ERR_INFO_HERE("Network::Corvane::JsonMsgReqAggrPartnerInfoList::Deserialize");
  QueriedAbonents.clear();
  const JSON::Value* list = FindMember(source, L"QueriedAbonents");
  if (!list) return result;
  if (list->GetType() != JSON::ValueType::Array)
    return result.SetErrorText(L"JsonMsgReqAggrPartnerInfoList::Deserialize() error");
  QueriedAbonents.resize(list->ArraySize());
  bool allRead = true;
  for (size_t i = 0; i < QueriedAbonents.size(); ++i)
    allRead = QueriedAbonents[i].FromJson((*list)[i]) && allRead;
  if (!allRead) return result.SetErrorText(L"JsonMsgReqAggrPartnerInfoList::Deserialize() error");
  return result;
}

}  // namespace Network::Corvane
