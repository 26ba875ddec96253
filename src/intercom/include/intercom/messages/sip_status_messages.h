#pragma once
// The SIP side as the server reports it: registration status and call sessions of SIP abonents,
// one abonent's session with its request, the server's link to the SIP service, and the requests
// that drop SIP registrations.

#include <string>
#include <vector>

#include "intercom/abonent_ref.h"
#include "intercom/sip_records.h"
#include "json_transport/json_msg.h"

namespace Network::Corvane {

class JsonMsgSipStatusList : public JsonMsg {
 public:
  JsonMsgSipStatusList() : JsonMsg(L"sip-status-list") {}
  ErrInfo Serialize(JSON::Value& target) const override;
  ErrInfo Deserialize(const JSON::Value& source) override;

  std::vector<CorvaneCommon::AbonentSipStatusInfo> Abonents;
};

class JsonMsgSipSessionInfoList : public JsonMsg {
 public:
  JsonMsgSipSessionInfoList() : JsonMsg(L"sip-session-info-list") {}
  ErrInfo Serialize(JSON::Value& target) const override;
  ErrInfo Deserialize(const JSON::Value& source) override;

  std::vector<CorvaneCommon::SipAbonentSessionInfo> Abonents;
};

class JsonMsgAbonentSipSessionInfo : public JsonMsg {
 public:
  JsonMsgAbonentSipSessionInfo() : JsonMsg(L"abonent-sip-session-info") {}
  ErrInfo Serialize(JSON::Value& target) const override;
  // Without "SessionInfo" the record is left as it was.
  ErrInfo Deserialize(const JSON::Value& source) override;

  CorvaneCommon::SipAbonentSessionInfo SessionInfo;
};

class JsonMsgReqAbonentSipSessionInfo : public JsonMsg {
 public:
  JsonMsgReqAbonentSipSessionInfo() : JsonMsg(L"req-abonent-sip-session-info") {}
  ErrInfo Serialize(JSON::Value& target) const override;
  // Without "Abonent" the reference is left as it was.
  ErrInfo Deserialize(const JSON::Value& source) override;

  CorvaneCommon::IntercomAbonentRef Abonent;
};

class JsonMsgSipAriConnectionState : public JsonMsg {
 public:
  JsonMsgSipAriConnectionState() : JsonMsg(L"sip-ari-connection") {}
  ErrInfo Serialize(JSON::Value& target) const override;
  ErrInfo Deserialize(const JSON::Value& source) override;

  bool connected = false;  // the server's link to the SIP service
};

class JsonMsgDeleteAllRegistrations : public JsonMsg {
 public:
  JsonMsgDeleteAllRegistrations() : JsonMsg(L"delete-all-registration") {}
};

class JsonMsgDeleteRegistrationById : public JsonMsg {
 public:
  JsonMsgDeleteRegistrationById() : JsonMsg(L"delete-registration-by-id") {}
  ErrInfo Serialize(JSON::Value& target) const override;
  ErrInfo Deserialize(const JSON::Value& source) override;

  std::wstring AbonentId;
};

}  // namespace Network::Corvane
