/*
 * Describes how the SIP status, number, transport and session records map to JSON. Each record has
 * a Fields() table that pairs keys with members, and its ToJson and FromJson both run through that
 * table, so one entry serves both directions. The tables are function-local statics, built on
 * first use and shared by later calls. Nested records state in their entry whether a read clears
 * the old value or keeps it when the key is missing.
 */
#include "intercom/sip_records.h"

#include "core/record_fields.h"
#include "intercom/json_record_helpers.h"
#include "json/value.h"

namespace CorvaneCommon {

using Storage::Fresh;
using Storage::Member;

const Storage::RecordFields<SipAbonentStatus>& SipAbonentStatus::Fields() {
  using S = SipAbonentStatus;
  // Built once, on the first call; C++ makes that initialisation thread-safe. The returned
  // reference stays valid because the table has static storage.
  static const Storage::RecordFields<S> fields{
      Fresh(L"AbonentId", &S::AbonentId), Fresh(L"Active", &S::Active),
      Fresh(L"Status", &S::Status),       Fresh(L"ErrorStr", &S::ErrorStr),
      Fresh(L"StartTime", &S::StartTime), Fresh(L"EndTime", &S::EndTime),
  };
  return fields;
}

const Storage::RecordFields<SipAccountStatus>& SipAccountStatus::Fields() {
  using S = SipAccountStatus;
  static const Storage::RecordFields<S> fields{
      Fresh(L"AccountId", &S::AccountId),   Fresh(L"AccountUri", &S::AccountUri),
      Fresh(L"RegStatus", &S::RegStatus),   Fresh(L"Configured", &S::Configured),
      Fresh(L"LastReason", &S::LastReason),
  };
  return fields;
}

const Storage::RecordFields<SipCallStatus>& SipCallStatus::Fields() {
  using S = SipCallStatus;
  // CallState is an enum member and travels as its name from the SipCallState table, while
  // Direction is read and written as plain text such as "Incoming".
  static const Storage::RecordFields<S> fields{
      Fresh(L"CallId", &S::CallId),           Fresh(L"AccountId", &S::AccountId),
      Fresh(L"RemoteUri", &S::RemoteUri),     Fresh(L"CallerId", &S::CallerId),
      Fresh(L"DisplayName", &S::DisplayName), Fresh(L"CallState", &S::CallState),
      Fresh(L"Direction", &S::Direction),
  };
  return fields;
}

const Storage::RecordFields<SipNumberInfo>& SipNumberInfo::Fields() {
  using S = SipNumberInfo;
  static const Storage::RecordFields<S> fields{Fresh(L"Number", &S::Number), Fresh(L"IsDefault", &S::IsDefault)};
  return fields;
}

const Storage::RecordFields<CalledNumberInfo>& CalledNumberInfo::Fields() {
  using S = CalledNumberInfo;
  static const Storage::RecordFields<S> fields{
      Fresh(L"Number", &S::Number),
      Fresh(L"SipDeviceId", &S::SipDeviceId),
      Fresh(L"SipAbonentId", &S::SipAbonentId),
  };
  return fields;
}

const Storage::RecordFields<SipTransportInfo>& SipTransportInfo::Fields() {
  using S = SipTransportInfo;
  // PortRange is the one entry here with its own reader; the others use the standard handling for
  // their member type.
  static const Storage::RecordFields<S> fields{
      Fresh(L"InternalKey", &S::InternalKey),
      Fresh(L"InternalId", &S::InternalId),
      Fresh(L"UserName", &S::UserName),
      Fresh(L"Port", &S::Port),
      Fresh(L"PortRange", &S::PortRange).Reads([](const JSON::Value& source, S& s) {
        // PortRangeStart is looked up first and wins over PortRange when both are present: 5000
        // and 6000 give 5000.
        const JSON::Value* rangeStart = FindMember(source, L"PortRangeStart");
        // The two keys differ in strictness. GetInt32 throws when PortRangeStart is not a number,
        // whereas a missing or non-numeric PortRange quietly becomes 4000, so "6000" in quotes
        // also gives 4000.
        s.PortRange = rangeStart ? rangeStart->GetInt32() : source.GetInt32Or(L"PortRange", 4000);
      }),
      Fresh(L"BindAddress", &S::BindAddress),
      Fresh(L"PublicAddress", &S::PublicAddress),
      Fresh(L"Type", &S::Type),
      Fresh(L"InternalInfo", &S::InternalInfo),
  };
  return fields;
}

const Storage::RecordFields<AbonentSipStatusInfo>& AbonentSipStatusInfo::Fields() {
  using S = AbonentSipStatusInfo;
  // The JSON key of the Status member is "SipStatus", not the member's name, so renaming either
  // one must leave the other alone.
  static const Storage::RecordFields<S> fields{
      Fresh(L"SelfIndex", &S::SelfIndex),
      Member(L"Self", &S::Self).Item(Items::ClearedRecord<IntercomAbonentRef>()),
      Fresh(L"SipStatus", &S::Status),
  };
  return fields;
}

const Storage::RecordFields<SipAbonentSessionInfo>& SipAbonentSessionInfo::Fields() {
  using S = SipAbonentSessionInfo;
  // A read into a session that already holds values treats its parts differently. Self is reset
  // when its key is missing, but the three statuses keep their old content, so an update may carry
  // just the status that changed.
  static const Storage::RecordFields<S> fields{
      Member(L"Self", &S::Self).Item(Items::ClearedRecord<IntercomAbonentRef>()),
      Member(L"LastAbonentStatus", &S::LastAbonentStatus).Item(Items::KeptRecord<SipAbonentStatus>()),
      Member(L"LastCallStatus", &S::LastCallStatus).Item(Items::KeptRecord<SipCallStatus>()),
      Member(L"LastAccountStatus", &S::LastAccountStatus).Item(Items::KeptRecord<SipAccountStatus>()),
  };
  return fields;
}

void SipAbonentStatus::ToJson(JSON::Value& target) const { Fields().Write(*this, target); }
bool SipAbonentStatus::FromJson(const JSON::Value& source) { return Fields().Read(source, *this); }

void SipAccountStatus::ToJson(JSON::Value& target) const { Fields().Write(*this, target); }
bool SipAccountStatus::FromJson(const JSON::Value& source) { return Fields().Read(source, *this); }

void SipCallStatus::ToJson(JSON::Value& target) const { Fields().Write(*this, target); }
bool SipCallStatus::FromJson(const JSON::Value& source) { return Fields().Read(source, *this); }

void SipNumberInfo::ToJson(JSON::Value& target) const { Fields().Write(*this, target); }
bool SipNumberInfo::FromJson(const JSON::Value& source) { return Fields().Read(source, *this); }

void CalledNumberInfo::ToJson(JSON::Value& target) const { Fields().Write(*this, target); }
bool CalledNumberInfo::FromJson(const JSON::Value& source) { return Fields().Read(source, *this); }

void SipTransportInfo::ToJson(JSON::Value& target) const { Fields().Write(*this, target); }
// Nothing here catches the JSON::Exception that a non-numeric PortRangeStart raises, so callers
// get either a result or an exception.
bool SipTransportInfo::FromJson(const JSON::Value& source) { return Fields().Read(source, *this); }

void AbonentSipStatusInfo::ToJson(JSON::Value& target) const { Fields().Write(*this, target); }
bool AbonentSipStatusInfo::FromJson(const JSON::Value& source) { return Fields().Read(source, *this); }

void SipAbonentSessionInfo::ToJson(JSON::Value& target) const { Fields().Write(*this, target); }
// With only LastCallStatus in the source, LastAbonentStatus and LastAccountStatus are left as they
// were and Self becomes a default reference.
bool SipAbonentSessionInfo::FromJson(const JSON::Value& source) { return Fields().Read(source, *this); }

}  // namespace CorvaneCommon
