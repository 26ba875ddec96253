#pragma once
#include <memory>
#include <string>
#include <vector>

#include "base/process_log.h"
#include "base_log/debug_log.h"
#include "base_log/environment.h"
#include "base_log_testing/recording_sniffer.h"

namespace rtp_testing {

// The process log as a memory-only, synchronous debug log whose records a sniffer keeps; installed
// for the object's lifetime.
struct RecordedDebugLog {
  RecordedDebugLog() {
    // Made first: the environment installs its own process log when it is made.
    EnvironmentRef().Get();
    DebugLogParams p;
    p.writeToDisk = false;
    p.synchronous = true;
    p.debugLogName = L"rtp-test";
    log = CreateDebugLog(p, L"/nonexistent-app-folder");
    snifferId = log->AddSniffer(&sniffer);
    cmn::SetProcessLog(log);
  }
  ~RecordedDebugLog() {
    cmn::SetProcessLog(nullptr);
    log->RemoveSniffer(snifferId);
    log.reset();
  }
  RecordedDebugLog(const RecordedDebugLog&) = delete;
  RecordedDebugLog& operator=(const RecordedDebugLog&) = delete;

  std::vector<IDebugLog::LogItem> Items() const { return sniffer.Items(); }
  std::vector<std::wstring> Texts() const { return sniffer.Texts(); }
  // Records that hold the text.
  int Count(const std::wstring& part) const {
    int n = 0;
    for (const std::wstring& t : sniffer.Texts()) n += t.find(part) != std::wstring::npos;
    return n;
  }

  testing_support::RecordingSniffer sniffer;
  uint64_t snifferId = 0;
  std::shared_ptr<IDebugLog> log;
};

}  // namespace rtp_testing
