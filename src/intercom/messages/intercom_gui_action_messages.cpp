/*
 * Converts the GUI action and off-partner messages to and from JSON. The message classes first let
 * JsonMsg handle the envelope, stop if that fails, and then write or read their own members in the
 * same JSON object. IntercomGuiAction and OffPartnerInfo hold the shared payloads: the single-item
 * messages put such a payload flat beside the envelope, while the list messages nest one payload
 * per array element. Optional members are written when set and leave no key otherwise, so a reader
 * can tell "not given" from a value such as false or 0.
 */
#include "intercom/messages/intercom_gui_action_messages.h"

#include "intercom/json_record_helpers.h"
#include "message_fields.h"
#include "json/value.h"

namespace Network::Corvane {

namespace {

// Present with the table's value when the key is there (an unknown name gives the default);
// untouched when it is missing.
template <class E>
void ReadEnum(const JSON::Value& source, const wchar_t* key, std::optional<E>& field,
              E (*fromString)(const std::wstring&)) {
  // Uses GetWString, so a value that is not a string throws instead of giving the default; just an
  // unknown name is forgiven.
  if (const JSON::Value* item = CorvaneCommon::FindMember(source, key))
    field = fromString(item->GetWString());
}

}  // namespace

void IntercomGuiAction::ToJson(JSON::Value& target) const {
  target[L"ConnectionId"] = ConnectionId;
  Abonent.ToJson(target[L"Abonent"]);
  Partner.ToJson(target[L"Partner"]);
  // The tests on the optionals ask whether a value is set, not what it is: a flag holding false is
  // still written.
  if (SelfState) target[L"SelfState"] = CorvaneCommon::IntercomConnectionStateToString(*SelfState);
  if (SelfDialogMode) target[L"SelfDialogMode"] = CorvaneCommon::IntercomDialogModeToString(*SelfDialogMode);
  if (SelfCallState) target[L"SelfCallState"] = CorvaneCommon::ConnectionCallStateToString(*SelfCallState);
  // Widening float to double is exact, so narrowing on the way back restores the same gain. The
  // value is stored as a real number even when whole, such as 3.0.
  if (AbonentInGain) target[L"AbonentInGain"] = static_cast<double>(*AbonentInGain);
  if (AbonentOutGain) target[L"AbonentOutGain"] = static_cast<double>(*AbonentOutGain);
  if (PartnerAutoMuteState) target[L"PartnerAutoMuteState"] = *PartnerAutoMuteState;
  if (SelfAutoMuteState) target[L"SelfAutoMuteState"] = *SelfAutoMuteState;
  if (DoShowCallStateIndicator) target[L"DoShowCallStateIndicator"] = *DoShowCallStateIndicator;
  if (IgnoreConnection) target[L"IgnoreConnection"] = *IgnoreConnection;
  if (Slot) Slot->ToJson(target[L"Slot"]);
}

// Missing keys are treated in two ways. The id, gains and flags are overwritten regardless, while
// the enums and Slot keep what the object held before. Start from a fresh object when nothing may
// carry over, as the list reader below does.
bool IntercomGuiAction::SetFromJson(const JSON::Value& source) {
  ConnectionId.clear();
  // A missing id leaves the string empty, but an id of another type throws JSON::Exception.
  if (const JSON::Value* id = CorvaneCommon::FindMember(source, L"ConnectionId"))
    ConnectionId = id->GetWString();
  ReadAbonentRef(source, L"Abonent", Abonent);
  ReadAbonentRef(source, L"Partner", Partner);
  ReadEnum(source, L"SelfState", SelfState, &CorvaneCommon::IntercomConnectionStateFromString);
  ReadEnum(source, L"SelfDialogMode", SelfDialogMode, &CorvaneCommon::IntercomDialogModeFromString);
  ReadEnum(source, L"SelfCallState", SelfCallState, &CorvaneCommon::ConnectionCallStateFromString);
  // Assigned whatever the lookup returns, so an unusable value such as the string "3" clears an
  // earlier gain.
  AbonentInGain = source.TryGetFloat(L"AbonentInGain");
  AbonentOutGain = source.TryGetFloat(L"AbonentOutGain");
  PartnerAutoMuteState = source.TryGetBool(L"PartnerAutoMuteState");
  SelfAutoMuteState = source.TryGetBool(L"SelfAutoMuteState");
  DoShowCallStateIndicator = source.TryGetBool(L"DoShowCallStateIndicator");
  IgnoreConnection = source.TryGetBool(L"IgnoreConnection");
  if (const JSON::Value* slot = CorvaneCommon::FindMember(source, L"Slot")) {
    // Creates a default slot before filling it, so the presence of the key alone makes Slot set,
    // even if its object is sparse.
    Slot.emplace();
    Slot->FromJson(*slot);
  }
  return true;
}

ErrInfo JsonMsgIntercomGuiAction::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  // The payload shares the object with the envelope, so its keys must stay distinct from msg and
  // msg_id.
  ToJson(target);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgIntercomGuiAction::Serialize");
}

ErrInfo JsonMsgIntercomGuiAction::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  ErrInfo result = ERR_INFO_HERE("Network::Corvane::JsonMsgIntercomGuiAction::Deserialize");
  if (!SetFromJson(source)) result.SetErrorText(L"Unexpected error during IntercomGuiAction::SetFromJson");
  return result;
}

ErrInfo JsonMsgIntercomGuiActions::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  // Written even when there are no actions, so the key is there with an empty array.
  target[L"Actions"].SetArray<IntercomGuiAction>(
      Actions, [](JSON::Value& element, const IntercomGuiAction& action) { action.ToJson(element); });
  return ERR_INFO_HERE("Network::Corvane::JsonMsgIntercomGuiActions::Serialize");
}

ErrInfo JsonMsgIntercomGuiActions::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  // Each element is read into a new action, so the members that SetFromJson leaves alone start
  // unset and nothing leaks from one element to the next.
  source.GetArray<IntercomGuiAction>(L"Actions", Actions, [](const JSON::Value& element) {
    IntercomGuiAction action;
    action.SetFromJson(element);
    return action;
  });
  return ERR_INFO_HERE("Network::Corvane::JsonMsgIntercomGuiActions::Deserialize");
}

// Serves two callers: JsonMsgOffPartnerRequest passes its own message object,
// JsonMsgOffPartnersRequest an array element. It therefore adds its members without touching an
// envelope.
ErrInfo OffPartnerInfo::Serialize(JSON::Value& target) const {
  target[L"ConnectionId"] = ConnectionId;
  PartnerRef.ToJson(target[L"PartnerRef"]);
  return ERR_INFO_HERE("Network::Corvane::OffPartnerInfo::Serialize");
}

ErrInfo OffPartnerInfo::Deserialize(const JSON::Value& source) {
  // More lenient than the id in IntercomGuiAction: a number in place of the string gives an empty
  // id and does not throw.
  ConnectionId = source.GetWStringOr(L"ConnectionId", L"");
  ReadAbonentRef(source, L"PartnerRef", PartnerRef);
  return ERR_INFO_HERE("Network::Corvane::OffPartnerInfo::Deserialize");
}

ErrInfo JsonMsgOffPartnerRequest::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  // Qualified call, so the payload base writes its part; an unqualified one would call this method
  // again.
  ErrInfo entry = OffPartnerInfo::Serialize(target);
  if (!entry.IsOk()) return entry;
  SelfRef.ToJson(target[L"SelfRef"]);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgOffPartnerRequest::Serialize");
}

ErrInfo JsonMsgOffPartnerRequest::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  ErrInfo entry = OffPartnerInfo::Deserialize(source);
  if (!entry.IsOk()) return entry;
  ReadAbonentRef(source, L"SelfRef", SelfRef);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgOffPartnerRequest::Deserialize");
}

ErrInfo JsonMsgOffPartnersRequest::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  SelfRef.ToJson(target[L"SelfRef"]);
  target[L"PartnerInfos"].SetArray<OffPartnerInfo>(
      PartnerInfos, [](JSON::Value& element, const OffPartnerInfo& info) { info.Serialize(element); });
  return ERR_INFO_HERE("Network::Corvane::JsonMsgOffPartnersRequest::Serialize");
}

ErrInfo JsonMsgOffPartnersRequest::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  ReadAbonentRef(source, L"SelfRef", SelfRef);
  // An element that is not an object still yields an entry with default members, so the list keeps
  // its length and positions.
  source.GetArray<OffPartnerInfo>(L"PartnerInfos", PartnerInfos, [](const JSON::Value& element) {
    OffPartnerInfo info;
    info.Deserialize(element);
    return info;
  });
  return ERR_INFO_HERE("Network::Corvane::JsonMsgOffPartnersRequest::Deserialize");
}

}  // namespace Network::Corvane
