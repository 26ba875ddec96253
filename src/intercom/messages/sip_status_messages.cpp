/*
 * Maps the SIP status, session and registration messages to JSON through one static field table
 * per type. Lists, single records and plain values follow different rules when their key is
 * absent, so the helper chosen in a row is part of the message's behaviour.
 */
#include "intercom/messages/sip_status_messages.h"

#include "intercom/json_record_helpers.h"
#include "json/value.h"

namespace Network::Corvane {

using namespace CorvaneCommon::Items;
using Storage::Member;
using Storage::OrEmpty;

const Storage::RecordFields<JsonMsgSipStatusList>& JsonMsgSipStatusList::Fields() {
  using M = JsonMsgSipStatusList;
  // A list is replaced as a whole: a missing key or a value that is not an array, such as {},
  // leaves it empty.
  static const Storage::RecordFields<M> fields{
      Member(L"Abonents", &M::Abonents).Item(List<CorvaneCommon::AbonentSipStatusInfo>()),
  };
  return fields;
}

const Storage::RecordFields<JsonMsgSipSessionInfoList>& JsonMsgSipSessionInfoList::Fields() {
  using M = JsonMsgSipSessionInfoList;
  // Uses the same key as JsonMsgSipStatusList with another element type, so the key alone does not
  // tell the two messages apart.
  static const Storage::RecordFields<M> fields{
      Member(L"Abonents", &M::Abonents).Item(List<CorvaneCommon::SipAbonentSessionInfo>()),
  };
  return fields;
}

const Storage::RecordFields<JsonMsgAbonentSipSessionInfo>& JsonMsgAbonentSipSessionInfo::Fields() {
  using M = JsonMsgAbonentSipSessionInfo;
  // Unlike the lists, a record whose key is missing keeps what the message held before the read.
  static const Storage::RecordFields<M> fields{
      Member(L"SessionInfo", &M::SessionInfo).Item(KeptRecord<CorvaneCommon::SipAbonentSessionInfo>()),
  };
  return fields;
}

const Storage::RecordFields<JsonMsgReqAbonentSipSessionInfo>& JsonMsgReqAbonentSipSessionInfo::Fields() {
  using M = JsonMsgReqAbonentSipSessionInfo;
  static const Storage::RecordFields<M> fields{
      Member(L"Abonent", &M::Abonent).Item(KeptRecord<CorvaneCommon::IntercomAbonentRef>()),
  };
  return fields;
}

const Storage::RecordFields<JsonMsgSipAriConnectionState>& JsonMsgSipAriConnectionState::Fields() {
  using M = JsonMsgSipAriConnectionState;
  // Numbers count as well as literals: 1 reads as true and 0 as false, while "yes" or an array
  // reads as false.
  static const Storage::RecordFields<M> fields{OrEmpty(L"connected", &M::connected)};
  return fields;
}

const Storage::RecordFields<JsonMsgDeleteRegistrationById>& JsonMsgDeleteRegistrationById::Fields() {
  using M = JsonMsgDeleteRegistrationById;
  static const Storage::RecordFields<M> fields{OrEmpty(L"AbonentId", &M::AbonentId)};
  return fields;
}

}  // namespace Network::Corvane
