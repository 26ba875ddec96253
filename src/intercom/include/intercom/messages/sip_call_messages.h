#pragma once
// Telephone calls placed and ended through SIP abonents, DTMF, assistant calls, SIP errors and the
// on-air state of a telephone hybrid. "CrvAbonent" always names the SIP abonent concerned.

#include <cstdint>
#include <string>

#include "intercom/abonent_enums.h"
#include "intercom/abonent_ref.h"
#include "json_transport/json_msg.h"

namespace Network::Corvane {

class JsonMsgMakeSipCall : public JsonMsg {
 public:
  JsonMsgMakeSipCall() : JsonMsg(L"make-sip-call") {}
  ErrInfo Serialize(JSON::Value& target) const override;
  ErrInfo Deserialize(const JSON::Value& source) override;

  CorvaneCommon::IntercomAbonentRef CrvAbonent;
  std::wstring DestSipAddr;

 protected:
  explicit JsonMsgMakeSipCall(std::wstring name) : JsonMsg(std::move(name)) {}
};

class JsonMsgReqMakeSipCall : public JsonMsgMakeSipCall {
 public:
  JsonMsgReqMakeSipCall() : JsonMsgMakeSipCall(L"req-make-sip-call") {}
  ErrInfo Serialize(JSON::Value& target) const override;
  // A missing "ConnectionId" leaves it as it was; one that is no string throws JSON::Exception.
  ErrInfo Deserialize(const JSON::Value& source) override;

  CorvaneCommon::IntercomAbonentRef AskingAbonent;
  std::wstring ConnectionId;
};

class JsonMsgSipAbonentHangup : public JsonMsg {
 public:
  JsonMsgSipAbonentHangup() : JsonMsg(L"hangup-sip-calls") {}
  ErrInfo Serialize(JSON::Value& target) const override;
  ErrInfo Deserialize(const JSON::Value& source) override;

  CorvaneCommon::IntercomAbonentRef CrvAbonent;

 protected:
  explicit JsonMsgSipAbonentHangup(std::wstring name) : JsonMsg(std::move(name)) {}
};

class JsonMsgReqSipAbonentHangup : public JsonMsgSipAbonentHangup {
 public:
  JsonMsgReqSipAbonentHangup() : JsonMsgSipAbonentHangup(L"req-hangup-sip-calls") {}
  ErrInfo Serialize(JSON::Value& target) const override;
  ErrInfo Deserialize(const JSON::Value& source) override;

  CorvaneCommon::IntercomAbonentRef AskingAbonent;
};

class JsonMsgSendDTMF : public JsonMsg {
 public:
  JsonMsgSendDTMF() : JsonMsg(L"send-dtmf-req") {}
  ErrInfo Serialize(JSON::Value& target) const override;
  ErrInfo Deserialize(const JSON::Value& source) override;

  CorvaneCommon::IntercomAbonentRef CrvAbonent;
  std::wstring DTMF;
};

class JsonMsgSipAssistantCall : public JsonMsg {
 public:
  JsonMsgSipAssistantCall() : JsonMsg(L"sip-assistant-call") {}
  ErrInfo Serialize(JSON::Value& target) const override;
  ErrInfo Deserialize(const JSON::Value& source) override;

  CorvaneCommon::IntercomAbonentRef CrvAbonent;
  std::wstring CalleeUri;
};

// "code" and "txt" are the common error's and mandatory (JSON::Exception without them).
class JsonMsgSipError : public JsonMsgError {
 public:
  JsonMsgSipError() { name = L"sip-error"; }
  ErrInfo Serialize(JSON::Value& target) const override;
  ErrInfo Deserialize(const JSON::Value& source) override;

  CorvaneCommon::IntercomAbonentRef CrvAbonent;
  int32_t SipError = 0;
};

class JsonMsgSipHybridOnAirState : public JsonMsg {
 public:
  JsonMsgSipHybridOnAirState() : JsonMsg(L"sip-hybrid-on-air-state") {}
  ErrInfo Serialize(JSON::Value& target) const override;
  // A missing state reads OffAir, a text that is no name OnAir.
  ErrInfo Deserialize(const JSON::Value& source) override;

  CorvaneCommon::IntercomAbonentRef CrvAbonent;
  CorvaneCommon::TelHybridOnAirState HybridOnAirState = CorvaneCommon::TelHybridOnAirState::OffAir;
};

}  // namespace Network::Corvane
