#include "intercom/conversation_info.h"

#include "intercom/json_record_helpers.h"
#include "intercom/common_records.h"
#include "json/value.h"

namespace CorvaneCommon {

void PageSlotInfo::ToJson(JSON::Value& target) const {
  JSON::Value& slots = target[L"Slots"];
  slots.MakeArray();
  for (size_t i = 0; i < Slots.size(); ++i) slots[i] = Slots[i];
  target[L"SlotType"] = SlotTypeToString(Type);
}

bool PageSlotInfo::FromJson(const JSON::Value& source) {
  // A name outside the table takes the table's fallback, Slot.
  Type = SlotTypeFromString(source.GetWStringOr(L"SlotType", SlotTypeToString(SlotType::Permanent)));
  if (Type != SlotType::Slot) return true;
  if (!FindMember(source, L"Slots")) return false;
  ReadIntArray(source, L"Slots", Slots);
  return true;
}

void GroupParticipantInfo::ToJson(JSON::Value& target) const {
  target[L"Id"] = Id;
  target[L"DisplayName"] = DisplayName;
  target[L"DeviceType"] = DeviceTypeToString(DevType);
  target[L"Enabled"] = Enabled;
  target[L"NetworkState"] = IntercomNetworkStatusToString(NetworkState);
  IcomState.ToJson(target[L"IcomState"]);
  target[L"InGain"] = static_cast<double>(InGain);
  target[L"OutGain"] = static_cast<double>(OutGain);
  target[L"HasSignal"] = HasSignal;
}

bool GroupParticipantInfo::FromJson(const JSON::Value& source) {
  Id = source.GetWStringOr(L"Id", L"");
  DisplayName = source.GetWStringOr(L"DisplayName", L"");
  DevType = DeviceTypeFromString(source.GetWStringOr(L"DeviceType", DeviceTypeToString(DeviceType::None)));
  Enabled = source.GetBoolOr(L"Enabled", false);
  NetworkState = IntercomNetworkStatusFromString(source.GetWStringOr(
      L"NetworkState", IntercomNetworkStatusToString(IntercomNetworkStatus::NetDisconnected)));
  IcomState.FromJson(source[L"IcomState"]);
  InGain = source.GetFloatOr(L"InGain", 0.0f);
  OutGain = source.GetFloatOr(L"OutGain", 0.0f);
  HasSignal = source.GetBoolOr(L"HasSignal", false);
  return true;
}

void ConversationInfo::ToJson(JSON::Value& target) const {
  target.Clear();
  target.MakeObject();
  PartnerInfo.ToJson(target[L"PartnerInfo"]);
  target[L"PartnerStatus"] = IntercomNetworkStatusToString(PartnerStatus);
  target[L"PartnerEnabled"] = PartnerEnabled;
  target[L"InGain"] = static_cast<double>(InGain);
  target[L"OutGain"] = static_cast<double>(OutGain);
  if (PageSlot) PageSlot->ToJson(target[L"PageSlot"]);
  if (IncomingConnectionIndication)
    target[L"IncomingConnectionIndication"] =
        EIncomingConnectionIndicationToString(*IncomingConnectionIndication);
  SelfIntercomState.ToJson(target[L"SelfIntercomState"]);
  PartnerIntercomState.ToJson(target[L"PartnerIntercomState"]);
  target[L"SelfState"] = IntercomConnectionStateToString(SelfIntercomState.ConnectState);
  target[L"PartnerState"] = IntercomConnectionStateToString(PartnerIntercomState.ConnectState);
  target[L"SelfCallState"] = ConnectionCallStateToString(SelfCallState);
  if (!Abilities.Empty()) Abilities.ToJson(target[L"SelfSpecialAbilities"]);
  target.SetArray<SipNumberInfo>(L"SipNumbers", SipNumbers, &WriteArrayElement<SipNumberInfo>);
  target[L"ConnectionId"] = ConnectionId;
  if (SipAbonent) SipAbonent->ToJson(target[L"SipAbonent"]);
  if (TelHybridState) target[L"TelHybridState"] = TelHybridOnAirStateToString(*TelHybridState);
  target[L"PartnerAutoMuteState"] = PartnerAutoMuteState;
  target[L"DoShowCallStateIndicator"] = true;
  target[L"GroupVisualRepresentationType"] = GroupVisualRepresentationTypeToString(GroupVisualRepresentation);
  if (LastCalledNumber) LastCalledNumber->ToJson(target[L"LastCalledNumber"]);
  target[L"CanEnterExtensionNumber"] = CanEnterExtensionNumber;
  target[L"DoShowLastActiveAbonentInGroup"] = DoShowLastActiveAbonentInGroup;
  target[L"IsDynamicConnection"] = IsDynamicConnection;
  target[L"DynamicConnectionCreatorId"] = DynamicConnectionCreatorId;
  target[L"ConnectionAutoMuteEnabled"] = ConnectionAutoMuteEnabled;
  target[L"SelfAutoMuteState"] = SelfAutoMuteState;
  target[L"IsSelfIgnoringConnection"] = IsSelfIgnoringConnection;
  target[L"IsPartnerIgnoringConnection"] = IsPartnerIgnoringConnection;
  target[L"MissedCallIndicationEnabled"] = MissedCallIndicationEnabled;
  target[L"IncomingCallIndicationEnabled"] = IncomingCallIndicationEnabled;
  target[L"ActiveConnectionIndicationEnabled"] = ActiveConnectionIndicationEnabled;
  target[L"PartnerSignalDependentStateIndication"] = PartnerSignalDependentStateIndication;
  if (GroupParticipantsInfos) {
    JSON::Value& list = target[L"GroupParticipantsInfos"];
    list.MakeArray();
    size_t i = 0;
    for (const auto& [id, participant] : *GroupParticipantsInfos) {
      JSON::Value& element = list[i++];
      element[L"Id"] = id;
      participant.ToJson(element[L"Info"]);
    }
  }
}

namespace {

// The state record of the older form: a cycle-controlled OffListenDialog side in the given state.
IntercomState OlderFormState(IntercomConnectionState state) {
  IntercomState s;
  s.ConnectState = state;
  s.OperationMode = IntercomOperationMode::OffListenDialog;
  s.StateControlMode = IntercomStateControlMode::Cycle;
  return s;
}

}  // namespace

bool ConversationInfo::FromJson(const JSON::Value& source) {
  const JSON::Value* item = nullptr;
  PartnerInfo.Clear();
  if ((item = FindMember(source, L"PartnerInfo"))) PartnerInfo.FromJson(*item);
  PartnerStatus = IntercomNetworkStatusFromString(source.GetWStringOr(
      L"PartnerStatus", IntercomNetworkStatusToString(IntercomNetworkStatus::NetDisconnected)));
  PartnerEnabled = source.GetBoolOr(L"PartnerEnabled", false);
  InGain = source.GetFloatOr(L"InGain", 1.0f);
  OutGain = source.GetFloatOr(L"OutGain", 1.0f);
  if ((item = FindMember(source, L"PageSlot"))) {
    PageSlotInfo slot;
    if (!slot.FromJson(*item)) return false;
    PageSlot = std::move(slot);
  } else {
    PageSlot.reset();
  }
  if ((item = FindMember(source, L"IncomingConnectionIndication")) &&
      item->GetType() == JSON::ValueType::String)
    IncomingConnectionIndication = EIncomingConnectionIndicationFromString(item->GetWString());
  DoShowCallStateIndicator = source.GetBoolOr(L"DoShowCallStateIndicator", true);

  const JSON::Value* self = FindMember(source, L"SelfIntercomState");
  const JSON::Value* partner = FindMember(source, L"PartnerIntercomState");
  if (self && partner) {
    SelfIntercomState.FromJson(*self);
    PartnerIntercomState.FromJson(*partner);
  } else {
    const std::wstring off = IntercomConnectionStateToString(IntercomConnectionState::Off);
    SelfIntercomState.Assign(
        OlderFormState(IntercomConnectionStateFromString(source.GetWStringOr(L"SelfState", off))));
    PartnerIntercomState.Assign(
        OlderFormState(IntercomConnectionStateFromString(source.GetWStringOr(L"PartnerState", off))));
  }

  SelfCallState = ConnectionCallStateFromString(
      source.GetWStringOr(L"SelfCallState", ConnectionCallStateToString(ConnectionCallState::Initial)));
  if ((item = FindMember(source, L"SpecialAbilities"))) Abilities.FromJson(*item);
  SipNumbers.clear();
  if (FindMember(source, L"SipNumbers"))
    source.GetArray<SipNumberInfo>(L"SipNumbers", SipNumbers, &ReadArrayElement<SipNumberInfo>);
  ConnectionId = source.GetWStringOr(L"ConnectionId", L"");
  if ((item = FindMember(source, L"SipAbonent"))) {
    ConversationSipAbonent sip;
    if (!sip.FromJson(*item)) return false;
    SipAbonent = std::move(sip);
  }
  if ((item = FindMember(source, L"TelHybridState"))) {
    TelHybridState = item->GetType() == JSON::ValueType::String
                         ? TelHybridOnAirStateFromString(item->GetWString())
                         : TelHybridOnAirState::OffAir;
  }
  PartnerAutoMuteState = source.GetBoolOr(L"PartnerAutoMuteState", false);
  GroupVisualRepresentation =
      GroupVisualRepresentationTypeFromString(
          source.GetWStringOr(L"GroupVisualRepresentationType",
                              GroupVisualRepresentationTypeToString(GroupVisualRepresentation)))
          .value_or(GroupVisualRepresentationType::None);
  if ((item = FindMember(source, L"LastCalledNumber"))) {
    CalledNumberInfo called;
    called.FromJson(*item);
    LastCalledNumber = std::move(called);
  }
  CanEnterExtensionNumber = source.GetBoolOr(L"CanEnterExtensionNumber", false);
  DoShowLastActiveAbonentInGroup = source.GetBoolOr(L"DoShowLastActiveAbonentInGroup", false);
  IsDynamicConnection = source.GetBoolOr(L"IsDynamicConnection", false);
  DynamicConnectionCreatorId = source.GetWStringOr(L"DynamicConnectionCreatorId", L"");
  ConnectionAutoMuteEnabled = source.GetBoolOr(L"ConnectionAutoMuteEnabled", false);
  SelfAutoMuteState = source.GetBoolOr(L"SelfAutoMuteState", false);
  IsSelfIgnoringConnection = source.GetBoolOr(L"IsSelfIgnoringConnection", false);
  IsPartnerIgnoringConnection = source.GetBoolOr(L"IsPartnerIgnoringConnection", false);
  const ConversationInfo fresh;
  MissedCallIndicationEnabled =
      source.GetBoolOr(L"MissedCallIndicationEnabled", fresh.MissedCallIndicationEnabled);
  IncomingCallIndicationEnabled =
      source.GetBoolOr(L"IncomingCallIndicationEnabled", fresh.IncomingCallIndicationEnabled);
  ActiveConnectionIndicationEnabled =
      source.GetBoolOr(L"ActiveConnectionIndicationEnabled", fresh.ActiveConnectionIndicationEnabled);
  PartnerSignalDependentStateIndication =
      source.GetBoolOr(L"PartnerSignalDependentStateIndication", fresh.PartnerSignalDependentStateIndication);
  if ((item = FindMember(source, L"GroupParticipantsInfos"))) {
    GroupParticipantsInfos.emplace();
    for (size_t i = 0; i < item->ArraySize(); ++i) {
      const JSON::Value& element = (*item)[i];
      const JSON::Value* id = element.FindItem(L"Id");
      const JSON::Value* info = element.FindItem(L"Info");
      if (!id || id->GetType() != JSON::ValueType::String || !info ||
          info->GetType() != JSON::ValueType::Object)
        continue;
      GroupParticipantInfo participant;
      participant.FromJson(*info);
      GroupParticipantsInfos->emplace(id->GetWString(), std::move(participant));
    }
  }
  return true;
}

}  // namespace CorvaneCommon
