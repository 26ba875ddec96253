#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "base/clock.h"
#include "net_manager_impl.h"

namespace Network {

// Handshake deadlines of TLS sockets, one per socket handle. The manager's service thread calls
// CheckTimeouts at the top of every pass; an expired deadline calls the socket's OnTlsTimeout.
class TlsTimerManagerImpl : public ITLSTimerManager {
 public:
  // The clock must outlive the timers; tests pass a hand-moved one.
  explicit TlsTimerManagerImpl(cmn::Clock& clock = cmn::SystemClock());

  // False when the socket's handle is not valid.
  bool SetTlsTimeout(BaseSock* socket, uint32_t milliseconds) override;
  // True when the socket's handle had an entry.
  bool ClearTlsTimeout(BaseSock* socket) override;
  // Milliseconds to the nearest armed deadline, -1 when none is armed. Runs expired actions
  // without the lock held.
  int CheckTimeouts();

  size_t GetEntryCount() const;

 private:
  struct Entry {
    bool active = false;
    cmn::Clock::SteadyTime start{};
    std::chrono::milliseconds timeout{0};
    std::shared_ptr<BaseSock> socket;
    std::function<void(BaseSock*)> action;
  };

  cmn::Clock& clock_;
  mutable std::recursive_mutex mutex_;
  std::unordered_map<int64_t, Entry> deadlines_;
};

}  // namespace Network
