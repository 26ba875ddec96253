#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "base/process_log.h"

namespace testing_support {

// Records every line; installed with cmn::SetProcessLog for the length of a test.
class FakeProcessLog : public cmn::IProcessLog {
 public:
  struct Line {
    int level;  // -1 for WriteAlways
    std::wstring text;
  };

  void WriteAlways(const std::wstring& text) override { Add(-1, text); }
  void Write(int level, const std::wstring& text) override {
    if (level <= loggingLevel) Add(level, text);
  }
  std::wstring GetContinuationSeparator() const override { return separator; }

  std::vector<Line> Lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  size_t Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_.size();
  }

  int loggingLevel = 2;
  std::wstring separator = L"\r\n" + std::wstring(37, L' ');

 private:
  void Add(int level, const std::wstring& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back({level, text});
  }
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
};

// Installs a fresh fake log and removes it again.
class ScopedFakeLog {
 public:
  ScopedFakeLog() : log(std::make_shared<FakeProcessLog>()) { cmn::SetProcessLog(log); }
  ~ScopedFakeLog() { cmn::SetProcessLog(nullptr); }
  std::shared_ptr<FakeProcessLog> log;
};

}  // namespace testing_support
