#include "intercom/messages/dect_messages.h"

#include <iterator>

#include "intercom/json_record_helpers.h"
#include "json/value.h"
#include "message_fields.h"

namespace CorvaneCommon {

namespace {

using Network::Corvane::AsUnsigned;

struct RoamingKey {
  const wchar_t* key;
  int32_t DectRoamingParam::*member;
};

constexpr RoamingKey kRoamingKeys[] = {
    {L"RssiThrTxPowerOn", &DectRoamingParam::RssiThrTxPowerOn},
    {L"RssiForConnect", &DectRoamingParam::RssiForConnect},
    {L"RssiForTimeSlot", &DectRoamingParam::RssiForTimeSlot},
    {L"RssiMinForSearch", &DectRoamingParam::RssiMinForSearch},
    {L"ThrNonSyncForSearch", &DectRoamingParam::ThrNonSyncForSearch},
    {L"AcrcThrForSearch", &DectRoamingParam::AcrcThrForSearch},
    {L"XcrcThrForSearch", &DectRoamingParam::XcrcThrForSearch},
    {L"ZThrForSearch", &DectRoamingParam::ZThrForSearch},
    {L"ThrNonSyncForReconnect", &DectRoamingParam::ThrNonSyncForReconnect},
    {L"AcrcThrForReconnect", &DectRoamingParam::AcrcThrForReconnect},
    {L"XcrcThrForReconnect", &DectRoamingParam::XcrcThrForReconnect},
    {L"RssiValDiffForConnect", &DectRoamingParam::RssiValDiffForConnect},
    {L"CtrlOptions", &DectRoamingParam::CtrlOptions},
    {L"CtrlOfThreshold", &DectRoamingParam::CtrlOfThreshold},
    {L"TimeoutAfterSuccess", &DectRoamingParam::TimeoutAfterSuccess},
    {L"TimeoutAfterFailure", &DectRoamingParam::TimeoutAfterFailure},
    {L"ThrUnackForSearch", &DectRoamingParam::ThrUnackForSearch},
    {L"ThrUnackForReconnect", &DectRoamingParam::ThrUnackForReconnect},
};
static_assert(std::size(kRoamingKeys) == 18);

// The record's reader on the item, or on an empty object when the key is missing.
template <class T>
void ReadRecordOrEmpty(const JSON::Value& source, std::wstring_view key, T& record) {
  const JSON::Value* item = FindMember(source, key);
  record.FromJson(item ? *item : JSON::Object());
}

}  // namespace

void DectUnregistrationInfo::ToJson(JSON::Value& target) const {
  target[L"UnitId"] = UnitId;
  target[L"ChannelNum"] = static_cast<unsigned int>(ChannelNum);
}

bool DectUnregistrationInfo::FromJson(const JSON::Value& source) {
  UnitId = source.GetWStringOr(L"UnitId", L"");
  ChannelNum = source.GetUInt32Or(L"ChannelNum", 0);
  return true;
}

void DectPartnerInfo::ToJson(JSON::Value& target) const {
  PartnerInfo.ToJson(target[L"PartnerInfo"]);
  SelfIntercomState.ToJson(target[L"SelfIntercomState"]);
  PartnerIntercomState.ToJson(target[L"PartnerIntercomState"]);
  target[L"NetworkState"] = IntercomNetworkStatusToString(NetworkState);
}

bool DectPartnerInfo::FromJson(const JSON::Value& source) {
  ReadRecordOrEmpty(source, L"PartnerInfo", PartnerInfo);
  ReadRecordOrEmpty(source, L"SelfIntercomState", SelfIntercomState);
  ReadRecordOrEmpty(source, L"PartnerIntercomState", PartnerIntercomState);
  NetworkState = IntercomNetworkStatusFromString(
      source.GetWStringOr(L"NetworkState", IntercomNetworkStatusToString(NetworkState)));
  return true;
}

void DectRoamingParam::ToJson(JSON::Value& target) const {
  target.Clear();
  for (const RoamingKey& k : kRoamingKeys) target[k.key] = AsUnsigned(this->*k.member);
}

bool DectRoamingParam::FromJson(const JSON::Value& source) {
  for (const RoamingKey& k : kRoamingKeys) this->*k.member = source.GetInt32Or(k.key, 0);
  return true;
}

}  // namespace CorvaneCommon

namespace Network::Corvane {

void DectUnitPresenceInfo::ToJson(JSON::Value& target) const {
  target[L"dect-unit-type"] = CorvaneCommon::DectCtrlTypeToString(UnitType);
  target[L"dect-unit-id"] = UnitId;
  target[L"channel-num"] = static_cast<unsigned int>(ChannelNum);
}

bool DectUnitPresenceInfo::FromJson(const JSON::Value& source) {
  UnitType = CorvaneCommon::DectCtrlTypeFromString(source.GetWStringOr(
      L"dect-unit-type", CorvaneCommon::DectCtrlTypeToString(CorvaneCommon::DectCtrlType{})));
  UnitId = source.GetWStringOr(L"dect-unit-id", L"");
  ChannelNum = source.GetUInt32Or(L"channel-num", 0);
  return true;
}

ErrInfo JsonMsgDectUnitPresence::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  WriteList(target, L"dect-unit-presences", Units);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgDectUnitPresence::Serialize");
}

ErrInfo JsonMsgDectUnitPresence::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  ReadList(source, L"dect-unit-presences", Units);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgDectUnitPresence::Deserialize");
}

ErrInfo JsonMsgDectRegistrationMode::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  target[L"dect-registration-mode"] = CorvaneCommon::DectRegistrationModeToString(Mode);
  target[L"dect-number"] = AsUnsigned(Number);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgDectRegistrationMode::Serialize");
}

ErrInfo JsonMsgDectRegistrationMode::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  Mode = CorvaneCommon::DectRegistrationModeFromString(source.GetWStringOr(L"dect-registration-mode", L""));
  Number = source.GetInt32Or(L"dect-number", 0);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgDectRegistrationMode::Deserialize");
}

ErrInfo JsonMsgDectUnitButtonEvent::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  target[L"dect-unit-id"] = UnitId;
  target[L"action"] = static_cast<unsigned int>(Action);
  target[L"button-number"] = AsUnsigned(ButtonNumber);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgDectUnitButtonEvent::Serialize");
}

ErrInfo JsonMsgDectUnitButtonEvent::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  UnitId = source.GetWStringOr(L"dect-unit-id", L"");
  Action = source.GetUInt32Or(L"action", 0);
  ButtonNumber = source.GetInt32Or(L"button-number", 0);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgDectUnitButtonEvent::Deserialize");
}

ErrInfo JsonMsgDectPartnerInfoList::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  target[L"DectUnitId"] = DectUnitId;
  WriteList(target, L"PartnerInfos", PartnerInfos);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgDectPartnerInfoList::Serialize");
}

ErrInfo JsonMsgDectPartnerInfoList::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  DectUnitId = source.GetWStringOr(L"DectUnitId", L"");
  ReadList(source, L"PartnerInfos", PartnerInfos);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgDectPartnerInfoList::Deserialize");
}

ErrInfo JsonMsgDectAbonentOwnName::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  target[L"DectUnitId"] = DectUnitId;
  target[L"DectAbonentName"] = DectAbonentName;
  return ERR_INFO_HERE("Network::Corvane::JsonMsgDectAbonentOwnName::Serialize");
}

ErrInfo JsonMsgDectAbonentOwnName::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  DectUnitId = source.GetWStringOr(L"DectUnitId", L"");
  DectAbonentName = source.GetWStringOr(L"DectAbonentName", L"");
  return ERR_INFO_HERE("Network::Corvane::JsonMsgDectAbonentOwnName::Deserialize");
}

ErrInfo JsonMsgDectAbonentRoamingParam::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  target[L"DectUnitId"] = DectUnitId;
  DectRoamingParam.ToJson(target[L"DectRoamingParam"]);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgDectAbonentRoamingParam::Serialize");
}

ErrInfo JsonMsgDectAbonentRoamingParam::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  DectUnitId = source.GetWStringOr(L"DectUnitId", L"");
  if (const JSON::Value* param = CorvaneCommon::FindMember(source, L"DectRoamingParam"))
    DectRoamingParam.FromJson(*param);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgDectAbonentRoamingParam::Deserialize");
}

ErrInfo JsonMsgDectUnregistration::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  WriteList(target, L"Infos", Infos);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgDectUnregistration::Serialize");
}

ErrInfo JsonMsgDectUnregistration::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  ReadList(source, L"Infos", Infos);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgDectUnregistration::Deserialize");
}

}  // namespace Network::Corvane
