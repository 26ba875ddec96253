#include "intercom/abonent_info.h"

#include "intercom/json_record_helpers.h"
#include "json/value.h"

namespace CorvaneCommon {

void AbonentInfo::ToJson(JSON::Value& target) const {
  Ref.ToJson(target[L"Ref"]);
  target[L"Name"] = Name;
  target[L"CellType"] = AbonentCellTypeToString(CellType);
  target[L"Caps"] = IntercomPartnerCapsToString(Caps);
  target[L"DevType"] = DeviceTypeToString(DevType);
  if (Sip) target[L"SipStatus"] = SipStatusToString(*Sip);
  if (DesktopSystemName) target[L"DesktopSystemName"] = SystemNameToString(*DesktopSystemName);
}

bool AbonentInfo::FromJson(const JSON::Value& source) {
  const JSON::Value* ref = FindMember(source, L"Ref");
  if (!ref || !Ref.FromJson(*ref)) return false;
  Name = source.GetWStringOr(L"Name", L"");
  CellType = AbonentCellTypeFromString(
      source.GetWStringOr(L"CellType", AbonentCellTypeToString(AbonentCellType::Regular)));
  // A missing "Caps" is WithoutControl, a misspelt one the table's WithControl.
  Caps = IntercomPartnerCapsFromString(
      source.GetWStringOr(L"Caps", IntercomPartnerCapsToString(IntercomPartnerCaps::WithoutControl)));
  DevType = DeviceTypeFromString(source.GetWStringOr(L"DevType", DeviceTypeToString(DeviceType::None)));
  const JSON::Value* sip = FindMember(source, L"SipStatus");
  Sip = sip && sip->GetType() == JSON::ValueType::String
            ? std::optional(SipStatusFromString(sip->GetWString()))
            : std::nullopt;
  const JSON::Value* system = FindMember(source, L"DesktopSystemName");
  DesktopSystemName = system && system->GetType() == JSON::ValueType::String
                          ? std::optional(SystemNameFromString(system->GetWString()))
                          : std::nullopt;
  return true;
}

void AbonentStateInfo::ToJson(JSON::Value& target) const {
  Info.ToJson(target[L"Info"]);
  IcomState.ToJson(target[L"IcomState"]);
  target[L"NetStatus"] = IntercomNetworkStatusToString(NetStatus);
  target[L"IsIgnoringConnection"] = IsIgnoringConnection;
}

bool AbonentStateInfo::FromJson(const JSON::Value& source) {
  if (const JSON::Value* info = FindMember(source, L"Info")) Info.FromJson(*info);
  if (const JSON::Value* state = FindMember(source, L"IcomState")) IcomState.FromJson(*state);
  NetStatus = IntercomNetworkStatusFromString(source.GetWStringOr(
      L"NetStatus", IntercomNetworkStatusToString(IntercomNetworkStatus::NetDisconnected)));
  IsIgnoringConnection = source.GetBoolOr(L"IsIgnoringConnection", false);
  return true;
}

void AggrPartnerInfo::ToJson(JSON::Value& target) const {
  target.Clear();
  Self.ToJson(target[L"Self"]);
  target[L"PartnerAggrState"] = IntercomConnectionStateToString(PartnerAggrState);
  target[L"PartnerAggrNetStatus"] = IntercomNetworkStatusToString(PartnerAggrNetStatus);
}

bool AggrPartnerInfo::FromJson(const JSON::Value& source) {
  if (source.GetType() != JSON::ValueType::Object) return false;
  Self.Clear();
  if (const JSON::Value* self = source.FindItem(L"Self")) Self.FromJson(*self);
  const JSON::Value* state = source.FindItem(L"PartnerAggrState");
  PartnerAggrState =
      state ? IntercomConnectionStateFromString(state->GetWString()) : IntercomConnectionState::Off;
  const JSON::Value* net = source.FindItem(L"PartnerAggrNetStatus");
  PartnerAggrNetStatus =
      net ? IntercomNetworkStatusFromString(net->GetWString()) : IntercomNetworkStatus::NetDisconnected;
  return true;
}

}  // namespace CorvaneCommon
