/*
 * Holds plain value records that travel as JSON inside other messages. Apart from AbonentPair and
 * SpecialAbilities, each record names its field table through Fields(), and ToJson and FromJson
 * turn one object into a JSON value and back. Defaulted equality goes member by member and
 * descends into nested records.
 */
#pragma once
// Records carried inside the commutator action and the conversation record.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "intercom/abonent_ref.h"
#include "intercom/intercom_enums.h"
#include "intercom/sip_enums.h"

namespace Storage {
template <class R>
class RecordFields;
}

namespace CorvaneCommon {

struct Vq5xxPageInfo {
  int32_t Number = 0;
  std::wstring Name;

  static const Storage::RecordFields<Vq5xxPageInfo>& Fields();
  void ToJson(JSON::Value& target) const;
  bool FromJson(const JSON::Value& source);
  bool operator==(const Vq5xxPageInfo&) const = default;
};

struct CommutatorAbonentsRowState {
  PageSlotType SlotType = PageSlotType::Source;
  // No value is distinct from page 0, and equality tells the two apart.
  std::optional<uint32_t> SelectedPageNumber;
  // An absent list and an empty list are different states and compare unequal.
  std::optional<std::vector<Vq5xxPageInfo>> Pages;

  static const Storage::RecordFields<CommutatorAbonentsRowState>& Fields();
  void ToJson(JSON::Value& target) const;
  bool FromJson(const JSON::Value& source);
  bool operator==(const CommutatorAbonentsRowState&) const = default;
};

struct CommutatorAbonentSlotState {
  PageSlotType SlotType = PageSlotType::Source;
  std::wstring AbonentId;
  // NewSlot and RemovedSlot are independent: either, both or neither may hold a number, and 0
  // counts as a number.
  std::optional<uint32_t> NewSlot;
  std::optional<uint32_t> RemovedSlot;

  static const Storage::RecordFields<CommutatorAbonentSlotState>& Fields();
  void ToJson(JSON::Value& target) const;
  bool FromJson(const JSON::Value& source);
  bool operator==(const CommutatorAbonentSlotState&) const = default;
};

// A Source/Destination pair; both keys are required (JSON::Exception otherwise).
struct AbonentPair {
  IntercomAbonentRef Source;
  IntercomAbonentRef Destination;

  void ToJson(JSON::Value& target) const;
  bool FromJson(const JSON::Value& source);
  bool operator==(const AbonentPair&) const = default;
};

struct IcomStateAndGain {
  IntercomConnectionState IcomState = IntercomConnectionState::Off;
  // Equality compares this exactly, so a gain that lost precision on the way makes two records
  // unequal.
  float OutGain = 0.0f;

  static const Storage::RecordFields<IcomStateAndGain>& Fields();
  void ToJson(JSON::Value& target) const;
  bool FromJson(const JSON::Value& source);
  bool operator==(const IcomStateAndGain&) const = default;
};

// Two sets of abilities, written as an array of two arrays of names; an empty set as [""].
struct SpecialAbilities {
  // A set drops duplicates and ignores insertion order, but First and Second keep their places:
  // swapping two different sets gives an unequal record.
  std::set<EConnectionSpecialAbility> First;
  std::set<EConnectionSpecialAbility> Second;

  // One filled set is enough to make this false.
  bool Empty() const { return First.empty() && Second.empty(); }
  void ToJson(JSON::Value& target) const;
  bool FromJson(const JSON::Value& source);
  bool operator==(const SpecialAbilities&) const = default;
};

struct ConversationSipAbonent {
  std::wstring DeviceId;
  std::wstring AbonentId;
  std::wstring Title;
  SipStatus Status = SipStatus::Disabled;

  static const Storage::RecordFields<ConversationSipAbonent>& Fields();
  void ToJson(JSON::Value& target) const;
  bool FromJson(const JSON::Value& source);
  bool operator==(const ConversationSipAbonent&) const = default;
};

}  // namespace CorvaneCommon
