#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "base_log/debug_log.h"

namespace testing_support {

// Keeps every record and line a log hands to its sinks.
class RecordingSniffer : public IDebugLogCallbackSniffer, public IDebugLogSniffer {
 public:
  void OnLogItem(const IDebugLog::LogItem& item) override {
    std::lock_guard<std::mutex> lock(mutex_);
    items_.push_back(item);
    cv_.notify_all();
  }
  void OnLogLine(const std::wstring& line) override {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(line);
  }

  std::vector<IDebugLog::LogItem> Items() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_;
  }
  std::vector<std::wstring> Texts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::wstring> out;
    for (const auto& i : items_) out.push_back(i.text);
    return out;
  }
  std::vector<std::wstring> Lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  // Waits (generously) until at least n records arrived.
  bool WaitFor(size_t n, std::chrono::seconds limit = std::chrono::seconds(30)) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, limit, [&] { return items_.size() >= n; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<IDebugLog::LogItem> items_;
  std::vector<std::wstring> lines_;
};

}  // namespace testing_support
