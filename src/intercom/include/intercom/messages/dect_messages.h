/*
 * Declares plain records and the messages that carry them. Each type names its wire fields in one
 * static table returned by Fields(), and a message passes its own type to TabledMsg and its wire
 * name to the base constructor. The messages declare no reading or writing of their own, so a
 * member added here travels only once the table has an entry for it. Records add ToJson and
 * FromJson for use as values inside a message, and a memberwise comparison.
 */
#pragma once
// DECT controllers and their wireless units: presence, registration mode, key presses, partners,
// names, roaming thresholds and removed registrations. Negative integers go out as their unsigned
// 32-bit counterparts.

#include <cstdint>
#include <string>
#include <vector>

#include "intercom/abonent_info.h"
#include "intercom/device_enums.h"
#include "intercom/intercom_state.h"
#include "intercom/messages/tabled_msg.h"
#include "json_transport/json_msg.h"

namespace CorvaneCommon {

struct DectUnregistrationInfo {
  std::wstring UnitId;
  // Unsigned, with 0 as the initial value, so a record whose channel was never set compares equal
  // to one for channel 0 of the same unit.
  uint32_t ChannelNum = 0;

  static const Storage::RecordFields<DectUnregistrationInfo>& Fields();
  void ToJson(JSON::Value& target) const;
  bool FromJson(const JSON::Value& source);
  bool operator==(const DectUnregistrationInfo&) const = default;
};

struct DectPartnerInfo {
  AbonentInfo PartnerInfo;
  IntercomState SelfIntercomState;
  IntercomState PartnerIntercomState;
  // A new record starts as disconnected. Because a missing key keeps the member, reading into a
  // reused record can carry over the state of the previous read; read into a new one when that
  // matters.
  IntercomNetworkStatus NetworkState = IntercomNetworkStatus::NetDisconnected;

  static const Storage::RecordFields<DectPartnerInfo>& Fields();
  void ToJson(JSON::Value& target) const;
  // A missing record is read from an empty object; a missing "NetworkState" keeps the member.
  bool FromJson(const JSON::Value& source);
  bool operator==(const DectPartnerInfo&) const = default;
};

struct DectRoamingParam {
  // These initial values hold only for a record built in code. Reading an object that has just the
  // key for RssiForConnect, say with 90, gives 90 there and 0 here, not 96.
  int32_t RssiThrTxPowerOn = 96;
  int32_t RssiForConnect = 95;
  int32_t RssiForTimeSlot = 35;
  int32_t RssiMinForSearch = 70;
  int32_t ThrNonSyncForSearch = 2;
  int32_t AcrcThrForSearch = 2;
  int32_t XcrcThrForSearch = 2;
  int32_t ZThrForSearch = 2;
  int32_t ThrNonSyncForReconnect = 10;
  int32_t AcrcThrForReconnect = 10;
  int32_t XcrcThrForReconnect = 10;
  int32_t RssiValDiffForConnect = 5;
  int32_t CtrlOptions = 1;
  int32_t CtrlOfThreshold = 0;
  int32_t TimeoutAfterSuccess = 5;
  int32_t TimeoutAfterFailure = 5;
  int32_t ThrUnackForSearch = 10;
  int32_t ThrUnackForReconnect = 10;

  static const Storage::RecordFields<DectRoamingParam>& Fields();
  // Replaces whatever the target held.
  void ToJson(JSON::Value& target) const;
  // A missing key reads as 0, not as the initial value.
  bool FromJson(const JSON::Value& source);
  // Compares all eighteen members, so a record read from a partial object differs from a new one
  // wherever a missing key turned a nonzero initial value into 0.
  bool operator==(const DectRoamingParam&) const = default;
};

}  // namespace CorvaneCommon

namespace Network::Corvane {

struct DectUnitPresenceInfo {
  CorvaneCommon::DectCtrlType UnitType = CorvaneCommon::DectCtrlType::VQ536;  // key "dect-unit-type"
  std::wstring UnitId;                                                        // key "dect-unit-id"
  uint32_t ChannelNum = 0;                                                    // key "channel-num"

  static const Storage::RecordFields<DectUnitPresenceInfo>& Fields();
  void ToJson(JSON::Value& target) const;
  bool FromJson(const JSON::Value& source);
  // The same unit on another channel, or with another type, counts as a different entry.
  bool operator==(const DectUnitPresenceInfo&) const = default;
};

class JsonMsgDectUnitPresence : public TabledMsg<JsonMsgDectUnitPresence> {
 public:
  JsonMsgDectUnitPresence() : TabledMsg(L"dect-unit-presence") {}
  static const Storage::RecordFields<JsonMsgDectUnitPresence>& Fields();

  std::vector<DectUnitPresenceInfo> Units;  // key "dect-unit-presences"
};

class JsonMsgDectRegistrationMode : public TabledMsg<JsonMsgDectRegistrationMode> {
 public:
  JsonMsgDectRegistrationMode() : TabledMsg(L"dect-registration-mode-change") {}
  static const Storage::RecordFields<JsonMsgDectRegistrationMode>& Fields();

  // A missing mode reads as Roaming, the table's fallback, although a new message holds Direct.
  CorvaneCommon::DectRegistrationMode Mode =
      CorvaneCommon::DectRegistrationMode::Direct;  // "dect-registration-mode"
  // Signed here but unsigned on the wire: -1 goes out as 4294967295.
  int32_t Number = 0;                               // "dect-number"
};

class JsonMsgDectUnitButtonEvent : public TabledMsg<JsonMsgDectUnitButtonEvent> {
 public:
  // The wire name speaks of a call state, not a button. The factory compares names exactly, so
  // keep this text as it is even if the class is renamed.
  JsonMsgDectUnitButtonEvent() : TabledMsg(L"dect-unit-call-state") {}
  static const Storage::RecordFields<JsonMsgDectUnitButtonEvent>& Fields();

  std::wstring UnitId;       // "dect-unit-id"
  uint32_t Action = 0;       // "action"
  int32_t ButtonNumber = 0;  // "button-number"
};

class JsonMsgDectPartnerInfoList : public TabledMsg<JsonMsgDectPartnerInfoList> {
 public:
  JsonMsgDectPartnerInfoList() : TabledMsg(L"dect-partner-info-list") {}
  static const Storage::RecordFields<JsonMsgDectPartnerInfoList>& Fields();

  std::wstring DectUnitId;
  // Each entry is a whole record with its own nested states; a new message holds none.
  std::vector<CorvaneCommon::DectPartnerInfo> PartnerInfos;
};

class JsonMsgDectAbonentOwnName : public TabledMsg<JsonMsgDectAbonentOwnName> {
 public:
  JsonMsgDectAbonentOwnName() : TabledMsg(L"dect-abonent-own-name") {}
  static const Storage::RecordFields<JsonMsgDectAbonentOwnName>& Fields();

  std::wstring DectUnitId;
  std::wstring DectAbonentName;
};

// Two fallbacks meet here: with the whole record missing, a new message keeps the initial
// thresholds such as 96 and 95, while a record that is present but incomplete reads its missing
// keys as 0. A sender should therefore write the full record or none.
class JsonMsgDectAbonentRoamingParam : public TabledMsg<JsonMsgDectAbonentRoamingParam> {
 public:
  JsonMsgDectAbonentRoamingParam() : TabledMsg(L"dect-abonent-roaming-parameters") {}
  static const Storage::RecordFields<JsonMsgDectAbonentRoamingParam>& Fields();

  std::wstring DectUnitId;
  CorvaneCommon::DectRoamingParam DectRoamingParam;  // a missing one is kept unchanged
};

class JsonMsgDectUnregistration : public TabledMsg<JsonMsgDectUnregistration> {
 public:
  JsonMsgDectUnregistration() : TabledMsg(L"dect-unregistration") {}
  static const Storage::RecordFields<JsonMsgDectUnregistration>& Fields();

  // One message can report several removals, each pairing a unit with its channel; the list starts
  // empty.
  std::vector<CorvaneCommon::DectUnregistrationInfo> Infos;
};

}  // namespace Network::Corvane
