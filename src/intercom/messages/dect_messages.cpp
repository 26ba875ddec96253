/*
 * Describes the DECT records and messages as tables of fields, each linking a JSON key to a
 * member; one table serves both reading and writing, so the two can't drift apart. Each table is
 * built on the first call of its Fields and shared from then on. The records' ToJson and FromJson
 * just run their table, and messages embed these records singly or as lists. What a missing key
 * does depends on how the field is declared, which matters when an object already in use is read
 * into again.
 */
#include "intercom/messages/dect_messages.h"

#include "intercom/json_record_helpers.h"
#include "json/value.h"

namespace CorvaneCommon {

using Items::WriteUnsigned;
using Storage::Fresh;
using Storage::Member;
using Storage::OrEmpty;

// An item of the wrong kind does not fail the list it stands in: {"UnitId":5,"ChannelNum":-1}
// gives an element equal to a new one.
const Storage::RecordFields<DectUnregistrationInfo>& DectUnregistrationInfo::Fields() {
  using S = DectUnregistrationInfo;
  static const Storage::RecordFields<S> fields{Fresh(L"UnitId", &S::UnitId), Fresh(L"ChannelNum", &S::ChannelNum)};
  return fields;
}

// The fields differ when their key is missing. A state record is then read from an empty object
// and takes its defaults, while NetworkState keeps the value it had.
const Storage::RecordFields<DectPartnerInfo>& DectPartnerInfo::Fields() {
  using S = DectPartnerInfo;
  static const Storage::RecordFields<S> fields{
      Member(L"PartnerInfo", &S::PartnerInfo).Item(Items::RecordOrEmpty<AbonentInfo>()),
      Member(L"SelfIntercomState", &S::SelfIntercomState).Item(Items::RecordOrEmpty<IntercomState>()),
      Member(L"PartnerIntercomState", &S::PartnerIntercomState).Item(Items::RecordOrEmpty<IntercomState>()),
      Member(L"NetworkState", &S::NetworkState),
  };
  return fields;
}

// A missing or unfit number reads as 0, not as the default of a new record. A new record has
// CtrlOptions 1, but reading {"RssiForConnect":90} gives 90 for that field and 0 for CtrlOptions
// and the others. A sender must therefore give the full set.
const Storage::RecordFields<DectRoamingParam>& DectRoamingParam::Fields() {
  using S = DectRoamingParam;
  static const Storage::RecordFields<S> fields{
      OrEmpty(L"RssiThrTxPowerOn", &S::RssiThrTxPowerOn).Writes(WriteUnsigned),
      OrEmpty(L"RssiForConnect", &S::RssiForConnect).Writes(WriteUnsigned),
      OrEmpty(L"RssiForTimeSlot", &S::RssiForTimeSlot).Writes(WriteUnsigned),
      OrEmpty(L"RssiMinForSearch", &S::RssiMinForSearch).Writes(WriteUnsigned),
      OrEmpty(L"ThrNonSyncForSearch", &S::ThrNonSyncForSearch).Writes(WriteUnsigned),
      OrEmpty(L"AcrcThrForSearch", &S::AcrcThrForSearch).Writes(WriteUnsigned),
      OrEmpty(L"XcrcThrForSearch", &S::XcrcThrForSearch).Writes(WriteUnsigned),
      OrEmpty(L"ZThrForSearch", &S::ZThrForSearch).Writes(WriteUnsigned),
      OrEmpty(L"ThrNonSyncForReconnect", &S::ThrNonSyncForReconnect).Writes(WriteUnsigned),
      OrEmpty(L"AcrcThrForReconnect", &S::AcrcThrForReconnect).Writes(WriteUnsigned),
      OrEmpty(L"XcrcThrForReconnect", &S::XcrcThrForReconnect).Writes(WriteUnsigned),
      OrEmpty(L"RssiValDiffForConnect", &S::RssiValDiffForConnect).Writes(WriteUnsigned),
      OrEmpty(L"CtrlOptions", &S::CtrlOptions).Writes(WriteUnsigned),
      OrEmpty(L"CtrlOfThreshold", &S::CtrlOfThreshold).Writes(WriteUnsigned),
      OrEmpty(L"TimeoutAfterSuccess", &S::TimeoutAfterSuccess).Writes(WriteUnsigned),
      OrEmpty(L"TimeoutAfterFailure", &S::TimeoutAfterFailure).Writes(WriteUnsigned),
      OrEmpty(L"ThrUnackForSearch", &S::ThrUnackForSearch).Writes(WriteUnsigned),
      OrEmpty(L"ThrUnackForReconnect", &S::ThrUnackForReconnect).Writes(WriteUnsigned),
  };
  return fields;
}

void DectUnregistrationInfo::ToJson(JSON::Value& target) const { Fields().Write(*this, target); }
bool DectUnregistrationInfo::FromJson(const JSON::Value& source) { return Fields().Read(source, *this); }

void DectPartnerInfo::ToJson(JSON::Value& target) const { Fields().Write(*this, target); }
bool DectPartnerInfo::FromJson(const JSON::Value& source) { return Fields().Read(source, *this); }

void DectRoamingParam::ToJson(JSON::Value& target) const {
  // Clears first, so that members the target held before do not stay beside the ones written here.
  target.Clear();
  Fields().Write(*this, target);
}

bool DectRoamingParam::FromJson(const JSON::Value& source) { return Fields().Read(source, *this); }

}  // namespace CorvaneCommon

namespace Network::Corvane {

using CorvaneCommon::Items::List;
using CorvaneCommon::Items::WriteUnsigned;
using Storage::Fresh;
using Storage::Member;
using Storage::OrEmpty;

// A type text that isn't known reads as the type of a new record, so one odd unit leaves the rest
// of a presence list readable.
const Storage::RecordFields<DectUnitPresenceInfo>& DectUnitPresenceInfo::Fields() {
  using S = DectUnitPresenceInfo;
  static const Storage::RecordFields<S> fields{
      Fresh(L"dect-unit-type", &S::UnitType),
      Fresh(L"dect-unit-id", &S::UnitId),
      Fresh(L"channel-num", &S::ChannelNum),
  };
  return fields;
}

void DectUnitPresenceInfo::ToJson(JSON::Value& target) const { Fields().Write(*this, target); }
bool DectUnitPresenceInfo::FromJson(const JSON::Value& source) { return Fields().Read(source, *this); }

// The list is replaced on each read: a missing key or an item that is no array leaves it empty.
// Elements that lack their keys are still appended, which keeps positions as the sender had them.
const Storage::RecordFields<JsonMsgDectUnitPresence>& JsonMsgDectUnitPresence::Fields() {
  using M = JsonMsgDectUnitPresence;
  static const Storage::RecordFields<M> fields{
      Member(L"dect-unit-presences", &M::Units).Item(List<DectUnitPresenceInfo>()),
  };
  return fields;
}

// The mode has a reader of its own, because a missing mode does not mean the default of a new
// message: that one is Direct, while a missing or unknown text reads as Roaming.
const Storage::RecordFields<JsonMsgDectRegistrationMode>& JsonMsgDectRegistrationMode::Fields() {
  using M = JsonMsgDectRegistrationMode;
  static const Storage::RecordFields<M> fields{
      Member(L"dect-registration-mode", &M::Mode)
          .Reads([](const JSON::Value& source, M& m) {
            // A missing key is passed on as an empty text and converted like any other. The mode
            // is thus assigned on every read, and a reused message doesn't keep its old one.
            m.Mode = CorvaneCommon::DectRegistrationModeFromString(
                source.GetWStringOr(L"dect-registration-mode", L""));
          }),
      OrEmpty(L"dect-number", &M::Number).Writes(WriteUnsigned),
  };
  return fields;
}

// ButtonNumber is signed but written unsigned, so -1 goes out as a number too large for the reader
// and comes back as 0. A literal -1 in the JSON is read as -1. Action is unsigned and takes no
// negative number.
const Storage::RecordFields<JsonMsgDectUnitButtonEvent>& JsonMsgDectUnitButtonEvent::Fields() {
  using M = JsonMsgDectUnitButtonEvent;
  static const Storage::RecordFields<M> fields{
      OrEmpty(L"dect-unit-id", &M::UnitId),
      OrEmpty(L"action", &M::Action),
      OrEmpty(L"button-number", &M::ButtonNumber).Writes(WriteUnsigned),
  };
  return fields;
}

const Storage::RecordFields<JsonMsgDectPartnerInfoList>& JsonMsgDectPartnerInfoList::Fields() {
  using M = JsonMsgDectPartnerInfoList;
  static const Storage::RecordFields<M> fields{
      OrEmpty(L"DectUnitId", &M::DectUnitId),
      Member(L"PartnerInfos", &M::PartnerInfos).Item(List<CorvaneCommon::DectPartnerInfo>()),
  };
  return fields;
}

// A name that isn't text reads as empty, so such a message clears the name held before.
const Storage::RecordFields<JsonMsgDectAbonentOwnName>& JsonMsgDectAbonentOwnName::Fields() {
  using M = JsonMsgDectAbonentOwnName;
  static const Storage::RecordFields<M> fields{
      OrEmpty(L"DectUnitId", &M::DectUnitId),
      OrEmpty(L"DectAbonentName", &M::DectAbonentName),
  };
  return fields;
}

// Without its key the roaming record stays as it was, while the unit id becomes empty. Once the
// key is there, the record's own rule applies and each number not given turns 0, so a partial
// record is no partial update.
const Storage::RecordFields<JsonMsgDectAbonentRoamingParam>& JsonMsgDectAbonentRoamingParam::Fields() {
  using M = JsonMsgDectAbonentRoamingParam;
  static const Storage::RecordFields<M> fields{
      OrEmpty(L"DectUnitId", &M::DectUnitId),
      Member(L"DectRoamingParam", &M::DectRoamingParam)
          .Item(CorvaneCommon::Items::KeptRecord<CorvaneCommon::DectRoamingParam>()),
  };
  return fields;
}

// Carries only the list, so a message without "Infos" reads as one that names no unit.
const Storage::RecordFields<JsonMsgDectUnregistration>& JsonMsgDectUnregistration::Fields() {
  using M = JsonMsgDectUnregistration;
  static const Storage::RecordFields<M> fields{
      Member(L"Infos", &M::Infos).Item(List<CorvaneCommon::DectUnregistrationInfo>()),
  };
  return fields;
}

}  // namespace Network::Corvane
