/*
 * Pairs the two copies of a message by key: IsDuplicate stores the key of the first copy and, when
 * that key returns, erases it and reports a duplicate. One mutex guards the server set, the
 * pending keys and the sweep state, while an atomic flag lets a switched-off filter answer without
 * locking. Old keys are removed by RemoveExpired, which has no timer of its own and runs inside
 * the check.
 */
#include "json_msg_filter.h"

#include "base/clock.h"
#include "base/process_log.h"
#include "base/string_format.h"
#include "base_log/environment.h"
#include "json_transport/json_tcp_manager.h"

namespace CrvClient {

// A clock passed in is kept by reference, so it must outlive the filter. Whether logging is on is
// asked once, here; a later change does not reach logOn_.
JsonMsgFilter::JsonMsgFilter(cmn::Clock* clock, std::chrono::seconds expiry,
                             std::shared_ptr<cmn::IProcessLog> log)
    : clock_(clock ? *clock : cmn::SystemClock()),
      expirySec_(expiry.count()),
      log_(log ? std::move(log) : EnvironmentRef().Get()->GetDebugLog()) {
  logOn_ = log_ && log_->IsLogEnabled(L"JsonMsgFilter");
}

void JsonMsgFilter::SetFilteredServers(std::set<std::wstring> servers) {
  os::MutexLock lock(mutex_);
  // Has to come before the move below, which leaves servers with unspecified content.
  enabled_.store(!servers.empty());
  servers_ = std::move(servers);
}

bool JsonMsgFilter::IsEnabled() const { return enabled_.load(); }

int64_t JsonMsgFilter::NowSec() const {
  return std::chrono::duration_cast<std::chrono::seconds>(clock_.UtcNow().time_since_epoch()).count();
}

bool JsonMsgFilter::IsDuplicate(const std::wstring& server, const std::wstring& key) {
  if (!enabled_.load()) return false;
  os::MutexLock lock(mutex_);
  if (servers_.count(server) == 0) return false;
  // Sweeping before the lookup lets a key removed just now count as new. The lookup compares the
  // key alone, so the key must carry the server, as in A-5 and B-5.
  RemoveExpired(NowSec());
  auto found = pending_.find(key);
  if (found != pending_.end()) {
    pending_.erase(found);
    return true;
  }
  pending_.emplace(key, Pending{server, NowSec()});
  return false;
}

// A sweep runs at most once per expiry period and only while messages are checked; the first
// check only starts the period.
void JsonMsgFilter::RemoveExpired(int64_t now) {
  if (swept_ && now - lastSweepSec_ < expirySec_) return;
  if (swept_ && !pending_.empty()) {
    if (logOn_ && Network::IsLogLevelOn(log_.get(), 1))
      log_->Write(1, StringFormat(L"JsonMsgFilter: expected %d messages to be duplicated but they weren't, "
                                  L"queue cleared",
                                  static_cast<int>(pending_.size())));
    for (auto it = pending_.begin(); it != pending_.end();) {
      // A key can outlive a sweep: with an expiry of 10 s and sweeps at seconds 0 and 10, a key
      // from second 1 is 9 s old and waits for a later sweep.
      if (now - it->second.arrivedSec >= expirySec_)
        it = pending_.erase(it);
      else
        ++it;
    }
  }
  lastSweepSec_ = now;
  swept_ = true;
}

void JsonMsgFilter::ClearServer(const std::wstring& server) {
  os::MutexLock lock(mutex_);
  for (auto it = pending_.begin(); it != pending_.end();) {
    // The server is stored beside each key, so the key text need not be parsed here.
    if (it->second.server == server)
      it = pending_.erase(it);
    else
      ++it;
  }
}

void JsonMsgFilter::UnregisterClient(const std::wstring& clientName) {
  if (!enabled_.load()) return;
  os::MutexLock lock(mutex_);
  if (logOn_ && Network::IsLogLevelOn(log_.get(), 4))
    log_->Write(4, L"JsonMsgFilter: Trying to unregister not registered client: " + clientName);
}

size_t JsonMsgFilter::PendingCount() const {
  os::MutexLock lock(mutex_);
  return pending_.size();
}

std::wstring JsonMsgFilter::ServerOf(const std::wstring& peerId) {
  const size_t hash = peerId.find(L'#');
  return hash == std::wstring::npos ? std::wstring() : peerId.substr(0, hash);
}

std::wstring JsonMsgFilter::MakeKey(const std::wstring& peerId, uint32_t msgId) {
  const size_t hash = peerId.find(L'#');
  if (hash == std::wstring::npos) return StringFormat(L"%u", msgId);
  return StringFormat(L"%ls-%u", peerId.substr(0, hash).c_str(), msgId);
}

}  // namespace CrvClient
