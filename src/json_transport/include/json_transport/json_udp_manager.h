#pragma once
// JSON messages over UDP without any delivery guarantee: one message is one datagram in the
// packet form of JsonMsg (UTF-8 text, a 0 byte, the attachment).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "base/mutex.h"
#include "base/err_info.h"
#include "json_transport/json_msg.h"
#include "net/peer_log_limiter.h"
#include "net/sock_addr.h"
#include "net/udp_sock.h"

namespace cmn {
class IProcessLog;
}
class IDebugLog;

namespace Network {

class INetManager;
class IJsonUdpManager;

// What a datagram manager or a reliable connection reports to its user.
class IJsonUdpReceiver {
 public:
  virtual ~IJsonUdpReceiver() = default;
  // The manager: the datagram was handed to the socket. The reliable connection: the peer
  // acknowledged the message's last part (worker thread).
  virtual void OnMsgSent(IJsonUdpManager* sender, const std::shared_ptr<JsonMsg>& msg) = 0;
  virtual void OnMsgReceived(IJsonUdpManager* sender, const std::shared_ptr<JsonMsg>& msg,
                             const SockAddr& source) = 0;
  virtual void OnError(IJsonUdpManager* sender, ErrInfo err) = 0;
};

struct JsonUdpManagerParams {
  IJsonUdpReceiver* receiver = nullptr;  // not owned
  IJsonMsgFactory* factory = nullptr;    // not owned
  SockAddr defaultSendAddr;              // may be unset
  SockAddr localAddr;                    // bound when set
  bool broadcast = false;
  uint32_t maxDatagramSize = 1472;
  // With a default send address set, datagrams from any other source are dropped and counted
  // before they are parsed.
  bool onlyFromSendAddr = false;
};

class IJsonUdpManager {
 public:
  virtual ~IJsonUdpManager() = default;
  virtual ErrInfo Init(const JsonUdpManagerParams& params) = 0;
  virtual ErrInfo Start() = 0;
  virtual void Stop() = 0;
  virtual bool IsRunning() const = 0;
  virtual ErrInfo SetDefaultSendAddr(const SockAddr& addr) = 0;
  virtual SockAddr GetLocalAddr() const = 0;
  virtual SockAddr GetDefaultSendAddr() const = 0;
  // One datagram now; an unset destination means the default send address.
  virtual ErrInfo SendDirect(const std::shared_ptr<JsonMsg>& msg, const SockAddr& destination) = 0;
};

// Owns one UDP socket of a network manager. Received datagrams are parsed and reported on the
// network manager's thread; SendDirect sends synchronously on the caller's thread.
class JsonUdpManager : public IJsonUdpManager,
                       public IUdpReceiver,
                       public std::enable_shared_from_this<JsonUdpManager> {
 public:
  // log empty: the environment's debug log.
  static std::shared_ptr<JsonUdpManager> Create(const ComponentInfo& component, INetManager& netManager,
                                                std::shared_ptr<cmn::IProcessLog> log = {});
  ~JsonUdpManager() override;
  JsonUdpManager(const JsonUdpManager&) = delete;
  JsonUdpManager& operator=(const JsonUdpManager&) = delete;

  // IJsonUdpManager. Init, Start and Stop are not called while a send is in progress.
  ErrInfo Init(const JsonUdpManagerParams& params) override;
  ErrInfo Start() override;
  void Stop() override;
  bool IsRunning() const override;
  ErrInfo SetDefaultSendAddr(const SockAddr& addr) override;
  SockAddr GetLocalAddr() const override;
  SockAddr GetDefaultSendAddr() const override;
  ErrInfo SendDirect(const std::shared_ptr<JsonMsg>& msg, const SockAddr& destination) override;

  // IUdpReceiver: network manager thread.
  void OnDataReceived(IUdpSock* socket, std::unique_ptr<Packet>&& packet, const SockAddr& sender) override;
  void OnError(IUdpSock* socket, ErrInfo err) override;
  void OnClose(IUdpSock* socket, ErrInfo err) override;

  // Datagrams dropped for their source since Start.
  uint64_t GetForeignDropped() const { return foreignDropped_.load(); }

  const std::wstring& GetName() const { return name_; }
  std::shared_ptr<cmn::IProcessLog> GetLog() const { return log_; }
  // What a line caused by peers is about; each cause has its own allowance per minute, so that
  // lines of one cannot hide those of another.
  enum class PeerLine { Stranger, DroppedMessage };
  // Writes a line caused by what a peer sent, within its cause's limit per minute.
  template <class MakeText>
  void WritePeerLine(PeerLine cause, int level, MakeText&& makeText) {
    if (log_) LimiterOf(cause).Write(log_.get(), level, std::forward<MakeText>(makeText));
  }
  bool LevelOn(int level) const;

 private:
  JsonUdpManager(const ComponentInfo& component, INetManager& netManager,
                 std::shared_ptr<cmn::IProcessLog> log);
  void OnDatagramReceived(const Packet& packet, const SockAddr& source);
  PeerLogLimiter& LimiterOf(PeerLine cause) {
    return cause == PeerLine::Stranger ? strangerLog_ : droppedLog_;
  }

  std::wstring name_;
  INetManager& netManager_;
  JsonUdpManagerParams params_;
  // Guards the socket pointer and the default send address against the users' threads.
  mutable os::Mutex mutex_;
  std::shared_ptr<IUdpSock> socket_ GUARDED_BY(mutex_);
  std::shared_ptr<cmn::IProcessLog> log_;
  IDebugLog* debugLog_ = nullptr;
  std::atomic<uint64_t> foreignDropped_{0};
  // Lines caused by what peers send, limited per cause and minute: datagrams refused for their
  // source, and messages dropped by the reliable connection.
  PeerLogLimiter strangerLog_;
  PeerLogLimiter droppedLog_;
};

}  // namespace Network
