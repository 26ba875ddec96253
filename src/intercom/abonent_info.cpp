/*
 * Maps three abonent records to and from JSON. Each type has one field table, and its ToJson and
 * FromJson run the same table, so a member added there is both written and read. The types differ
 * in what they check or clear around that table.
 */
#include "intercom/abonent_info.h"

#include "core/record_fields.h"
#include "intercom/json_record_helpers.h"
#include "json/value.h"

namespace CorvaneCommon {

using Storage::Fresh;
using Storage::Member;

const Storage::RecordFields<AbonentInfo>& AbonentInfo::Fields() {
  using S = AbonentInfo;
  // Built on the first call and shared by all later ones; the language makes that first
  // construction thread-safe. The member pointers carry no object, so one table serves every
  // AbonentInfo.
  static const Storage::RecordFields<S> fields{
      Member(L"Ref", &S::Ref).Item(Items::KeptRecord<IntercomAbonentRef>()),
      Fresh(L"Name", &S::Name),
      Fresh(L"CellType", &S::CellType),
      // A missing "Caps" is WithoutControl, a misspelt one the table's WithControl.
      Fresh(L"Caps", &S::Caps),
      Fresh(L"DevType", &S::DevType),
      Member(L"SipStatus", &S::Sip).Item(Items::OptionalName<SipStatus>()),
      Member(L"DesktopSystemName", &S::DesktopSystemName).Item(Items::OptionalName<SystemName>()),
  };
  return fields;
}

void AbonentInfo::ToJson(JSON::Value& target) const { Fields().Write(*this, target); }

bool AbonentInfo::FromJson(const JSON::Value& source) {
  // "Ref" is the one member whose absence rejects the record. The check comes before the table
  // runs, so a refused source leaves this object untouched.
  if (!FindMember(source, L"Ref")) return false;
  return Fields().Read(source, *this);
}

const Storage::RecordFields<AbonentStateInfo>& AbonentStateInfo::Fields() {
  using S = AbonentStateInfo;
  static const Storage::RecordFields<S> fields{
      Member(L"Info", &S::Info).Item(Items::KeptRecord<AbonentInfo>()),
      Member(L"IcomState", &S::IcomState).Item(Items::KeptRecord<IntercomState>()),
      Fresh(L"NetStatus", &S::NetStatus),
      Fresh(L"IsIgnoringConnection", &S::IsIgnoringConnection),
  };
  return fields;
}

void AbonentStateInfo::ToJson(JSON::Value& target) const { Fields().Write(*this, target); }
bool AbonentStateInfo::FromJson(const JSON::Value& source) { return Fields().Read(source, *this); }

const Storage::RecordFields<AggrPartnerInfo>& AggrPartnerInfo::Fields() {
  using S = AggrPartnerInfo;
  // The two StrictName items are given Off and NetDisconnected, the values that stand for no
  // connection.
  static const Storage::RecordFields<S> fields{
      Member(L"Self", &S::Self).Item(Items::ClearedRecord<IntercomAbonentRef>()),
      Member(L"PartnerAggrState", &S::PartnerAggrState).Item(Items::StrictName(IntercomConnectionState::Off)),
      Member(L"PartnerAggrNetStatus", &S::PartnerAggrNetStatus)
          .Item(Items::StrictName(IntercomNetworkStatus::NetDisconnected)),
  };
  return fields;
}

void AggrPartnerInfo::ToJson(JSON::Value& target) const {
  // Clears the target first, unlike the other two records here, which leave that to the table's
  // Write.
  target.Clear();
  Fields().Write(*this, target);
}

bool AggrPartnerInfo::FromJson(const JSON::Value& source) {
  // Anything but a JSON object is refused before a field is touched.
  if (source.GetType() != JSON::ValueType::Object) return false;
  return Fields().Read(source, *this);
}

}  // namespace CorvaneCommon
