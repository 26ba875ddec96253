/*
 * Times each hold of a named mutex and reports the slow ones. The guard reads the performance
 * counter before and after locking and again around unlocking; its destructor holds the whole span
 * against the threshold and has BuildLogLine turn the four readings into text. ProcessLockLines
 * then decides whether that text, a count of held-back lines, both or neither reaches the process
 * log.
 */
#include "base/named_mutex.h"

#include <algorithm>
#include <atomic>

#include "base/lock_line_limiter.h"
#include "base/process_log.h"
#include "base/string_format.h"
#include "base/string_utils.h"
#include "base/time_utils.h"

namespace cmn {
bool IsLockLoggingEnabled() {
  static std::atomic<bool> enabled{true};
  return enabled.load(std::memory_order_relaxed);
}
}  // namespace cmn

NamedLockGuard::NamedLockGuard(NamedMutex& mutex, const wchar_t* siteLabel, const char* method,
                               const char* file, int line, std::chrono::milliseconds threshold)
    NO_THREAD_SAFETY_ANALYSIS  // takes mutex through its reference member
    : mutex_(mutex),
      waitStart_(cmn::GetPerfCounter()),
      acquired_(0),
      threshold_(threshold),
      siteLabel_(siteLabel),
      method_(method),
      file_(file),
      line_(line) {
  mutex_.lock();
  acquired_ = cmn::GetPerfCounter();
}

NamedLockGuard::~NamedLockGuard() NO_THREAD_SAFETY_ANALYSIS {
  const uint64_t releaseStart = cmn::GetPerfCounter();
  // Unlocks before any logging, so that building and writing the line does not prolong the hold.
  // The mutex must outlive this whole destructor, because its name is read further down.
  mutex_.unlock();
  const uint64_t end = cmn::GetPerfCounter();
  // A negative threshold is raised to 0, as the unsigned cast would make it huge; at 0 every hold
  // is slow.
  if (end - waitStart_ < cmn::MsToPerfTicks(static_cast<uint64_t>(std::max<int64_t>(threshold_.count(), 0))) ||
      !cmn::IsLockLoggingEnabled()) {
    return;
  }
  auto log = cmn::GetProcessLog();
  if (!log) return;
  // An exception leaving the destructor would end the program, so a failure here only costs the
  // line.
  try {
    std::wstring text = BuildLogLine(mutex_.GetName(), siteLabel_, method_, file_, line_, threshold_,
                                     waitStart_, acquired_, releaseStart, end);
    if (text.empty()) return;
    // The key leaves out the times; with them nearly every hold would pass as a new site.
    std::wstring site = mutex_.GetName() + L" " + (siteLabel_ ? siteLabel_ : L"");
    if (method_) site += L" " + cmn::Utf8ToWide(method_);
    const int totalMs = static_cast<int>(cmn::PerfTicksToMs(end - waitStart_));
    for (const std::wstring& written : cmn::ProcessLockLines().Admit(site, text, totalMs)) log->WriteAlways(written);
  } catch (...) {
  }
}

std::wstring NamedLockGuard::BuildLogLine(const std::wstring& mutexName, const wchar_t* siteLabel,
                                          const char* method, const char* file, int line,
                                          std::chrono::milliseconds threshold,
                                          uint64_t waitStart, uint64_t acquired, uint64_t releaseStart,
                                          uint64_t end) {
  if (end - waitStart < cmn::MsToPerfTicks(static_cast<uint64_t>(std::max<int64_t>(threshold.count(), 0)))) {
    return {};
  }
  // Each span becomes whole milliseconds on its own, so the parts need not add up to Total.
  auto ms = [](uint64_t ticks) { return static_cast<int>(cmn::PerfTicksToMs(ticks)); };
  std::wstring text =
      StringFormat(L"LOCK: %ls %ls: Total=%d Waiting=%d Owning=%d Release=%d", mutexName.c_str(),
                   siteLabel ? siteLabel : L"", ms(end - waitStart), ms(acquired - waitStart),
                   ms(releaseStart - acquired), ms(end - releaseStart));
  if (method && file && line > 0) {
    text += StringFormat(L" Method=%ls File=%ls Line=%d", cmn::Utf8ToWide(method).c_str(),
                         cmn::Utf8ToWide(file).c_str(), line);
  }
  return text;
}
