#pragma once
// Connections between two abonents, the commutator panel's report and the aggregated partner state.
// The client only receives these.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "intercom/abonent_enums.h"
#include "intercom/abonent_info.h"
#include "intercom/abonent_ref.h"
#include "intercom/payload_records.h"
#include "intercom/messages/tabled_msg.h"
#include "json_transport/json_msg.h"

namespace Network::Corvane {

class JsonMsgCreateIntercomConnection : public TabledMsg<JsonMsgCreateIntercomConnection> {
 public:
  JsonMsgCreateIntercomConnection() : TabledMsg(L"create-icom-connection") {}
  static const Storage::RecordFields<JsonMsgCreateIntercomConnection>& Fields();

  CorvaneCommon::IntercomAbonentRef Self;
  CorvaneCommon::IntercomAbonentRef Partner;
  CorvaneCommon::IntercomConnectionType ConnectionType =
      CorvaneCommon::IntercomConnectionType::PartnerConnection;
  std::optional<uint32_t> SelfSlot;
};

class JsonMsgRemoveIntercomConnection : public TabledMsg<JsonMsgRemoveIntercomConnection> {
 public:
  JsonMsgRemoveIntercomConnection() : TabledMsg(L"remove-icom-connection") {}
  static const Storage::RecordFields<JsonMsgRemoveIntercomConnection>& Fields();

  std::wstring ConnectionId;
  std::wstring RequesterId;
};

class JsonMsgCommutatorAction : public JsonMsg {
 public:
  struct TappedAbonent {
    CorvaneCommon::IntercomAbonentRef Ref;
    CorvaneCommon::IcomStateAndGain State;
    bool operator==(const TappedAbonent&) const = default;
  };

  JsonMsgCommutatorAction() : JsonMsg(L"commutator-action") {}
  // Writes only the fields that are present.
  ErrInfo Serialize(JSON::Value& target) const override;
  // A present key makes its field present, even when the list is empty.
  ErrInfo Deserialize(const JSON::Value& source) override;

  std::optional<std::vector<CorvaneCommon::CommutatorAbonentsRowState>> AbonentsRowStates;
  std::optional<std::vector<CorvaneCommon::CommutatorAbonentSlotState>> AbonentSlotStates;
  std::optional<CorvaneCommon::AbonentPair> ConnectedAbonents;
  std::optional<std::vector<CorvaneCommon::AbonentPair>> DisconnectedAbonents;
  std::optional<std::vector<CorvaneCommon::AbonentPair>> BlockedAbonents;
  // Read only when both "Ref" and "State" are there.
  std::optional<TappedAbonent> TappedAbonentInfo;
};

class JsonMsgAggrPartnerInfoList : public JsonMsg {
 public:
  JsonMsgAggrPartnerInfoList() : JsonMsg(L"aggr-partner-info-list") {}
  ErrInfo Serialize(JSON::Value& target) const override;
  // "wrong 'aggr-partner-info-list' message!" when "PartnerInfos" is present but no array.
  ErrInfo Deserialize(const JSON::Value& source) override;

  std::vector<CorvaneCommon::AggrPartnerInfo> PartnerInfos;
};

class JsonMsgReqAggrPartnerInfoList : public JsonMsg {
 public:
  JsonMsgReqAggrPartnerInfoList() : JsonMsg(L"req-aggr-partner-info-list") {}
  // "QueriedAbonents" is left out for an empty list.
  ErrInfo Serialize(JSON::Value& target) const override;
  // "JsonMsgReqAggrPartnerInfoList::Deserialize() error" when "QueriedAbonents" is present but no
  // array, or when one of its elements cannot be read.
  ErrInfo Deserialize(const JSON::Value& source) override;

  std::vector<CorvaneCommon::IntercomAbonentRef> QueriedAbonents;
};

}  // namespace Network::Corvane
