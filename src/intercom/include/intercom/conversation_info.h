#pragma once
// One connection of the operator with a partner as the server reports it, with its group
// participants and its place on a device page.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "intercom/abonent_info.h"
#include "intercom/payload_records.h"
#include "intercom/sip_records.h"

namespace Storage {
template <class R>
class RecordFields;
}

namespace CorvaneCommon {

struct PageSlotInfo {
  SlotType Type = SlotType::Permanent;  // key "SlotType"
  std::vector<uint32_t> Slots;

  void Reset() { *this = PageSlotInfo(); }
  void ToJson(JSON::Value& target) const;
  // False when a Slot placement comes without "Slots".
  bool FromJson(const JSON::Value& source);
  bool operator==(const PageSlotInfo&) const = default;
};

struct GroupParticipantInfo {
  std::wstring Id;
  std::wstring DisplayName;
  DeviceType DevType = DeviceType::None;  // key "DeviceType"
  bool Enabled = false;
  IntercomNetworkStatus NetworkState = IntercomNetworkStatus::NetDisconnected;
  IntercomState IcomState;
  float InGain = 0.0f;
  float OutGain = 0.0f;
  bool HasSignal = false;

  static const Storage::RecordFields<GroupParticipantInfo>& Fields();
  void ToJson(JSON::Value& target) const;
  // "IcomState" is required: JSON::Exception without it.
  bool FromJson(const JSON::Value& source);
  bool operator==(const GroupParticipantInfo&) const = default;
};

struct ConversationInfo {
  AbonentInfo PartnerInfo;
  IntercomNetworkStatus PartnerStatus = IntercomNetworkStatus::NetDisconnected;
  bool PartnerEnabled = false;
  float InGain = 1.0f;
  float OutGain = 1.0f;
  std::optional<PageSlotInfo> PageSlot;
  std::optional<EIncomingConnectionIndication> IncomingConnectionIndication;
  IntercomState SelfIntercomState;
  IntercomState PartnerIntercomState;
  ConnectionCallState SelfCallState = ConnectionCallState::Initial;
  // Read from "SpecialAbilities", written as "SelfSpecialAbilities".
  SpecialAbilities Abilities;
  std::vector<SipNumberInfo> SipNumbers;
  std::wstring ConnectionId;
  std::optional<ConversationSipAbonent> SipAbonent;
  std::optional<TelHybridOnAirState> TelHybridState;
  bool PartnerAutoMuteState = false;
  bool DoShowCallStateIndicator = true;
  GroupVisualRepresentationType GroupVisualRepresentation = GroupVisualRepresentationType::None;
  std::optional<CalledNumberInfo> LastCalledNumber;
  bool CanEnterExtensionNumber = false;
  bool DoShowLastActiveAbonentInGroup = false;
  bool IsDynamicConnection = false;
  std::wstring DynamicConnectionCreatorId;
  bool ConnectionAutoMuteEnabled = false;
  bool SelfAutoMuteState = false;
  bool IsSelfIgnoringConnection = false;
  bool IsPartnerIgnoringConnection = false;
  bool MissedCallIndicationEnabled = true;
  bool IncomingCallIndicationEnabled = true;
  bool ActiveConnectionIndicationEnabled = true;
  bool PartnerSignalDependentStateIndication = false;
  std::optional<std::map<std::wstring, GroupParticipantInfo>> GroupParticipantsInfos;

  static const Storage::RecordFields<ConversationInfo>& Fields();
  // Replaces whatever the target held.
  void ToJson(JSON::Value& target) const;
  // False when "PageSlot" or "SipAbonent" cannot be read; a malformed participant list throws.
  bool FromJson(const JSON::Value& source);
  bool operator==(const ConversationInfo&) const = default;
};

}  // namespace CorvaneCommon
