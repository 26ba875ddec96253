#pragma once
// Owns the JSON-over-TCP connections of one endpoint: outgoing connects, the listening socket,
// the table of live links, and the service pass (keep-alive "idle" messages, idle time-outs,
// release of closed links).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "base/mutex.h"
#include "base/err_info.h"
#include "base/named_mutex.h"
#include "json_transport/frame_memory_budget.h"
#include "json_transport/json_msg.h"
#include "json_transport/json_msg_stream_parser.h"
#include "json_transport/json_tcp_connect.h"
#include "net/peer_log_limiter.h"
#include "net/tcp_listen_sock.h"

namespace cmn {
class IProcessLog;
}

namespace Network {

class INetManager;
class INetworkEncoder;

// The manager's callbacks. Network manager thread, or the timer thread for idle time-outs.
class IJsonTcpReceiver {
 public:
  virtual void OnAccepted(const std::shared_ptr<IJsonTcpConnect>& connect) = 0;
  virtual void OnConnected(const std::shared_ptr<IJsonTcpConnect>& connect) = 0;
  virtual void OnDisconnected(const std::shared_ptr<IJsonTcpConnect>& connect) = 0;
  virtual void OnMessage(const std::shared_ptr<IJsonTcpConnect>& connect,
                         const std::shared_ptr<JsonMsg>& msg) = 0;
  virtual void OnError(const std::shared_ptr<IJsonTcpConnect>& connect, const ErrInfo& err) = 0;

 protected:
  ~IJsonTcpReceiver() = default;
};

struct JsonTcpManagerParams {
  std::chrono::milliseconds idleTimeout{0};
  std::chrono::milliseconds idlePeriod{0};
  IJsonTcpReceiver* receiver = nullptr;
  IJsonMsgFactory* factory = nullptr;
  // How long a request waits for its reply, and a closed link is kept before it is released.
  std::chrono::milliseconds replyTimeout{10000};
  std::chrono::milliseconds releaseDelay{10000};
  // Bounds of one received JSON text and one announced attachment.
  size_t maxTextBytes = JsonMsgStreamParser::kMaxTextBytes;
  size_t maxAttachmentBytes = JsonMsgStreamParser::kMaxAttachmentBytes;
  // Bytes of partly received frames all links may hold together (a link that finds them full waits
  // while the links that have held theirs the longest are closed), and how long a partly received
  // frame may wait for its next byte (then its link is closed).
  size_t maxPartialFrameBytes = FrameMemoryBudget::kDefaultLimit;
  std::chrono::milliseconds frameProgressTimeout{30000};
  // Log lines caused by peers that all links together write per minute (each link also has its
  // own limit); the rest is counted in one summary line per minute.
  size_t peerLogLinesPerMinute = 50;
  // Time of the activity, reply, release and frame progress checks; null: the system clock. Must
  // outlive the manager.
  cmn::Clock* clock = nullptr;
};

class IJsonTcpManager {
 public:
  virtual ~IJsonTcpManager() = default;
  virtual uint64_t GetUserContext() const = 0;
  virtual ErrInfo Init(const JsonTcpManagerParams& params) = 0;
  virtual ErrInfo Start() = 0;
  virtual void Stop() = 0;
  virtual bool IsStarted() const = 0;
  virtual ErrInfo CreateClientConnect(std::shared_ptr<IJsonTcpConnect>& connect, const SockAddr& local,
                                      const SockAddr& remote, const std::wstring& peerId, bool secure) = 0;
  virtual ErrInfo StartListen(const SockAddr& local, bool secure) = 0;
  virtual void StopListen() = 0;
  // Timer thread.
  virtual void ServicePass() = 0;
};

class JsonTcpManager : public IJsonTcpManager,
                       public ITcpListenSockManager,
                       public std::enable_shared_from_this<JsonTcpManager> {
 public:
  // log empty: the environment's debug log.
  static std::shared_ptr<JsonTcpManager> Create(const ComponentInfo& component, uint64_t userContext,
                                                INetManager& netManager, INetworkEncoder* encoder,
                                                std::shared_ptr<cmn::IProcessLog> log = {});
  ~JsonTcpManager() override;

  // IJsonTcpManager
  uint64_t GetUserContext() const override { return userContext_; }
  ErrInfo Init(const JsonTcpManagerParams& params) override;
  ErrInfo Start() override;
  void Stop() override;
  bool IsStarted() const override { return started_.load(); }
  ErrInfo CreateClientConnect(std::shared_ptr<IJsonTcpConnect>& connect, const SockAddr& local,
                              const SockAddr& remote, const std::wstring& peerId, bool secure) override;
  ErrInfo StartListen(const SockAddr& local, bool secure) override;
  void StopListen() override;
  void ServicePass() override;

  // ITcpListenSockManager: network manager thread.
  std::shared_ptr<ITcpSockManager> OnAccept(ITcpListenSock* listener,
                                            std::shared_ptr<ITcpSock> socket) override;
  void OnError(ITcpListenSock* listener, const ErrInfo& err) override;

  // Used by the connections.
  void RetireConnect(const JsonTcpConnect& connect);
  // Calls `call(receiver)` unless there is no receiver or the manager stopped. Stop waits for the
  // calls in progress (not for those of its own thread), so none reaches a receiver gone with it.
  template <class Call>
  void CallReceiver(Call&& call) {
    if (!EnterReceiverCall()) return;
    struct Leave {
      JsonTcpManager* manager;
      ~Leave() { manager->LeaveReceiverCall(); }
    } leave{this};
    call(*params_.receiver);
  }
  IJsonMsgFactory* GetFactory() const { return params_.factory; }
  const JsonTcpManagerParams& GetParams() const { return params_; }
  IdleParams GetIdleParams() const { return {params_.idleTimeout, params_.idlePeriod}; }
  const std::shared_ptr<cmn::IProcessLog>& GetLog() const { return log_; }
  const std::wstring& GetLogPrefix() const { return prefix_; }
  bool IsLogOn() const { return logOn_; }

  size_t GetConnectCount() const;
  size_t GetClosedCount() const;
  // Bytes of partly received frames held by all links now.
  size_t GetPartialFrameBytes() const { return frameBudget_->Used(); }
  const std::shared_ptr<FrameMemoryBudget>& GetFrameBudget() const { return frameBudget_; }
  cmn::Clock& GetClock() const;
  // The limit of peer-caused log lines over all links.
  const std::shared_ptr<PeerLogLimiter>& GetPeerLogOverall() const { return peerLogOverall_; }

 private:
  JsonTcpManager(const ComponentInfo& component, uint64_t userContext, INetManager& netManager,
                 INetworkEncoder* encoder, std::shared_ptr<cmn::IProcessLog> log);
  bool LevelOn(int level) const;
  bool EnterReceiverCall();
  void LeaveReceiverCall();

  std::shared_ptr<cmn::IProcessLog> log_;
  std::wstring prefix_;
  bool logOn_ = false;
  uint64_t userContext_;
  INetManager& netManager_;
  JsonTcpManagerParams params_;
  std::shared_ptr<ITcpListenSock> listener_ GUARDED_BY(listenerMutex_);
  os::Mutex listenerMutex_;
  mutable NamedMutex connectsMutex_{L"JsonTcpManager::ConnectsMutex"};
  std::map<const ITcpSock*, std::shared_ptr<JsonTcpConnect>> connects_;
  std::atomic<bool> started_{false};
  os::Mutex callsMutex_;
  os::ConditionVariable callsDone_;
  int callsInProgress_ GUARDED_BY(callsMutex_) = 0;
  INetworkEncoder* encoder_;
  mutable NamedMutex closedMutex_{L"JsonTcpManager::DestroyedConnectsMutex"};
  std::deque<std::pair<cmn::Clock::SteadyTime, std::shared_ptr<JsonTcpConnect>>> closed_;
  std::shared_ptr<FrameMemoryBudget> frameBudget_ = std::make_shared<FrameMemoryBudget>();
  std::shared_ptr<PeerLogLimiter> peerLogOverall_;
};

// The log level check shared by the transport's classes: a debug log answers its level, any other
// log filters by itself.
bool IsLogLevelOn(const cmn::IProcessLog* log, int level);

}  // namespace Network
