#include "intercom/sip_records.h"

#include "intercom/json_record_helpers.h"
#include "json/value.h"

namespace CorvaneCommon {

void SipAbonentStatus::ToJson(JSON::Value& target) const {
  target[L"AbonentId"] = AbonentId;
  target[L"Active"] = Active;
  target[L"Status"] = SipStatusToString(Status);
  target[L"ErrorStr"] = ErrorStr;
  target[L"StartTime"] = StartTime;
  target[L"EndTime"] = EndTime;
}

bool SipAbonentStatus::FromJson(const JSON::Value& source) {
  AbonentId = source.GetWStringOr(L"AbonentId", L"");
  Active = source.GetBoolOr(L"Active", false);
  Status = SipStatusFromString(source.GetWStringOr(L"Status", SipStatusToString(SipStatus::Disabled)));
  ErrorStr = source.GetWStringOr(L"ErrorStr", L"");
  StartTime = source.GetWStringOr(L"StartTime", L"");
  EndTime = source.GetWStringOr(L"EndTime", L"");
  return true;
}

void SipAccountStatus::ToJson(JSON::Value& target) const {
  target[L"AccountId"] = AccountId;
  target[L"AccountUri"] = AccountUri;
  target[L"RegStatus"] = RegStatus;
  target[L"Configured"] = Configured;
  target[L"LastReason"] = LastReason;
}

bool SipAccountStatus::FromJson(const JSON::Value& source) {
  AccountId = source.GetInt32Or(L"AccountId", -1);
  AccountUri = source.GetWStringOr(L"AccountUri", L"");
  RegStatus = source.GetWStringOr(L"RegStatus", L"");
  Configured = source.GetBoolOr(L"Configured", false);
  LastReason = source.GetWStringOr(L"LastReason", L"");
  return true;
}

void SipCallStatus::ToJson(JSON::Value& target) const {
  target[L"CallId"] = CallId;
  target[L"AccountId"] = AccountId;
  target[L"RemoteUri"] = RemoteUri;
  target[L"CallerId"] = CallerId;
  target[L"DisplayName"] = DisplayName;
  target[L"CallState"] = SipCallStateToString(CallState);
  target[L"Direction"] = Direction;
}

bool SipCallStatus::FromJson(const JSON::Value& source) {
  CallId = source.GetInt32Or(L"CallId", -1);
  AccountId = source.GetInt32Or(L"AccountId", -1);
  RemoteUri = source.GetWStringOr(L"RemoteUri", L"");
  CallerId = source.GetWStringOr(L"CallerId", L"");
  DisplayName = source.GetWStringOr(L"DisplayName", L"");
  CallState =
      SipCallStateFromString(source.GetWStringOr(L"CallState", SipCallStateToString(SipCallState::NONE)));
  Direction = source.GetWStringOr(L"Direction", L"");
  return true;
}

void SipNumberInfo::ToJson(JSON::Value& target) const {
  target[L"Number"] = Number;
  target[L"IsDefault"] = IsDefault;
}

bool SipNumberInfo::FromJson(const JSON::Value& source) {
  Number = source.GetWStringOr(L"Number", L"");
  IsDefault = source.GetBoolOr(L"IsDefault", false);
  return true;
}

void CalledNumberInfo::ToJson(JSON::Value& target) const {
  target[L"Number"] = Number;
  target[L"SipDeviceId"] = SipDeviceId;
  target[L"SipAbonentId"] = SipAbonentId;
}

bool CalledNumberInfo::FromJson(const JSON::Value& source) {
  Number = source.GetWStringOr(L"Number", L"");
  SipDeviceId = source.GetWStringOr(L"SipDeviceId", L"");
  SipAbonentId = source.GetWStringOr(L"SipAbonentId", L"");
  return true;
}

void SipTransportInfo::ToJson(JSON::Value& target) const {
  target[L"InternalKey"] = InternalKey;
  target[L"InternalId"] = InternalId;
  target[L"UserName"] = UserName;
  target[L"Port"] = Port;
  target[L"PortRange"] = PortRange;
  target[L"BindAddress"] = BindAddress;
  target[L"PublicAddress"] = PublicAddress;
  target[L"Type"] = SipTransportTypeToString(Type);
  target[L"InternalInfo"] = InternalInfo;
}

bool SipTransportInfo::FromJson(const JSON::Value& source) {
  InternalKey = source.GetWStringOr(L"InternalKey", L"");
  InternalId = source.GetInt32Or(L"InternalId", -1);
  UserName = source.GetWStringOr(L"UserName", L"");
  Port = source.GetInt32Or(L"Port", 5060);
  const JSON::Value* rangeStart = FindMember(source, L"PortRangeStart");
  PortRange = rangeStart ? rangeStart->GetInt32() : source.GetInt32Or(L"PortRange", 4000);
  BindAddress = source.GetWStringOr(L"BindAddress", L"");
  PublicAddress = source.GetWStringOr(L"PublicAddress", L"");
  Type = SipTransportTypeFromString(
      source.GetWStringOr(L"Type", SipTransportTypeToString(SipTransportType::UDP)));
  InternalInfo = source.GetWStringOr(L"InternalInfo", L"");
  return true;
}

void AbonentSipStatusInfo::ToJson(JSON::Value& target) const {
  target[L"SelfIndex"] = SelfIndex;
  Self.ToJson(target[L"Self"]);
  target[L"SipStatus"] = SipStatusToString(Status);
}

bool AbonentSipStatusInfo::FromJson(const JSON::Value& source) {
  SelfIndex = source.GetInt32Or(L"SelfIndex", -1);
  Self.Clear();
  if (const JSON::Value* self = FindMember(source, L"Self")) Self.FromJson(*self);
  Status = SipStatusFromString(source.GetWStringOr(L"SipStatus", SipStatusToString(SipStatus::Disabled)));
  return true;
}

void SipAbonentSessionInfo::ToJson(JSON::Value& target) const {
  Self.ToJson(target[L"Self"]);
  LastAbonentStatus.ToJson(target[L"LastAbonentStatus"]);
  LastCallStatus.ToJson(target[L"LastCallStatus"]);
  LastAccountStatus.ToJson(target[L"LastAccountStatus"]);
}

bool SipAbonentSessionInfo::FromJson(const JSON::Value& source) {
  Self.Clear();
  if (source.GetType() != JSON::ValueType::Object) return true;
  if (const JSON::Value* item = source.FindItem(L"Self")) Self.FromJson(*item);
  if (const JSON::Value* item = source.FindItem(L"LastAbonentStatus")) LastAbonentStatus.FromJson(*item);
  if (const JSON::Value* item = source.FindItem(L"LastCallStatus")) LastCallStatus.FromJson(*item);
  if (const JSON::Value* item = source.FindItem(L"LastAccountStatus")) LastAccountStatus.FromJson(*item);
  return true;
}

}  // namespace CorvaneCommon
