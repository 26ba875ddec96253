#pragma once
// The core "login", "connect", "server_mode" and "connections_state" messages and the core factory.

#include <cstdint>
#include <optional>
#include <string>

#include "intercom/device_enums.h"
#include "intercom/messages/basic_setup.h"
#include "intercom/messages/tabled_msg.h"

namespace Corvane::Core {

struct LoginCapabilities {
  std::optional<bool> RtpOverTcp;
  std::optional<CorvaneCommon::OmnimedServiceType> ServiceType;

  void ToJson(JSON::Value& target) const;
  bool FromJson(const JSON::Value& source);
  bool operator==(const LoginCapabilities&) const = default;
};

}  // namespace Corvane::Core

namespace Network::Corvane::Core {

class JsonMsgBasicLogin : public JsonMsgBasicSetup {
 public:
  JsonMsgBasicLogin() : JsonMsgBasicSetup(L"login") {}
  ErrInfo Serialize(JSON::Value& target) const override;
  // "wrong 'login' message!" without a peer id, a peer type or a channel count.
  ErrInfo Deserialize(const JSON::Value& source) override;

  CorvaneCommon::DeviceType PeerType = CorvaneCommon::DeviceType::None;
  std::wstring PeerId;
  std::wstring Guid;
  std::wstring RtpAddr;
  std::wstring RtpAddr2;
  int32_t RtpPort = 0;
  std::wstring TcpAddrServerA;
  std::wstring TcpAddrServerA2;
  int32_t TcpPortServerA = 0;
  std::wstring TcpAddrServerB;
  std::wstring TcpAddrServerB2;
  int32_t TcpPortServerB = 0;
  std::optional<::Corvane::Core::LoginCapabilities> Capabilities;
  int32_t NumChans = 0;
  std::wstring Login;
  std::wstring Password;  // never logged: the log form of a message masks it
  int32_t ProtocolVersion = 0;
  int32_t RtpSyncProtocolVersion = 0;
  std::optional<std::wstring> MacAddr;
  std::optional<std::wstring> MacAddr2;
};

class JsonMsgBasicConnect : public JsonMsgBasicSetup {
 public:
  JsonMsgBasicConnect() : JsonMsgBasicSetup(L"connect") {}
  ErrInfo Serialize(JSON::Value& target) const override;
  // "wrong 'connect' message!" without an RTP port or a sampling rate, then each of them at fault
  // as given ("sampling-rate 0"), but for one a reader noted as unfit: the note names that one.
  ErrInfo Deserialize(const JSON::Value& source) override;

  int32_t RtpPort = 0;
  uint32_t RedundRole = 0;
};

class JsonMsgServerMode : public TabledMsg<JsonMsgServerMode> {
 public:
  JsonMsgServerMode() : TabledMsg(L"server_mode") {}
  static const Storage::RecordFields<JsonMsgServerMode>& Fields();

  uint32_t Mode = 0;
  uint32_t RedundancyRole = 0;
};

class JsonMsgConnectState : public TabledMsg<JsonMsgConnectState> {
 public:
  JsonMsgConnectState() : TabledMsg(L"connections_state") {}
  static const Storage::RecordFields<JsonMsgConnectState>& Fields();

  // A missing key reads as Disconnected.
  int32_t ConnectionStateA1 = 2;
  int32_t ConnectionStateA2 = 2;
  int32_t ConnectionStateB1 = 2;
  int32_t ConnectionStateB2 = 2;
};

class JsonMsgFactoryCorvaneCore : public IJsonMsgFactory {
 public:
  std::unique_ptr<JsonMsg> Create(const std::wstring& name) override;
};

}  // namespace Network::Corvane::Core
