#pragma once
// A process log for the processing tests: keeps every line with its level and answers the
// stream query from a set of switched-on streams. Installed while it lives.
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/process_log.h"

namespace processing_testing {

class StreamLog : public cmn::IProcessLog {
 public:
  struct Line {
    int level;  // -1 for unconditional writes
    std::wstring text;
  };

  void WriteAlways(const std::wstring& text) override { Add(-1, text); }
  void Write(int level, const std::wstring& text) override { Add(level, text); }
  std::wstring GetContinuationSeparator() const override { return L"\r\n"; }
  bool IsLogEnabled(const std::wstring& id) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return streams_.count(id) != 0;
  }

  void EnableStream(const std::wstring& id) {
    std::lock_guard<std::mutex> lock(mutex_);
    streams_.insert(id);
  }
  std::vector<Line> Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  // Lines containing the text.
  std::vector<Line> Matching(const std::wstring& text) {
    std::vector<Line> out;
    for (Line& l : Lines())
      if (l.text.find(text) != std::wstring::npos) out.push_back(std::move(l));
    return out;
  }

 private:
  void Add(int level, const std::wstring& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back({level, text});
  }

  std::mutex mutex_;
  std::set<std::wstring> streams_;
  std::vector<Line> lines_;
};

// Installs a StreamLog as the process log for the object's lifetime.
class ScopedStreamLog {
 public:
  explicit ScopedStreamLog(bool audioProcessorStream = false) : log(std::make_shared<StreamLog>()) {
    if (audioProcessorStream) log->EnableStream(L"AudioProcessor");
    cmn::SetProcessLog(log);
  }
  ~ScopedStreamLog() { cmn::SetProcessLog(nullptr); }
  StreamLog* operator->() { return log.get(); }

  std::shared_ptr<StreamLog> log;
};

}  // namespace processing_testing
