/*
 * Records what a debug log passes to its two sniffer interfaces, so that tests can wait for
 * records and then inspect them. One mutex guards both lists, and the getters return copies that
 * stay valid while logging goes on.
 */
#pragma once
#include <chrono>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "base_log/debug_log.h"

namespace testing_support {

// Keeps every record and line a log hands to its sinks.
class RecordingSniffer : public IDebugLogCallbackSniffer, public IDebugLogSniffer {
 public:
  void OnLogItem(const IDebugLog::LogItem& item) override {
    os::MutexLock lock(mutex_);
    items_.push_back(item);
    // Only records wake WaitFor. Lines are stored without a signal because nothing waits for them.
    cv_.NotifyAll();
  }
  void OnLogLine(const std::wstring& line) override {
    os::MutexLock lock(mutex_);
    lines_.push_back(line);
  }

  std::vector<IDebugLog::LogItem> Items() const {
    os::MutexLock lock(mutex_);
    return items_;
  }
  std::vector<std::wstring> Texts() const {
    os::MutexLock lock(mutex_);
    std::vector<std::wstring> out;
    for (const auto& i : items_) out.push_back(i.text);
    return out;
  }
  std::vector<std::wstring> Lines() const {
    os::MutexLock lock(mutex_);
    return lines_;
  }
  // Waits (generously) until at least n records arrived.
  bool WaitFor(size_t n, std::chrono::seconds limit = std::chrono::seconds(30)) {
    // Fixed once, so repeated wake-ups do not extend the total wait.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    os::MutexLock lock(mutex_);
    while (items_.size() < n) {
      // The count is looked at again on timeout, since the last record may arrive just as the time
      // runs out.
      if (!cv_.WaitUntil(mutex_, deadline)) return items_.size() >= n;
    }
    return true;
  }

 private:
  mutable os::Mutex mutex_;
  os::ConditionVariable cv_;
  std::vector<IDebugLog::LogItem> items_ GUARDED_BY(mutex_);
  std::vector<std::wstring> lines_ GUARDED_BY(mutex_);
};

}  // namespace testing_support
