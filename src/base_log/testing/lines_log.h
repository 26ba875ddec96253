/*
 * Collects process log lines in memory for tests: InstalledLog puts a LinesLog in place for its
 * own lifetime, and a mutex lets other threads write while the test takes the lines out.
 */
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/process_log.h"

namespace testing_support {

// Keeps every line written to the process log while it is installed.
class LinesLog : public cmn::IProcessLog {
 public:
  LinesLog() = default;
  void WriteAlways(const std::wstring& text) override { Add(text); }
  void Write(int level, const std::wstring& text) override {
    // Higher levels are dropped, so a test sees only levels up to 2 and WriteAlways lines.
    if (level <= 2) Add(text);
  }
  std::wstring GetContinuationSeparator() const override { return L"\r\n"; }
  std::vector<std::wstring> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns the lines and empties the list under one lock, so no line is lost or returned twice.
    return std::exchange(lines_, {});
  }

 private:
  void Add(const std::wstring& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(text);
  }
  std::mutex mutex_;
  std::vector<std::wstring> lines_;
};

struct InstalledLog {
  InstalledLog() : log(std::make_shared<LinesLog>()) { cmn::SetProcessLog(log); }
  ~InstalledLog() { cmn::SetProcessLog(nullptr); }
  std::shared_ptr<LinesLog> log;
};

}  // namespace testing_support
