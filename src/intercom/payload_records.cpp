/*
 * Converts the small intercom payload records to and from JSON. Most of them describe their keys
 * in a table returned by Fields(), and their ToJson and FromJson only hand the object to that
 * table, so one entry serves both directions. Two records are handled by hand: the abonent pair
 * delegates to its two sides, and the special abilities become an array of two name lists. The key
 * texts are the stored or transmitted format, so changing one changes what other readers and
 * writers must use.
 */
#include "intercom/payload_records.h"

#include "core/record_fields.h"
#include "intercom/json_record_helpers.h"
#include "json/value.h"

namespace CorvaneCommon {

using Storage::Fresh;
using Storage::Member;

namespace {

// Adds to out without clearing it; the caller does that. Unknown names are skipped, but the first
// item that is not a string ends the reading, and names before it stay. A value that is not an
// array adds nothing.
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

// An empty set is written as a list holding the name of None, not as []. Otherwise the names
// follow the order of the enum values, because std::set iterates sorted.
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

const Storage::RecordFields<Vq5xxPageInfo>& Vq5xxPageInfo::Fields() {
  using S = Vq5xxPageInfo;
  // Built on the first call and then shared by all objects of the type, so it must hold only
  // member pointers and keys, no state of a single record.
  static const Storage::RecordFields<S> fields{Fresh(L"Number", &S::Number), Fresh(L"Name", &S::Name)};
  return fields;
}

const Storage::RecordFields<CommutatorAbonentsRowState>& CommutatorAbonentsRowState::Fields() {
  using S = CommutatorAbonentsRowState;
  static const Storage::RecordFields<S> fields{
      Fresh(L"SlotType", &S::SlotType),
      Member(L"SelectedPageNumber", &S::SelectedPageNumber).Item(Items::OptionalIndex()),
      Member(L"Pages", &S::Pages).Item(Items::OptionalList<Vq5xxPageInfo>()),
  };
  return fields;
}

const Storage::RecordFields<CommutatorAbonentSlotState>& CommutatorAbonentSlotState::Fields() {
  using S = CommutatorAbonentSlotState;
  static const Storage::RecordFields<S> fields{
      Fresh(L"SlotType", &S::SlotType),
      Fresh(L"AbonentId", &S::AbonentId),
      Member(L"NewSlot", &S::NewSlot).Item(Items::OptionalIndex()),
      Member(L"RemovedSlot", &S::RemovedSlot).Item(Items::OptionalIndex()),
  };
  return fields;
}

void AbonentPair::ToJson(JSON::Value& target) const {
  Source.ToJson(target[L"Source"]);
  Destination.ToJson(target[L"Destination"]);
}

// Both sides are cleared before either is read; a missing side throws.
bool AbonentPair::FromJson(const JSON::Value& source) {
  Source.Clear();
  Destination.Clear();
  // The results of the two nested reads are not passed on. If Destination is missing, Source has
  // already been read when the exception leaves, so the pair is then half filled.
  Source.FromJson(source[L"Source"]);
  Destination.FromJson(source[L"Destination"]);
  return true;
}

const Storage::RecordFields<IcomStateAndGain>& IcomStateAndGain::Fields() {
  using S = IcomStateAndGain;
  static const Storage::RecordFields<S> fields{Fresh(L"IcomState", &S::IcomState), Fresh(L"OutGain", &S::OutGain)};
  return fields;
}

// The position tells the sets apart, so both are written even when empty. With First empty the
// array starts with a list holding only the None name, and Second keeps index 1.
void SpecialAbilities::ToJson(JSON::Value& target) const {
  target.MakeArray();
  WriteAbilitySet(target[size_t{0}], First);
  WriteAbilitySet(target[size_t{1}], Second);
}

// Both sets are cleared first, so a value that is not an array gives two empty sets and still
// returns true. With one element only First is filled, and elements after the second are ignored.
bool SpecialAbilities::FromJson(const JSON::Value& source) {
  First.clear();
  Second.clear();
  if (source.GetType() != JSON::ValueType::Array) return true;
  if (source.ArraySize() > 0) ReadAbilitySet(source[size_t{0}], First);
  if (source.ArraySize() > 1) ReadAbilitySet(source[size_t{1}], Second);
  return true;
}

const Storage::RecordFields<ConversationSipAbonent>& ConversationSipAbonent::Fields() {
  using S = ConversationSipAbonent;
  static const Storage::RecordFields<S> fields{
      Fresh(L"DeviceId", &S::DeviceId),
      Fresh(L"AbonentId", &S::AbonentId),
      Fresh(L"Title", &S::Title),
      Fresh(L"Status", &S::Status),
  };
  return fields;
}

void Vq5xxPageInfo::ToJson(JSON::Value& target) const { Fields().Write(*this, target); }
bool Vq5xxPageInfo::FromJson(const JSON::Value& source) { return Fields().Read(source, *this); }

void CommutatorAbonentsRowState::ToJson(JSON::Value& target) const { Fields().Write(*this, target); }
bool CommutatorAbonentsRowState::FromJson(const JSON::Value& source) { return Fields().Read(source, *this); }

void CommutatorAbonentSlotState::ToJson(JSON::Value& target) const { Fields().Write(*this, target); }
bool CommutatorAbonentSlotState::FromJson(const JSON::Value& source) { return Fields().Read(source, *this); }

void IcomStateAndGain::ToJson(JSON::Value& target) const { Fields().Write(*this, target); }
bool IcomStateAndGain::FromJson(const JSON::Value& source) { return Fields().Read(source, *this); }

void ConversationSipAbonent::ToJson(JSON::Value& target) const { Fields().Write(*this, target); }
bool ConversationSipAbonent::FromJson(const JSON::Value& source) { return Fields().Read(source, *this); }

}  // namespace CorvaneCommon
