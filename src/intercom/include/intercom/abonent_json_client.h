#pragma once
// The client side of the server protocol: one JSON-over-TCP (or TLS) link to every configured
// server address, each request posted on every connected link, and the link events and received
// messages turned into numbered events on the brain's queue.

#include <chrono>
#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/err_info.h"
#include "core/event.h"
#include "json_transport/json_msg.h"

namespace cmn {
class Clock;
class IProcessLog;
}  // namespace cmn

namespace Network {
class IJsonTcpConnect;
class INetManager;
class PacketPipeManager;
}  // namespace Network

namespace Network::Corvane {
struct DectUnitPresenceInfo;
}

namespace CorvaneCommon {
enum class DectRegistrationMode : int32_t;
}

namespace CrvClient {

// One entry of the connection list. Entries of one server carry the same name.
struct JsonClientParams {
  std::wstring name;
  std::wstring serverAddress;
  int32_t serverPort = 0;
  bool secure = true;
  // May be empty: any local address.
  std::wstring selfAddress;
  int32_t selfPort = 0;
  // Packet pipes whose packets leave on the link, and that receive its binary frames; may be empty.
  std::wstring toTcpPipeName;
  std::wstring fromTcpPipeName;

  bool operator==(const JsonClientParams&) const = default;
};

struct JsonClientState {
  std::wstring serverAddress;
  int32_t serverPort = 0;
  // 0 disconnected, 1 connecting, 2 connected.
  int32_t state = 0;
  // The address the connected link's peer has, "a.b.c.d:port"; empty unless connected.
  std::wstring peerAddress;
};

constexpr int EventIdServerTcpMessage = 2;
constexpr int EventIdServerTcpConnect = 3;
constexpr int EventIdServerTcpDisconnect = 4;

class ServerTcpMessageEvent : public Sync::Event {
 public:
  static constexpr int Id = EventIdServerTcpMessage;
  ServerTcpMessageEvent(std::shared_ptr<Network::IJsonTcpConnect> connection,
                        std::shared_ptr<Network::JsonMsg> message)
      : Sync::Event(Id), Connection(std::move(connection)), Message(std::move(message)) {}
  std::shared_ptr<Network::IJsonTcpConnect> Connection;
  std::shared_ptr<Network::JsonMsg> Message;
};

class ServerTcpConnectEvent : public Sync::Event {
 public:
  static constexpr int Id = EventIdServerTcpConnect;
  explicit ServerTcpConnectEvent(std::shared_ptr<Network::IJsonTcpConnect> connection)
      : Sync::Event(Id), Connection(std::move(connection)) {}
  std::shared_ptr<Network::IJsonTcpConnect> Connection;
};

class ServerTcpDisconnectEvent : public Sync::Event {
 public:
  static constexpr int Id = EventIdServerTcpDisconnect;
  ServerTcpDisconnectEvent(std::shared_ptr<Network::IJsonTcpConnect> connection, std::wstring reason)
      : Sync::Event(Id), Connection(std::move(connection)), Reason(std::move(reason)) {}
  std::shared_ptr<Network::IJsonTcpConnect> Connection;
  // Empty when the link gave none (an orderly close or an idle time-out).
  std::wstring Reason;
};

// Timing and collaborators a test replaces; the defaults are the system's.
struct AbonentJsonClientSettings {
  // Null: the system clock. Steady time spaces the connect attempts, wall-clock seconds age the
  // duplicate filter's keys.
  cmn::Clock* clock = nullptr;
  // An unconnected address is tried again at most this often.
  std::chrono::milliseconds reconnectPeriod{5000};
  // The client thread wakes at least this often.
  std::chrono::milliseconds wakePeriod{1000};
  // A key whose second copy never came is dropped after this long.
  std::chrono::seconds filterExpiry{10};
  std::chrono::milliseconds idleTimeout{10000};
  std::chrono::milliseconds idlePeriod{1000};
  // A shorter service period of the exchange (0: the exchange's default).
  std::chrono::milliseconds servicePeriod{0};
  // Builds received messages by name. Null: the application's catalogue factory.
  Network::IJsonMsgFactory* factory = nullptr;
  // Empty: the process log.
  std::shared_ptr<cmn::IProcessLog> log;
};

class IAbonentJsonClient {
 public:
  virtual ~IAbonentJsonClient() = default;

  // The list of server addresses; its order is the order in which they are tried. A list equal to
  // the current one changes nothing.
  virtual void SetConnections(const std::vector<JsonClientParams>& params) = 0;
  // Drops every link and connects again at once.
  virtual void RequestReconnect() = 0;
  virtual ErrInfo Start() = 0;
  virtual ErrInfo Stop() = 0;
  virtual ErrInfo Deinit() = 0;
  // Clears and fills states when given; returns the number of connected links.
  virtual uint32_t GetClientStates(std::vector<JsonClientState>* states) = 0;

  virtual uint32_t SendOk(uint32_t ackedMsgId) = 0;
  virtual uint32_t SendError(int32_t code, const wchar_t* text, uint32_t ackedMsgId) = 0;
  // Posts the one object on every connected link, so all copies carry one msg_id; returns it
  // whether or not any link was connected.
  virtual uint32_t SendToAllServers(const std::shared_ptr<Network::JsonMsg>& msg) = 0;

  // Build one message each ("btn", "dect-unit-presence", "dect-registration-mode-change",
  // "dect-unit-call-state") and send it as SendToAllServers does.
  virtual uint32_t SendButtonEvent(int32_t btnId, int32_t directionId, int32_t action) = 0;
  virtual uint32_t SendDectUnitPresence(const std::vector<Network::Corvane::DectUnitPresenceInfo>& units) = 0;
  virtual uint32_t SendDectRegistrationMode(const CorvaneCommon::DectRegistrationMode& mode,
                                            int32_t dectNumber) = 0;
  virtual uint32_t SendDectUnitButtonEvent(const std::wstring& unitId, int32_t buttonNumber,
                                           int32_t action) = 0;

  // Any message of the catalogue; the copy keeps the original's msg_id.
  template <std::derived_from<Network::JsonMsg> M>
  uint32_t Send(const M& msg) {
    return SendToAllServers(std::make_shared<M>(msg));
  }
};

// The name of the connection-list entry a link of the client was made for (JsonClientParams::name):
// the server it reaches, whichever of that server's addresses it uses. Empty for another link.
std::wstring ServerNameOf(const Network::IJsonTcpConnect& link);

// Starts nothing; the caller owns the result (wrap it in a shared pointer). pipes may be null.
IAbonentJsonClient* CreateAbonentJsonClient(Sync::IEventSender* sender,
                                            std::shared_ptr<Network::INetManager> netManager,
                                            Network::PacketPipeManager* pipes,
                                            AbonentJsonClientSettings settings = {});

}  // namespace CrvClient
