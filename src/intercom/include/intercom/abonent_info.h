#pragma once
// An abonent as a partner sees it, its state, and the aggregated state of a partner.

#include <optional>
#include <string>

#include "intercom/abonent_ref.h"
#include "intercom/device_enums.h"
#include "intercom/intercom_state.h"
#include "intercom/sip_enums.h"

namespace Storage {
template <class R>
class RecordFields;
}

namespace CorvaneCommon {

struct AbonentInfo {
  IntercomAbonentRef Ref;
  std::wstring Name;
  AbonentCellType CellType = AbonentCellType::Regular;
  IntercomPartnerCaps Caps = IntercomPartnerCaps::WithoutControl;
  DeviceType DevType = DeviceType::None;
  std::optional<SipStatus> Sip;  // key "SipStatus"
  std::optional<SystemName> DesktopSystemName;

  void Clear() { *this = AbonentInfo(); }
  static const Storage::RecordFields<AbonentInfo>& Fields();
  void ToJson(JSON::Value& target) const;
  // False, with nothing changed, when "Ref" is missing.
  bool FromJson(const JSON::Value& source);
  bool operator==(const AbonentInfo&) const = default;
};

struct AbonentStateInfo {
  AbonentInfo Info;
  IntercomState IcomState;
  IntercomNetworkStatus NetStatus = IntercomNetworkStatus::NetDisconnected;
  bool IsIgnoringConnection = false;

  static const Storage::RecordFields<AbonentStateInfo>& Fields();
  void ToJson(JSON::Value& target) const;
  bool FromJson(const JSON::Value& source);
  bool operator==(const AbonentStateInfo&) const = default;
};

struct AggrPartnerInfo {
  IntercomAbonentRef Self;
  IntercomConnectionState PartnerAggrState = IntercomConnectionState::Off;
  IntercomNetworkStatus PartnerAggrNetStatus = IntercomNetworkStatus::NetDisconnected;

  static const Storage::RecordFields<AggrPartnerInfo>& Fields();
  // Replaces whatever the target held.
  void ToJson(JSON::Value& target) const;
  // False for an item that is not an object; a state key that is not a string throws.
  bool FromJson(const JSON::Value& source);
  bool operator==(const AggrPartnerInfo&) const = default;
};

}  // namespace CorvaneCommon
