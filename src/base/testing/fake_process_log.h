#pragma once
#include <chrono>
#include <climits>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/process_log.h"

namespace testing_support {

// Records every line; installed with cmn::SetProcessLog for the length of a test, or handed to the
// code under test directly.
class FakeProcessLog : public cmn::IProcessLog {
 public:
  struct Line {
    int level;  // -1 for WriteAlways
    std::wstring text;
    cmn::Clock::SteadyTime at{};  // set when the log has a clock
  };
  static constexpr int kAllLevels = INT_MAX;
  static constexpr int kAlwaysOnly = INT_MIN;  // keeps WriteAlways lines only
  static constexpr std::chrono::seconds kWaitLimit{20};

  FakeProcessLog() = default;
  explicit FakeProcessLog(int level) : loggingLevel(level) {}
  FakeProcessLog(int level, std::wstring lineSeparator)
      : loggingLevel(level), separator(std::move(lineSeparator)) {}

  void WriteAlways(const std::wstring& text) override { Add(-1, text); }
  void Write(int level, const std::wstring& text) override {
    if (level <= loggingLevel) Add(level, text);
  }
  std::wstring GetContinuationSeparator() const override { return separator; }
  bool IsLogEnabled(const std::wstring& id) override {
    if (streamsOn) return true;
    std::lock_guard<std::mutex> lock(mutex_);
    return enabledStreams_.count(id) != 0;
  }
  // Switches one optional stream on while the others follow streamsOn.
  void EnableStream(const std::wstring& id) {
    std::lock_guard<std::mutex> lock(mutex_);
    enabledStreams_.insert(id);
  }
  int GetLogStreamState(const std::wstring& id) override {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = streamStates_.find(id);
    return it == streamStates_.end() ? 0 : it->second;
  }
  void SetStreamState(const std::wstring& id, int state) {
    std::lock_guard<std::mutex> lock(mutex_);
    streamStates_[id] = state;
  }

  // The texts, in order.
  std::vector<std::wstring> Lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::wstring> texts;
    for (const Line& l : lines_) texts.push_back(l.text);
    return texts;
  }
  // The lines with their levels.
  std::vector<Line> Entries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  // The texts so far, which the log then forgets.
  std::vector<std::wstring> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::wstring> texts;
    for (Line& l : lines_) texts.push_back(std::move(l.text));
    lines_.clear();
    return texts;
  }
  // The lines that hold the text.
  std::vector<Line> Matching(const std::wstring& part) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Line> out;
    for (const Line& l : lines_)
      if (l.text.find(part) != std::wstring::npos) out.push_back(l);
    return out;
  }
  // When the lines that hold the text were written, by `clock`.
  std::vector<cmn::Clock::SteadyTime> TimesOf(const std::wstring& part) const {
    std::vector<cmn::Clock::SteadyTime> times;
    for (const Line& l : Matching(part)) times.push_back(l.at);
    return times;
  }
  size_t Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_.size();
  }
  // Lines that hold the text.
  int Count(const std::wstring& part) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return CountLocked(part, false);
  }
  int CountStartingWith(const std::wstring& prefix) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return CountLocked(prefix, true);
  }
  bool Contains(const std::wstring& part) const { return Count(part) > 0; }
  // Index of the first line holding the text at or after `from`, -1 when none.
  int Find(const std::wstring& part, int from = 0) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = static_cast<size_t>(from < 0 ? 0 : from); i < lines_.size(); ++i)
      if (lines_[i].text.find(part) != std::wstring::npos) return static_cast<int>(i);
    return -1;
  }
  // Waits until `count` lines hold the text (or start with it); false when the time ran out.
  bool WaitFor(const std::wstring& part, int count = 1, std::chrono::milliseconds limit = kWaitLimit) const {
    return Wait(part, count, false, limit);
  }
  bool WaitForStart(const std::wstring& prefix, int count = 1,
                    std::chrono::milliseconds limit = kWaitLimit) const {
    return Wait(prefix, count, true, limit);
  }
  // Every line with its level, for failure messages.
  std::wstring Dump() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::wstring all;
    for (const Line& l : lines_) all += std::to_wstring(l.level) + L": " + l.text + L"\n";
    return all;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }

  int loggingLevel = 2;
  bool streamsOn = false;  // what IsLogEnabled answers for every stream
  std::wstring separator = L"\r\n" + std::wstring(37, L' ');
  const cmn::Clock* clock = nullptr;  // when set, each line keeps the steady time it was written at

 private:
  void Add(int level, const std::wstring& text) {
    const cmn::Clock::SteadyTime at = clock ? clock->SteadyNow() : cmn::Clock::SteadyTime{};
    {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back({level, text, at});
    }
    changed_.notify_all();
  }
  int CountLocked(const std::wstring& part, bool atStart) const {
    int n = 0;
    for (const Line& l : lines_)
      n += atStart ? l.text.rfind(part, 0) == 0 : l.text.find(part) != std::wstring::npos;
    return n;
  }
  bool Wait(const std::wstring& part, int count, bool atStart, std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return CountLocked(part, atStart) >= count; });
  }

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Line> lines_;
  std::map<std::wstring, int> streamStates_;
  std::set<std::wstring> enabledStreams_;
};

// Installs a fresh fake log and removes it again.
class ScopedFakeLog {
 public:
  ScopedFakeLog() : log(std::make_shared<FakeProcessLog>()) { cmn::SetProcessLog(log); }
  ScopedFakeLog(int level, std::wstring lineSeparator)
      : log(std::make_shared<FakeProcessLog>(level, std::move(lineSeparator))) {
    cmn::SetProcessLog(log);
  }
  ~ScopedFakeLog() { cmn::SetProcessLog(nullptr); }
  FakeProcessLog* operator->() const { return log.get(); }
  std::shared_ptr<FakeProcessLog> log;
};

}  // namespace testing_support
