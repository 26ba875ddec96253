/*
 * Turns conversation, group participant and page slot records into JSON and back. The two larger
 * records are driven by field tables that tie a JSON key to a record member and its read and write
 * rules; Write and Read use the same table, so both directions change together. The page slot is
 * converted by hand because its "Slots" list matters for one slot type only. Reading fills the
 * record in place: it can return false when the page slot is unreadable, or throw from a group
 * participant, and in both cases earlier entries have already been stored.
 */
#include "intercom/conversation_info.h"

#include "core/record_fields.h"
#include "intercom/json_record_helpers.h"
#include "intercom/common_records.h"
#include "json/value.h"

namespace CorvaneCommon {

using Storage::Fresh;
using Storage::Member;

// Both keys are written for every slot type, although the reader looks at "Slots" for
// SlotType::Slot only.
void PageSlotInfo::ToJson(JSON::Value& target) const {
  JSON::Value& slots = target[L"Slots"];
  // Made an array before the loop so that an empty list still writes "Slots" as []; the reader
  // rejects a Slot type that has no such key.
  slots.MakeArray();
  for (size_t i = 0; i < Slots.size(); ++i) slots[i] = Slots[i];
  target[L"SlotType"] = SlotTypeToString(Type);
}

// A missing "SlotType" counts as Permanent, so an empty object reads successfully. Type is
// assigned before the check for "Slots", so a false result leaves it changed.
bool PageSlotInfo::FromJson(const JSON::Value& source) {
  // A name outside the table takes the table's fallback, Slot.
  Type = SlotTypeFromString(source.GetWStringOr(L"SlotType", SlotTypeToString(SlotType::Permanent)));
  // Other types return with Slots as it was: {"SlotType":"Temporary","Slots":[5]} read into a new
  // record gives Temporary and an empty list.
  if (Type != SlotType::Slot) return true;
  if (!FindMember(source, L"Slots")) return false;
  // The outcome of the array read does not affect the result: [1,"x",3] leaves {1} and the slot
  // still counts as read.
  ReadIntArray(source, L"Slots", Slots);
  return true;
}

// "IcomState" is the one required entry here: a participant without it makes the reading throw
// instead of returning false, and that exception passes through ReadParticipants to whoever reads
// the conversation.
const Storage::RecordFields<GroupParticipantInfo>& GroupParticipantInfo::Fields() {
  using S = GroupParticipantInfo;
  static const Storage::RecordFields<S> fields{
      Fresh(L"Id", &S::Id),
      Fresh(L"DisplayName", &S::DisplayName),
      Fresh(L"DeviceType", &S::DevType),
      Fresh(L"Enabled", &S::Enabled),
      Fresh(L"NetworkState", &S::NetworkState),
      Member(L"IcomState", &S::IcomState).Item(Items::RequiredRecord<IntercomState>()),
      Fresh(L"InGain", &S::InGain),
      Fresh(L"OutGain", &S::OutGain),
      Fresh(L"HasSignal", &S::HasSignal),
  };
  return fields;
}

void GroupParticipantInfo::ToJson(JSON::Value& target) const { Fields().Write(*this, target); }
bool GroupParticipantInfo::FromJson(const JSON::Value& source) { return Fields().Read(source, *this); }

namespace {

// The state record of the older form: a cycle-controlled OffListenDialog side in the given state.
IntercomState OlderFormState(IntercomConnectionState state) {
  // The fields are set directly, so the state may not fit the mode yet. The callers pass the
  // result through Assign, after which "Tap", which OffListenDialog does not allow, comes out as
  // Off.
  IntercomState s;
  s.ConnectState = state;
  s.OperationMode = IntercomOperationMode::OffListenDialog;
  s.StateControlMode = IntercomStateControlMode::Cycle;
  return s;
}

// Both state records, or else the older form's two state names.
void ReadStates(const JSON::Value& source, ConversationInfo& c) {
  const JSON::Value* self = FindMember(source, L"SelfIntercomState");
  const JSON::Value* partner = FindMember(source, L"PartnerIntercomState");
  // Both records must be present, since one alone is ignored and both sides then come from the
  // older names. With "SelfIntercomState" and "SelfState":"Dialog" but no "PartnerIntercomState",
  // the self side becomes Dialog in OffListenDialog mode.
  if (self && partner) {
    c.SelfIntercomState.FromJson(*self);
    c.PartnerIntercomState.FromJson(*partner);
  } else {
    // A missing older name reads as Off, so a source with no state keys at all resets both sides
    // to Off instead of keeping the held states.
    const std::wstring off = IntercomConnectionStateToString(IntercomConnectionState::Off);
    c.SelfIntercomState.Assign(
        OlderFormState(IntercomConnectionStateFromString(source.GetWStringOr(L"SelfState", off))));
    c.PartnerIntercomState.Assign(
        OlderFormState(IntercomConnectionStateFromString(source.GetWStringOr(L"PartnerState", off))));
  }
}

void WriteState(const IntercomState& state, JSON::Value& object, const std::wstring& key) {
  state.ToJson(object[key]);
}

// The older form's state name, written beside the state record and read with it.
void WriteStateName(const IntercomState& state, JSON::Value& object, const std::wstring& key) {
  object[key] = IntercomConnectionStateToString(state.ConnectState);
}

// Reader for keys that are only written. ReadStates has already filled both state members when
// those entries come up, so reading them again by key would undo its choice between the two forms.
template <class T>
void ReadNothing(const JSON::Value&, const std::wstring&, T&) {}

// Writer for a key that is only read, so that it never appears in the output.
template <class T>
void WriteNothing(const T&, JSON::Value&, const std::wstring&) {}

void WriteParticipants(const std::optional<std::map<std::wstring, GroupParticipantInfo>>& participants,
                       JSON::Value& object, const std::wstring& key) {
  // No map writes no key, while an empty map writes []. The reader keeps that difference: a
  // missing key leaves the member alone and [] gives an empty map.
  if (!participants) return;
  JSON::Value& list = object[key];
  list.MakeArray();
  size_t i = 0;
  for (const auto& [id, participant] : *participants) {
    JSON::Value& element = list[i++];
    // The identifier comes from the map key; the participant's own Id goes separately into "Info",
    // and nothing here makes the two agree.
    element[L"Id"] = id;
    participant.ToJson(element[L"Info"]);
  }
}

// An element without a text "Id" or an object "Info" is left out; a missing list keeps the one held.
void ReadParticipants(const JSON::Value& source, const std::wstring& key,
                      std::optional<std::map<std::wstring, GroupParticipantInfo>>& participants) {
  const JSON::Value* item = FindMember(source, key);
  if (!item) return;
  // Drops the held map before the first element is read, so the new list replaces the old one
  // instead of merging with it. If a later element throws, the map holds just the participants
  // read up to then.
  participants.emplace();
  for (size_t i = 0; i < item->ArraySize(); ++i) {
    const JSON::Value& element = (*item)[i];
    const JSON::Value* id = element.FindItem(L"Id");
    const JSON::Value* info = element.FindItem(L"Info");
    if (!id || id->GetType() != JSON::ValueType::String || !info || info->GetType() != JSON::ValueType::Object)
      continue;
    GroupParticipantInfo participant;
    participant.FromJson(*info);
    // emplace does not overwrite, so the first of two elements with the same "Id" wins.
    participants->emplace(id->GetWString(), std::move(participant));
  }
}

}  // namespace

// In reading order: the older form's state names are read with the state records.
const Storage::RecordFields<ConversationInfo>& ConversationInfo::Fields() {
  using S = ConversationInfo;
  // Entries are per key, not per member: "SelfIntercomState" and "SelfState" both write from the
  // same member. ReadStates, attached to the first of them, sets the self and partner states
  // together, which is why the other three state entries read nothing. The table is built on the
  // first call and shared by all records afterwards.
  static const Storage::RecordFields<S> fields{
      Member(L"PartnerInfo", &S::PartnerInfo).Item(Items::ClearedRecord<AbonentInfo>()),
      Fresh(L"PartnerStatus", &S::PartnerStatus),
      Fresh(L"PartnerEnabled", &S::PartnerEnabled),
      Fresh(L"InGain", &S::InGain),
      Fresh(L"OutGain", &S::OutGain),
      // A slot that cannot be read stops the reading.
      Member(L"PageSlot", &S::PageSlot).ReadsOrStops([](const JSON::Value& source, S& c) {
        const JSON::Value* item = FindMember(source, L"PageSlot");
        if (!item) {
          // A missing slot clears the member, unlike the other optional items of this table, which
          // keep what they hold.
          c.PageSlot.reset();
          return true;
        }
        // Read into a local first, so a slot that fails leaves the held PageSlot unchanged.
        PageSlotInfo slot;
        if (!slot.FromJson(*item)) return false;
        c.PageSlot = std::move(slot);
        return true;
      }),
      // Read only when a text; kept otherwise.
      Member(L"IncomingConnectionIndication", &S::IncomingConnectionIndication)
          .Reads([](const JSON::Value& source, S& c) {
            const JSON::Value* item = FindMember(source, L"IncomingConnectionIndication");
            if (item && item->GetType() == JSON::ValueType::String)
              c.IncomingConnectionIndication = EIncomingConnectionIndicationFromString(item->GetWString());
          }),
      // Always written as shown.
      Fresh(L"DoShowCallStateIndicator", &S::DoShowCallStateIndicator)
          .Writes([](const bool&, JSON::Value& object, const std::wstring& key) { object[key] = true; }),
      Member(L"SelfIntercomState", &S::SelfIntercomState).Item(WriteState, ReadNothing<IntercomState>).Reads(ReadStates),
      Member(L"PartnerIntercomState", &S::PartnerIntercomState).Item(WriteState, ReadNothing<IntercomState>),
      Member(L"SelfState", &S::SelfIntercomState).Item(WriteStateName, ReadNothing<IntercomState>),
      Member(L"PartnerState", &S::PartnerIntercomState).Item(WriteStateName, ReadNothing<IntercomState>),
      Fresh(L"SelfCallState", &S::SelfCallState),
      // Read from "SpecialAbilities", written as "SelfSpecialAbilities" unless empty.
      Member(L"SpecialAbilities", &S::Abilities).Item(WriteNothing<SpecialAbilities>, Items::KeptRecord<SpecialAbilities>().read),
      Member(L"SelfSpecialAbilities", &S::Abilities)
          .Item(
              [](const SpecialAbilities& abilities, JSON::Value& object, const std::wstring& key) {
                if (!abilities.Empty()) abilities.ToJson(object[key]);
              },
              ReadNothing<SpecialAbilities>),
      Member(L"SipNumbers", &S::SipNumbers).Item(Items::List<SipNumberInfo>()),
      Fresh(L"ConnectionId", &S::ConnectionId),
      Member(L"SipAbonent", &S::SipAbonent).Item(Items::RecordIfPresent<ConversationSipAbonent>()),
      // A state that is no text reads OffAir; a missing one keeps the state held.
      Member(L"TelHybridState", &S::TelHybridState)
          .Reads([](const JSON::Value& source, S& c) {
            if (const JSON::Value* item = FindMember(source, L"TelHybridState"))
              c.TelHybridState = item->GetType() == JSON::ValueType::String
                                     ? TelHybridOnAirStateFromString(item->GetWString())
                                     : TelHybridOnAirState::OffAir;
          }),
      Fresh(L"PartnerAutoMuteState", &S::PartnerAutoMuteState),
      // A missing name keeps the value held; a text that is no name reads None.
      Member(L"GroupVisualRepresentationType", &S::GroupVisualRepresentation)
          .Item(
              [](const GroupVisualRepresentationType& type, JSON::Value& object, const std::wstring& key) {
                object[key] = GroupVisualRepresentationTypeToString(type);
              },
              [](const JSON::Value& source, const std::wstring& key, GroupVisualRepresentationType& type) {
                // The fallback text is the name of the held value, so a missing key converts back
                // to that value. A text such as "group" matches no name, and value_or turns it
                // into None.
                type = GroupVisualRepresentationTypeFromString(
                           source.GetWStringOr(key, GroupVisualRepresentationTypeToString(type)))
                           .value_or(GroupVisualRepresentationType::None);
              }),
      Member(L"LastCalledNumber", &S::LastCalledNumber).Item(Items::RecordIfPresent<CalledNumberInfo>()),
      Fresh(L"CanEnterExtensionNumber", &S::CanEnterExtensionNumber),
      Fresh(L"DoShowLastActiveAbonentInGroup", &S::DoShowLastActiveAbonentInGroup),
      Fresh(L"IsDynamicConnection", &S::IsDynamicConnection),
      Fresh(L"DynamicConnectionCreatorId", &S::DynamicConnectionCreatorId),
      Fresh(L"ConnectionAutoMuteEnabled", &S::ConnectionAutoMuteEnabled),
      Fresh(L"SelfAutoMuteState", &S::SelfAutoMuteState),
      Fresh(L"IsSelfIgnoringConnection", &S::IsSelfIgnoringConnection),
      Fresh(L"IsPartnerIgnoringConnection", &S::IsPartnerIgnoringConnection),
      Fresh(L"MissedCallIndicationEnabled", &S::MissedCallIndicationEnabled),
      Fresh(L"IncomingCallIndicationEnabled", &S::IncomingCallIndicationEnabled),
      Fresh(L"ActiveConnectionIndicationEnabled", &S::ActiveConnectionIndicationEnabled),
      Fresh(L"PartnerSignalDependentStateIndication", &S::PartnerSignalDependentStateIndication),
      Member(L"GroupParticipantsInfos", &S::GroupParticipantsInfos).Item(WriteParticipants, ReadParticipants),
  };
  return fields;
}

void ConversationInfo::ToJson(JSON::Value& target) const {
  // Emptied first because unset optional items write no key: a "PageSlot" left from an earlier use
  // of target would otherwise survive and look like part of this record.
  target.Clear();
  target.MakeObject();
  Fields().Write(*this, target);
}

// After false the record is partly updated: entries ahead of "PageSlot" have their new values and
// those behind it still have the old ones.
bool ConversationInfo::FromJson(const JSON::Value& source) { return Fields().Read(source, *this); }

}  // namespace CorvaneCommon
