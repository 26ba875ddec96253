/*
 * Converts the messages that create, remove and report intercom connections, and those that
 * request and deliver partner info lists. Creating and removing use field tables, each built once
 * as a function-local static. The other three have hand-written pairs that handle the JsonMsg
 * envelope first and return its error at once, so a bad envelope leaves their own members
 * untouched. They differ in how strict they are: some parts are dropped quietly when incomplete,
 * while a list that is not an array gives an error text.
 */
#include "intercom/messages/intercom_connection_messages.h"

#include "intercom/json_record_helpers.h"
#include "json/value.h"
#include "message_fields.h"

namespace Network::Corvane {

using CorvaneCommon::FindMember;

using CorvaneCommon::IntercomAbonentRef;
using CorvaneCommon::Items::ClearedRecord;
using Storage::Member;
using Storage::OrEmpty;

const Storage::RecordFields<JsonMsgCreateIntercomConnection>& JsonMsgCreateIntercomConnection::Fields() {
  using M = JsonMsgCreateIntercomConnection;
  // A text without ConnectionType reads as PartnerConnection. SelfSlot is an optional, so while
  // empty it writes no key.
  static const Storage::RecordFields<M> fields{
      Member(L"Self", &M::Self).Item(ClearedRecord<IntercomAbonentRef>()),
      Member(L"Partner", &M::Partner).Item(ClearedRecord<IntercomAbonentRef>()),
      Member(L"ConnectionType", &M::ConnectionType)
          .WhenMissing(CorvaneCommon::IntercomConnectionType::PartnerConnection),
      Member(L"SelfSlot", &M::SelfSlot).Item(CorvaneCommon::Items::Optional<uint32_t>()),
  };
  return fields;
}

const Storage::RecordFields<JsonMsgRemoveIntercomConnection>& JsonMsgRemoveIntercomConnection::Fields() {
  using M = JsonMsgRemoveIntercomConnection;
  // Neither id survives from an earlier read: when a key is absent, its member is emptied.
  static const Storage::RecordFields<M> fields{
      OrEmpty(L"ConnectionId", &M::ConnectionId),
      OrEmpty(L"RequesterId", &M::RequesterId),
  };
  return fields;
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
    // Ref and State are written together, because Deserialize accepts the pair only when it finds
    // both.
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
    // Made present as soon as the key exists. With Source alone in the text, the pair is still
    // there and Destination stays as newly constructed.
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
    // Half a pair is ignored: with Ref but no State, TappedAbonentInfo stays empty and the read
    // still succeeds.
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
  // Written without a check for emptiness, unlike QueriedAbonents in the request below, whose key
  // is left out when the list is empty.
  WriteList(target, L"PartnerInfos", PartnerInfos);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgAggrPartnerInfoList::Serialize");
}

ErrInfo JsonMsgAggrPartnerInfoList::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  ErrInfo result = ERR_INFO_HERE("Network::Corvane::JsonMsgAggrPartnerInfoList::Deserialize");
  // Cleared before the checks, so an absent key gives an empty list and success, and a value that
  // is not an array gives an empty list and an error.
  PartnerInfos.clear();
  const JSON::Value* list = FindMember(source, L"PartnerInfos");
  if (!list) return result;
  if (list->GetType() != JSON::ValueType::Array)
    return result.SetErrorText(L"wrong 'aggr-partner-info-list' message!");
  // The entry is added before it is read and nothing is checked afterwards, so an array of 3 gives
  // 3 entries in the same order.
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
  // An absent key is valid and matches what Serialize does with an empty list.
  if (!list) return result;
  if (list->GetType() != JSON::ValueType::Array)
    return result.SetErrorText(L"JsonMsgReqAggrPartnerInfoList::Deserialize() error");
  // The list was cleared above, so resize creates new elements and no old abonent shows through
  // where an element fails to read.
  QueriedAbonents.resize(list->ArraySize());
  bool allRead = true;
  // FromJson stands before && so that it runs for each element even after a failure. If the second
  // of three fails, the third is still read, the list keeps its size of 3, and the error is
  // returned once the loop has ended.
  for (size_t i = 0; i < QueriedAbonents.size(); ++i)
    allRead = QueriedAbonents[i].FromJson((*list)[i]) && allRead;
  if (!allRead) return result.SetErrorText(L"JsonMsgReqAggrPartnerInfoList::Deserialize() error");
  return result;
}

}  // namespace Network::Corvane
