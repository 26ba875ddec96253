/*
 * Ties the JSON keys of the SIP call messages to their C++ members. Each Fields() hands out one
 * table per message type, whose rows name a key, the member behind it and, where needed, a special
 * rule for reading or writing. The tables are function-local statics, so they are built on the
 * first call and shared by later ones. The key literals are the wire format: a member can be
 * renamed freely, a key cannot.
 */
#include "intercom/messages/sip_call_messages.h"

#include "intercom/json_record_helpers.h"
#include "json/value.h"

namespace Network::Corvane {

using CorvaneCommon::IntercomAbonentRef;
using CorvaneCommon::Items::ClearedRecord;
using Storage::Member;
using Storage::OrEmpty;

const Storage::RecordFields<JsonMsgMakeSipCall>& JsonMsgMakeSipCall::Fields() {
  using M = JsonMsgMakeSipCall;
  static const Storage::RecordFields<M> fields{
      Member(L"CrvAbonent", &M::CrvAbonent).Item(ClearedRecord<IntercomAbonentRef>()),
      OrEmpty(L"DestSipAddr", &M::DestSipAddr),
  };
  return fields;
}

const Storage::RecordFields<JsonMsgReqMakeSipCall>& JsonMsgReqMakeSipCall::Fields() {
  using M = JsonMsgReqMakeSipCall;
  // Holds just the two members this request adds. The key-set test also expects CrvAbonent and
  // DestSipAddr in its JSON, so those are handled outside this table.
  static const Storage::RecordFields<M> fields{
      Member(L"AskingAbonent", &M::AskingAbonent).Item(ClearedRecord<IntercomAbonentRef>()),
      Member(L"ConnectionId", &M::ConnectionId).Reads([](const JSON::Value& source, M& m) {
        // A missing key leaves ConnectionId as it was, where OrEmpty would clear it, and a value
        // that is not a string throws.
        if (const JSON::Value* id = CorvaneCommon::FindMember(source, L"ConnectionId"))
          m.ConnectionId = id->GetWString();
      }),
  };
  return fields;
}

const Storage::RecordFields<JsonMsgSipAbonentHangup>& JsonMsgSipAbonentHangup::Fields() {
  using M = JsonMsgSipAbonentHangup;
  static const Storage::RecordFields<M> fields{
      Member(L"CrvAbonent", &M::CrvAbonent).Item(ClearedRecord<IntercomAbonentRef>()),
  };
  return fields;
}

const Storage::RecordFields<JsonMsgReqSipAbonentHangup>& JsonMsgReqSipAbonentHangup::Fields() {
  using M = JsonMsgReqSipAbonentHangup;
  static const Storage::RecordFields<M> fields{
      Member(L"AskingAbonent", &M::AskingAbonent).Item(ClearedRecord<IntercomAbonentRef>()),
  };
  return fields;
}

const Storage::RecordFields<JsonMsgSendDTMF>& JsonMsgSendDTMF::Fields() {
  using M = JsonMsgSendDTMF;
  static const Storage::RecordFields<M> fields{
      Member(L"CrvAbonent", &M::CrvAbonent).Item(ClearedRecord<IntercomAbonentRef>()),
      OrEmpty(L"DTMF", &M::DTMF),
  };
  return fields;
}

const Storage::RecordFields<JsonMsgSipAssistantCall>& JsonMsgSipAssistantCall::Fields() {
  using M = JsonMsgSipAssistantCall;
  static const Storage::RecordFields<M> fields{
      Member(L"CrvAbonent", &M::CrvAbonent).Item(ClearedRecord<IntercomAbonentRef>()),
      OrEmpty(L"CalleeUri", &M::CalleeUri),
  };
  return fields;
}

const Storage::RecordFields<JsonMsgSipError>& JsonMsgSipError::Fields() {
  using M = JsonMsgSipError;
  // On reading, 486 stays 486, while a missing key, the text "486" or the number 4294967295 gives
  // 0.
  static const Storage::RecordFields<M> fields{
      Member(L"CrvAbonent", &M::CrvAbonent).Item(ClearedRecord<IntercomAbonentRef>()),
      OrEmpty(L"SipError", &M::SipError).Writes(CorvaneCommon::Items::WriteUnsigned),
  };
  return fields;
}

const Storage::RecordFields<JsonMsgSipHybridOnAirState>& JsonMsgSipHybridOnAirState::Fields() {
  using M = JsonMsgSipHybridOnAirState;
  // A missing key or a number reads as OffAir, but a name that is not recognised does not:
  // "offair" in lower case reads as OnAir.
  static const Storage::RecordFields<M> fields{
      Member(L"CrvAbonent", &M::CrvAbonent).Item(ClearedRecord<IntercomAbonentRef>()),
      Member(L"HybridOnAirState", &M::HybridOnAirState).WhenMissing(CorvaneCommon::TelHybridOnAirState::OffAir),
  };
  return fields;
}

}  // namespace Network::Corvane
