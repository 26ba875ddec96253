#pragma once
#include <chrono>
#include <functional>
#include <memory>

#include "base/clock.h"
#include "net/net_interfaces.h"

namespace cmn {
class IProcessLog;
}

namespace Network {

// Test seams of a manager; every default is the system's.
struct NetManagerOptions {
  std::shared_ptr<cmn::IProcessLog> log;  // empty: the process log
  // Times the socket timers (TLS handshake limits, accept pauses) and, in UTC, the per-minute
  // statistics; null: the system clock. Must outlive the manager.
  cmn::Clock* clock = nullptr;
  std::chrono::milliseconds maxWait{3000};  // longest wait of the service thread
  // Runs on the service thread after each socket's event pass, before its owner hears what the pass
  // queued: lets a test act in that window (a close of the owner's own racing the socket's notice).
  std::function<void()> beforeOwnerHears;
};

class NetManagerCore;

// A network manager with one service thread (and optionally a post-processing thread for the
// received-data callbacks); its sockets are served on that thread.
class NetManager : public INetManager {
 public:
  // What ps -L and a debugger show for the manager's threads (every manager's alike).
  static constexpr const char* kServiceThreadName = "orv-net";
  static constexpr const char* kPostThreadName = "orv-net-post";

  NetManager(const wchar_t* name, bool start, bool postProcessing, NetManagerOptions options = {});
  ~NetManager() override;
  NetManager(const NetManager&) = delete;
  NetManager& operator=(const NetManager&) = delete;

  bool Start() override;
  bool Stop() override;
  bool IsRunning() const override;
  std::shared_ptr<IUdpSock> CreateUdpSock() override;
  std::shared_ptr<ITcpSock> CreateTcpSock() override;
  std::shared_ptr<ITcpSock> CreateTcpSecureSock() override;
  std::shared_ptr<ITcpListenSock> CreateTcpListenSock() override;
  bool IsLogging() const override;
  size_t GetNumSockets() const override;
  uint64_t GetLoad() const override;

 private:
  std::unique_ptr<NetManagerCore> core_;
};

// name, start, thread count, post-processing: a pool (NetManagerMulti) for a thread count above 1,
// else a single manager.
std::shared_ptr<INetManager> CreateNetManager(const wchar_t* name, bool start, unsigned threadCount,
                                              bool postProcessing);

}  // namespace Network
