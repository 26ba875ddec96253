#include "tls_timer_manager.h"

#include <utility>
#include <vector>

#include "base_sock.h"

namespace Network {

namespace {
void CallTimeout(BaseSock* socket) { socket->OnTlsTimeout(); }
}  // namespace

TlsTimerManagerImpl::TlsTimerManagerImpl(cmn::Clock& clock) : clock_(clock) {}

bool TlsTimerManagerImpl::SetTlsTimeout(BaseSock* socket, uint32_t milliseconds) {
  if (socket == nullptr || !socket->IsOpen()) return false;
  auto fresh = [&] {
    Entry e;
    e.socket = socket->SharedFromThis();
    if (e.socket->IsOpen()) {
      e.start = clock_.SteadyNow();
      e.timeout = std::chrono::milliseconds(milliseconds);
      e.action = CallTimeout;
      e.active = true;
    }
    return e;
  };
  Entry stale;  // released after the lock, so a closed socket's destructor never runs under it
  std::lock_guard lock(mutex_);
  int64_t handle = socket->GetSocket();
  auto it = deadlines_.find(handle);
  if (it == deadlines_.end()) {
    deadlines_.emplace(handle, fresh());
  } else if (it->second.socket && it->second.socket->IsOpen()) {
    it->second.action = CallTimeout;
    it->second.start = clock_.SteadyNow();
    it->second.timeout = std::chrono::milliseconds(milliseconds);
    it->second.active = true;
  } else {
    // The entry belongs to a closed socket whose handle the system has handed to this one.
    stale = std::exchange(it->second, fresh());
  }
  return true;
}

bool TlsTimerManagerImpl::ClearTlsTimeout(BaseSock* socket) {
  if (socket == nullptr || !socket->IsOpen()) return false;
  std::lock_guard lock(mutex_);
  auto it = deadlines_.find(socket->GetSocket());
  if (it == deadlines_.end()) return false;
  it->second.active = false;
  it->second.action = nullptr;
  return true;
}

int TlsTimerManagerImpl::CheckTimeouts() {
  std::vector<Entry> expired;
  // Dropped entries may hold the last reference to a socket: released after the lock, so the
  // socket's destructor never takes its own lock under this one.
  std::vector<Entry> released;
  int result = -1;
  {
    std::lock_guard lock(mutex_);
    const auto now = clock_.SteadyNow();
    for (auto it = deadlines_.begin(); it != deadlines_.end();) {
      Entry& e = it->second;
      if (!e.active) {
        released.push_back(std::move(e));
        it = deadlines_.erase(it);
        continue;
      }
      const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - e.start);
      if (elapsed < e.timeout) {
        int left = static_cast<int>((e.timeout - elapsed).count());
        result = result == -1 ? left : std::min(result, left);
        ++it;
      } else {
        expired.push_back(std::move(e));
        it = deadlines_.erase(it);
      }
    }
  }
  for (Entry& e : expired)
    if (e.socket && e.action && e.socket->IsOpen()) e.action(e.socket.get());
  return result;
}

size_t TlsTimerManagerImpl::GetEntryCount() const {
  std::lock_guard lock(mutex_);
  return deadlines_.size();
}

}  // namespace Network
