#pragma once
// What the operator does on screen, sent to the server: one or several GUI actions on connections,
// and the requests that switch partners off.

#include <optional>
#include <string>
#include <vector>

#include "intercom/abonent_enums.h"
#include "intercom/abonent_ref.h"
#include "intercom/conversation_info.h"
#include "intercom/intercom_enums.h"
#include "json_transport/json_msg.h"

namespace Network::Corvane {

// Set by the messages a device-state change produces; never travels and nothing reads it.
class Vq5xxDeviceStateNotify {
 public:
  bool DeviceStateNotify = true;
};

// The changes the operator asks for on one connection; only the present optionals travel.
struct IntercomGuiAction {
  std::wstring ConnectionId;
  CorvaneCommon::IntercomAbonentRef Abonent;  // the operator's own abonent
  CorvaneCommon::IntercomAbonentRef Partner;
  std::optional<CorvaneCommon::IntercomConnectionState> SelfState;
  std::optional<CorvaneCommon::IntercomDialogMode> SelfDialogMode;
  std::optional<CorvaneCommon::ConnectionCallState> SelfCallState;
  std::optional<float> AbonentInGain;
  std::optional<float> AbonentOutGain;
  std::optional<bool> PartnerAutoMuteState;
  std::optional<bool> SelfAutoMuteState;
  std::optional<bool> DoShowCallStateIndicator;
  std::optional<bool> IgnoreConnection;
  std::optional<CorvaneCommon::PageSlotInfo> Slot;

  void ToJson(JSON::Value& target) const;
  // A missing state, mode, call state or slot leaves that field as it was; a present
  // "ConnectionId" or enumeration key that is no string throws JSON::Exception.
  bool SetFromJson(const JSON::Value& source);
  bool operator==(const IntercomGuiAction&) const = default;
};

class JsonMsgIntercomGuiAction : public JsonMsg, public IntercomGuiAction, public Vq5xxDeviceStateNotify {
 public:
  JsonMsgIntercomGuiAction() : JsonMsg(L"intercom-gui-action") {}
  ErrInfo Serialize(JSON::Value& target) const override;
  ErrInfo Deserialize(const JSON::Value& source) override;
};

class JsonMsgIntercomGuiActions : public JsonMsg, public Vq5xxDeviceStateNotify {
 public:
  JsonMsgIntercomGuiActions() : JsonMsg(L"intercom-gui-actions") {}
  ErrInfo Serialize(JSON::Value& target) const override;
  ErrInfo Deserialize(const JSON::Value& source) override;

  std::vector<IntercomGuiAction> Actions;
};

struct OffPartnerInfo {
  std::wstring ConnectionId;
  CorvaneCommon::IntercomAbonentRef PartnerRef;

  ErrInfo Serialize(JSON::Value& target) const;
  ErrInfo Deserialize(const JSON::Value& source);
  bool operator==(const OffPartnerInfo&) const = default;
};

// The single-entry form; its entry's keys sit beside the envelope.
class JsonMsgOffPartnerRequest : public JsonMsg, public Vq5xxDeviceStateNotify, public OffPartnerInfo {
 public:
  JsonMsgOffPartnerRequest() : JsonMsg(L"off-partner-request") {}
  ErrInfo Serialize(JSON::Value& target) const override;
  ErrInfo Deserialize(const JSON::Value& source) override;

  CorvaneCommon::IntercomAbonentRef SelfRef;
};

class JsonMsgOffPartnersRequest : public JsonMsg {
 public:
  JsonMsgOffPartnersRequest() : JsonMsg(L"off-partners-request") {}
  explicit JsonMsgOffPartnersRequest(const CorvaneCommon::IntercomAbonentRef& self)
      : JsonMsg(L"off-partners-request"), SelfRef(self) {}
  ErrInfo Serialize(JSON::Value& target) const override;
  ErrInfo Deserialize(const JSON::Value& source) override;

  CorvaneCommon::IntercomAbonentRef SelfRef;
  std::vector<OffPartnerInfo> PartnerInfos;
};

}  // namespace Network::Corvane
