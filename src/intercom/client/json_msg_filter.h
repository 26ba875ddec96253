#pragma once
// Drops the second copy of a message that one server sends over both of its addresses.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "base/mutex.h"

namespace cmn {
class Clock;
class IProcessLog;
}  // namespace cmn

namespace CrvClient {

class JsonMsgFilter {
 public:
  // clock null: the system clock; log empty: the process log.
  explicit JsonMsgFilter(cmn::Clock* clock = nullptr, std::chrono::seconds expiry = std::chrono::seconds(10),
                         std::shared_ptr<cmn::IProcessLog> log = {});

  // The servers reached over two or more links; only their messages are checked. An empty set
  // switches the filter off. Pending keys stay.
  void SetFilteredServers(std::set<std::wstring> servers);
  bool IsEnabled() const;

  // True for the second copy of a key from a filtered server: that copy is dropped and the key
  // forgotten, so a third copy passes again.
  bool IsDuplicate(const std::wstring& server, const std::wstring& key);
  // Forgets the pending keys of one server (its link came or went, its msg_id counter may restart).
  void ClearServer(const std::wstring& server);
  void UnregisterClient(const std::wstring& clientName);
  size_t PendingCount() const;

  // The server part of a link's peer id: the text before the first '#', or empty without one.
  static std::wstring ServerOf(const std::wstring& peerId);
  // "<server>-<msg_id>" for a peer id with a '#', the msg_id alone otherwise.
  static std::wstring MakeKey(const std::wstring& peerId, uint32_t msgId);

 private:
  struct Pending {
    std::wstring server;
    int64_t arrivedSec;
  };
  int64_t NowSec() const;
  void RemoveExpired(int64_t now) REQUIRES(mutex_);

  cmn::Clock& clock_;
  const int64_t expirySec_;
  std::shared_ptr<cmn::IProcessLog> log_;
  bool logOn_ = false;
  std::atomic<bool> enabled_{false};
  mutable os::Mutex mutex_;
  std::set<std::wstring> servers_ GUARDED_BY(mutex_);
  std::map<std::wstring, Pending> pending_ GUARDED_BY(mutex_);
  int64_t lastSweepSec_ GUARDED_BY(mutex_) = 0;
  bool swept_ GUARDED_BY(mutex_) = false;
};

}  // namespace CrvClient
