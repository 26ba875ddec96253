#pragma once
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "base/process_log.h"

namespace Network::net_testing {

// Keeps every line; answers the stream-switch queries from a map (logging streams on by choice).
class TestLog : public cmn::IProcessLog {
 public:
  explicit TestLog(bool streamsOn = true) : streamsOn_(streamsOn) {}

  void WriteAlways(const std::wstring& text) override { Add(text); }
  void Write(int level, const std::wstring& text) override { Add(text); }
  std::wstring GetContinuationSeparator() const override { return L"\r\n"; }
  bool IsLogEnabled(const std::wstring& id) override { return streamsOn_; }
  int GetLogStreamState(const std::wstring& id) override {
    std::lock_guard lock(mutex_);
    auto it = states_.find(id);
    return it == states_.end() ? 0 : it->second;
  }

  void SetStreamState(const std::wstring& id, int state) {
    std::lock_guard lock(mutex_);
    states_[id] = state;
  }
  std::vector<std::wstring> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  int Count(const std::wstring& part) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (auto& l : lines_) n += l.find(part) != std::wstring::npos;
    return n;
  }
  bool Contains(const std::wstring& part) const { return Count(part) > 0; }
  // Waits (up to 10 s) for a line holding the text.
  bool WaitFor(const std::wstring& part) const {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(10), [&] {
      for (auto& l : lines_)
        if (l.find(part) != std::wstring::npos) return true;
      return false;
    });
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  void Add(const std::wstring& text) {
    {
      std::lock_guard lock(mutex_);
      lines_.push_back(text);
    }
    cv_.notify_all();
  }

  bool streamsOn_;
  mutable std::mutex mutex_;
  mutable std::condition_variable cv_;
  std::vector<std::wstring> lines_;
  std::map<std::wstring, int> states_;
};

// Polls a condition for up to 10 s.
template <class F>
bool Eventually(F&& condition) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace Network::net_testing
