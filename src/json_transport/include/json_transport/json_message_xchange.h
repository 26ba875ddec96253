#pragma once
// The endpoint through which an application speaks JSON over TCP: one connection manager driven
// by a service timer, outgoing connects, an optional JSON server, and four application callbacks.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "base/mutex.h"
#include "base/err_info.h"
#include "core/simple_timer.h"
#include "json_transport/json_tcp_manager.h"

namespace cmn {
class Clock;
class IProcessLog;
}

namespace Network {

class INetManager;

struct JsonXchangeParams {
  IJsonMsgFactory* factory = nullptr;
  std::function<void(const std::shared_ptr<IJsonTcpConnect>&, uint64_t)> ConnectHandler;
  // The peer id of a not yet identified peer; empty while it is still unknown.
  std::function<std::wstring(const std::shared_ptr<IJsonTcpConnect>&, const std::shared_ptr<JsonMsg>&,
                             uint64_t)>
      LoginHandler;
  std::function<void(const std::shared_ptr<IJsonTcpConnect>&, const std::shared_ptr<JsonMsg>&)>
      MessageHandler;
  // The error text is null after a close or an idle time-out.
  std::function<void(const std::shared_ptr<IJsonTcpConnect>&, const std::wstring*)> DisconnectHandler;
  std::chrono::milliseconds idleTimeout{0};
  std::chrono::milliseconds idlePeriod{0};
  // Timing a test shortens; the defaults are the system's.
  std::chrono::milliseconds servicePeriod{1000};
  std::chrono::milliseconds replyTimeout{10000};
  std::chrono::milliseconds releaseDelay{10000};
  // Time of the keep-alive, idle, reply and release checks; null: the system clock. Must outlive
  // the exchange. (The service timer that runs the checks keeps the timer service's clock.)
  cmn::Clock* clock = nullptr;
  size_t maxTextBytes = JsonMsgStreamParser::kMaxTextBytes;
  size_t maxAttachmentBytes = JsonMsgStreamParser::kMaxAttachmentBytes;
};

class IJsonMessageXchange {
 public:
  virtual ~IJsonMessageXchange() = default;
  virtual uint64_t GetUserContext() const = 0;
  virtual const std::wstring& GetName() const = 0;
  virtual ErrInfo Init(INetManager& netManager, const JsonXchangeParams& params) = 0;
  virtual ErrInfo StartJsonServer(const wchar_t* localHost, uint16_t port, bool secure) = 0;
  virtual ErrInfo ConnectToJsonServer(std::shared_ptr<IJsonTcpConnect>& connect, const wchar_t* host,
                                      int port, const std::wstring& peerId, bool secure) = 0;
  virtual ErrInfo ConnectToJsonServerFrom(std::shared_ptr<IJsonTcpConnect>& connect, const wchar_t* localHost,
                                          int localPort, const wchar_t* host, int port,
                                          const std::wstring& peerId, bool secure) = 0;
  virtual void Stop() = 0;
  // Timer thread.
  virtual void ServicePass() = 0;
};

class JsonMessageXchange : public IJsonMessageXchange, public IJsonTcpReceiver {
 public:
  // log empty: the environment's debug log.
  static JsonMessageXchange* Create(const wchar_t* name, uint64_t userContext,
                                    std::shared_ptr<cmn::IProcessLog> log = {});
  ~JsonMessageXchange() override;

  uint64_t GetUserContext() const override { return userContext_; }
  const std::wstring& GetName() const override { return name_; }
  ErrInfo Init(INetManager& netManager, const JsonXchangeParams& params) override;
  ErrInfo StartJsonServer(const wchar_t* localHost, uint16_t port, bool secure) override;
  ErrInfo ConnectToJsonServer(std::shared_ptr<IJsonTcpConnect>& connect, const wchar_t* host, int port,
                              const std::wstring& peerId, bool secure) override;
  ErrInfo ConnectToJsonServerFrom(std::shared_ptr<IJsonTcpConnect>& connect, const wchar_t* localHost,
                                  int localPort, const wchar_t* host, int port, const std::wstring& peerId,
                                  bool secure) override;
  void Stop() override;
  void ServicePass() override;

  // IJsonTcpReceiver: network manager thread, or the timer thread after an idle time-out.
  void OnAccepted(const std::shared_ptr<IJsonTcpConnect>& connect) override;
  void OnConnected(const std::shared_ptr<IJsonTcpConnect>& connect) override;
  void OnDisconnected(const std::shared_ptr<IJsonTcpConnect>& connect) override;
  void OnMessage(const std::shared_ptr<IJsonTcpConnect>& connect,
                 const std::shared_ptr<JsonMsg>& msg) override;
  void OnError(const std::shared_ptr<IJsonTcpConnect>& connect, const ErrInfo& err) override;

  std::shared_ptr<JsonTcpManager> GetManager() const;

 private:
  JsonMessageXchange(const wchar_t* name, uint64_t userContext, std::shared_ptr<cmn::IProcessLog> log);
  bool LevelOn(int level) const;
  void LogLine(int level, const std::wstring& text) const;
  std::wstring ConnectPrefix(const std::wstring& peerId, const std::wstring& addr) const;
  void StopInternal();

  std::shared_ptr<cmn::IProcessLog> log_;
  bool logOn_ = false;
  uint64_t userContext_;
  std::wstring name_;
  std::wstring prefix_;
  JsonXchangeParams params_;
  mutable os::Mutex managerMutex_;
  std::shared_ptr<JsonTcpManager> manager_ GUARDED_BY(managerMutex_);
  std::atomic<bool> serverStarted_{false};
  std::atomic<uint64_t> servicePeriodMs_{1000};
  std::atomic<bool> timerOn_{false};
  cmn::SimpleTimerCb timer_;
};

}  // namespace Network
