#pragma once
// Telephone calls placed and ended through SIP abonents, DTMF, assistant calls, SIP errors and the
// on-air state of a telephone hybrid. "CrvAbonent" always names the SIP abonent concerned.

#include <cstdint>
#include <string>

#include "intercom/abonent_enums.h"
#include "intercom/abonent_ref.h"
#include "intercom/messages/tabled_msg.h"
#include "json_transport/json_msg.h"

namespace Network::Corvane {

class JsonMsgMakeSipCall : public TabledMsg<JsonMsgMakeSipCall> {
 public:
  JsonMsgMakeSipCall() : TabledMsg(L"make-sip-call") {}
  static const Storage::RecordFields<JsonMsgMakeSipCall>& Fields();

  CorvaneCommon::IntercomAbonentRef CrvAbonent;
  std::wstring DestSipAddr;

 protected:
  explicit JsonMsgMakeSipCall(std::wstring name) : TabledMsg(std::move(name)) {}
};

class JsonMsgReqMakeSipCall : public TabledMsg<JsonMsgReqMakeSipCall, JsonMsgMakeSipCall> {
 public:
  JsonMsgReqMakeSipCall() : TabledMsg(L"req-make-sip-call") {}
  static const Storage::RecordFields<JsonMsgReqMakeSipCall>& Fields();

  CorvaneCommon::IntercomAbonentRef AskingAbonent;
  // A missing "ConnectionId" leaves it as it was; one that is no string throws JSON::Exception.
  std::wstring ConnectionId;
};

class JsonMsgSipAbonentHangup : public TabledMsg<JsonMsgSipAbonentHangup> {
 public:
  JsonMsgSipAbonentHangup() : TabledMsg(L"hangup-sip-calls") {}
  static const Storage::RecordFields<JsonMsgSipAbonentHangup>& Fields();

  CorvaneCommon::IntercomAbonentRef CrvAbonent;

 protected:
  explicit JsonMsgSipAbonentHangup(std::wstring name) : TabledMsg(std::move(name)) {}
};

class JsonMsgReqSipAbonentHangup : public TabledMsg<JsonMsgReqSipAbonentHangup, JsonMsgSipAbonentHangup> {
 public:
  JsonMsgReqSipAbonentHangup() : TabledMsg(L"req-hangup-sip-calls") {}
  static const Storage::RecordFields<JsonMsgReqSipAbonentHangup>& Fields();

  CorvaneCommon::IntercomAbonentRef AskingAbonent;
};

class JsonMsgSendDTMF : public TabledMsg<JsonMsgSendDTMF> {
 public:
  JsonMsgSendDTMF() : TabledMsg(L"send-dtmf-req") {}
  static const Storage::RecordFields<JsonMsgSendDTMF>& Fields();

  CorvaneCommon::IntercomAbonentRef CrvAbonent;
  std::wstring DTMF;
};

class JsonMsgSipAssistantCall : public TabledMsg<JsonMsgSipAssistantCall> {
 public:
  JsonMsgSipAssistantCall() : TabledMsg(L"sip-assistant-call") {}
  static const Storage::RecordFields<JsonMsgSipAssistantCall>& Fields();

  CorvaneCommon::IntercomAbonentRef CrvAbonent;
  std::wstring CalleeUri;
};

// "code" and "txt" are the common error's and mandatory (JSON::Exception without them).
class JsonMsgSipError : public TabledMsg<JsonMsgSipError, JsonMsgError> {
 public:
  JsonMsgSipError() { name = L"sip-error"; }
  static const Storage::RecordFields<JsonMsgSipError>& Fields();

  CorvaneCommon::IntercomAbonentRef CrvAbonent;
  int32_t SipError = 0;
};

class JsonMsgSipHybridOnAirState : public TabledMsg<JsonMsgSipHybridOnAirState> {
 public:
  JsonMsgSipHybridOnAirState() : TabledMsg(L"sip-hybrid-on-air-state") {}
  static const Storage::RecordFields<JsonMsgSipHybridOnAirState>& Fields();

  CorvaneCommon::IntercomAbonentRef CrvAbonent;
  // A missing state reads OffAir, a text that is no name OnAir.
  CorvaneCommon::TelHybridOnAirState HybridOnAirState = CorvaneCommon::TelHybridOnAirState::OffAir;
};

}  // namespace Network::Corvane
