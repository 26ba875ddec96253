#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "net/net_interfaces.h"

namespace Network {

// Handshake deadlines of TLS sockets, one per socket handle. The manager's service thread calls
// CheckTimeouts at the top of every pass; an expired deadline calls the socket's OnTlsTimeout.
class TlsTimerManagerImpl : public ITLSTimerManager {
 public:
  // Monotonic time in 100-ns units; tests pass their own clock.
  using Clock = std::function<int64_t()>;
  explicit TlsTimerManagerImpl(Clock clock = {});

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
    int64_t start = 0;
    uint32_t timeout = 0;
    std::shared_ptr<BaseSock> socket;
    std::function<void(BaseSock*)> action;
  };

  int64_t Now() const;

  Clock clock_;
  mutable std::recursive_mutex mutex_;
  std::unordered_map<int64_t, Entry> deadlines_;
};

}  // namespace Network
