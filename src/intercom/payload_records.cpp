#include "intercom/payload_records.h"

#include "intercom/json_record_helpers.h"
#include "json/value.h"

namespace CorvaneCommon {

namespace {

PageSlotType ReadSlotType(const JSON::Value& source) {
  return PageSlotTypeFromString(source.GetWStringOr(L"SlotType", PageSlotTypeToString(PageSlotType::Source)));
}

std::optional<uint32_t> ReadOptionalIndex(const JSON::Value& source, const wchar_t* key) {
  return source.GetType() == JSON::ValueType::Object ? source.TryGetInt(key) : std::nullopt;
}

void ReadAbilitySet(const JSON::Value& names, std::set<EConnectionSpecialAbility>& out) {
  if (names.GetType() != JSON::ValueType::Array) return;
  const auto& table = EConnectionSpecialAbilityNameTable().Names();
  for (size_t i = 0; i < names.ArraySize(); ++i) {
    const JSON::Value& name = names[i];
    if (name.GetType() != JSON::ValueType::String) return;
    auto it = table.find(name.GetWString());
    if (it != table.end()) out.insert(it->second);
  }
}

void WriteAbilitySet(JSON::Value& target, const std::set<EConnectionSpecialAbility>& set) {
  target.MakeArray();
  if (set.empty()) {
    target[size_t{0}] = EConnectionSpecialAbilityToString(EConnectionSpecialAbility::None);
    return;
  }
  size_t i = 0;
  for (EConnectionSpecialAbility a : set) target[i++] = EConnectionSpecialAbilityToString(a);
}

}  // namespace

void Vq5xxPageInfo::ToJson(JSON::Value& target) const {
  target[L"Number"] = Number;
  target[L"Name"] = Name;
}

bool Vq5xxPageInfo::FromJson(const JSON::Value& source) {
  Number = source.GetInt32Or(L"Number", 0);
  Name = source.GetWStringOr(L"Name", L"");
  return true;
}

void CommutatorAbonentsRowState::ToJson(JSON::Value& target) const {
  target[L"SlotType"] = PageSlotTypeToString(SlotType);
  if (SelectedPageNumber) target[L"SelectedPageNumber"] = *SelectedPageNumber;
  if (Pages) target.SetArray<Vq5xxPageInfo>(L"Pages", *Pages, &WriteArrayElement<Vq5xxPageInfo>);
}

bool CommutatorAbonentsRowState::FromJson(const JSON::Value& source) {
  SlotType = ReadSlotType(source);
  SelectedPageNumber = ReadOptionalIndex(source, L"SelectedPageNumber");
  if (FindMember(source, L"Pages")) {
    Pages.emplace();
    source.GetArray<Vq5xxPageInfo>(L"Pages", *Pages, &ReadArrayElement<Vq5xxPageInfo>);
  } else {
    Pages.reset();
  }
  return true;
}

void CommutatorAbonentSlotState::ToJson(JSON::Value& target) const {
  target[L"SlotType"] = PageSlotTypeToString(SlotType);
  target[L"AbonentId"] = AbonentId;
  if (NewSlot) target[L"NewSlot"] = *NewSlot;
  if (RemovedSlot) target[L"RemovedSlot"] = *RemovedSlot;
}

bool CommutatorAbonentSlotState::FromJson(const JSON::Value& source) {
  SlotType = ReadSlotType(source);
  AbonentId = source.GetWStringOr(L"AbonentId", L"");
  NewSlot = ReadOptionalIndex(source, L"NewSlot");
  RemovedSlot = ReadOptionalIndex(source, L"RemovedSlot");
  return true;
}

void AbonentPair::ToJson(JSON::Value& target) const {
  Source.ToJson(target[L"Source"]);
  Destination.ToJson(target[L"Destination"]);
}

bool AbonentPair::FromJson(const JSON::Value& source) {
  Source.Clear();
  Destination.Clear();
  Source.FromJson(source[L"Source"]);
  Destination.FromJson(source[L"Destination"]);
  return true;
}

void IcomStateAndGain::ToJson(JSON::Value& target) const {
  target[L"IcomState"] = IntercomConnectionStateToString(IcomState);
  target[L"OutGain"] = static_cast<double>(OutGain);
}

bool IcomStateAndGain::FromJson(const JSON::Value& source) {
  IcomState = IntercomConnectionStateFromString(
      source.GetWStringOr(L"IcomState", IntercomConnectionStateToString(IntercomConnectionState::Off)));
  OutGain = source.GetFloatOr(L"OutGain", 0.0f);
  return true;
}

void SpecialAbilities::ToJson(JSON::Value& target) const {
  target.MakeArray();
  WriteAbilitySet(target[size_t{0}], First);
  WriteAbilitySet(target[size_t{1}], Second);
}

bool SpecialAbilities::FromJson(const JSON::Value& source) {
  First.clear();
  Second.clear();
  if (source.GetType() != JSON::ValueType::Array) return true;
  if (source.ArraySize() > 0) ReadAbilitySet(source[size_t{0}], First);
  if (source.ArraySize() > 1) ReadAbilitySet(source[size_t{1}], Second);
  return true;
}

void ConversationSipAbonent::ToJson(JSON::Value& target) const {
  target[L"DeviceId"] = DeviceId;
  target[L"AbonentId"] = AbonentId;
  target[L"Title"] = Title;
  target[L"Status"] = SipStatusToString(Status);
}

bool ConversationSipAbonent::FromJson(const JSON::Value& source) {
  DeviceId = source.GetWStringOr(L"DeviceId", L"");
  AbonentId = source.GetWStringOr(L"AbonentId", L"");
  Title = source.GetWStringOr(L"Title", L"");
  Status = SipStatusFromString(source.GetWStringOr(L"Status", SipStatusToString(SipStatus::Disabled)));
  return true;
}

}  // namespace CorvaneCommon
