#pragma once
// The SIP side as the server reports it: registration status and call sessions of SIP abonents,
// one abonent's session with its request, the server's link to the SIP service, and the requests
// that drop SIP registrations.

#include <string>
#include <vector>

#include "intercom/abonent_ref.h"
#include "intercom/sip_records.h"
#include "intercom/messages/tabled_msg.h"
#include "json_transport/json_msg.h"

namespace Network::Corvane {

class JsonMsgSipStatusList : public TabledMsg<JsonMsgSipStatusList> {
 public:
  JsonMsgSipStatusList() : TabledMsg(L"sip-status-list") {}
  static const Storage::RecordFields<JsonMsgSipStatusList>& Fields();

  std::vector<CorvaneCommon::AbonentSipStatusInfo> Abonents;
};

class JsonMsgSipSessionInfoList : public TabledMsg<JsonMsgSipSessionInfoList> {
 public:
  JsonMsgSipSessionInfoList() : TabledMsg(L"sip-session-info-list") {}
  static const Storage::RecordFields<JsonMsgSipSessionInfoList>& Fields();

  std::vector<CorvaneCommon::SipAbonentSessionInfo> Abonents;
};

class JsonMsgAbonentSipSessionInfo : public TabledMsg<JsonMsgAbonentSipSessionInfo> {
 public:
  JsonMsgAbonentSipSessionInfo() : TabledMsg(L"abonent-sip-session-info") {}
  static const Storage::RecordFields<JsonMsgAbonentSipSessionInfo>& Fields();

  // Without "SessionInfo" the record is left as it was.
  CorvaneCommon::SipAbonentSessionInfo SessionInfo;
};

class JsonMsgReqAbonentSipSessionInfo : public TabledMsg<JsonMsgReqAbonentSipSessionInfo> {
 public:
  JsonMsgReqAbonentSipSessionInfo() : TabledMsg(L"req-abonent-sip-session-info") {}
  static const Storage::RecordFields<JsonMsgReqAbonentSipSessionInfo>& Fields();

  // Without "Abonent" the reference is left as it was.
  CorvaneCommon::IntercomAbonentRef Abonent;
};

class JsonMsgSipAriConnectionState : public TabledMsg<JsonMsgSipAriConnectionState> {
 public:
  JsonMsgSipAriConnectionState() : TabledMsg(L"sip-ari-connection") {}
  static const Storage::RecordFields<JsonMsgSipAriConnectionState>& Fields();

  bool connected = false;  // the server's link to the SIP service
};

class JsonMsgDeleteAllRegistrations : public JsonMsg {
 public:
  JsonMsgDeleteAllRegistrations() : JsonMsg(L"delete-all-registration") {}
};

class JsonMsgDeleteRegistrationById : public TabledMsg<JsonMsgDeleteRegistrationById> {
 public:
  JsonMsgDeleteRegistrationById() : TabledMsg(L"delete-registration-by-id") {}
  static const Storage::RecordFields<JsonMsgDeleteRegistrationById>& Fields();

  std::wstring AbonentId;
};

}  // namespace Network::Corvane
