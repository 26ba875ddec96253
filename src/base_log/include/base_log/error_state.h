#pragma once
// The error-report rate limiter: a failing operation reported at start, once a minute, at recovery.

#include "base/err_info.h"
#include "base_log/period_gate.h"
#include <atomic>
#include <cstdint>
#include <string>

#include "base/mutex.h"

// Reports a failing operation once when it starts failing, then at most once a minute while it
// keeps failing, and once when it recovers. Thread-safe.
class ErrorState {
 public:
  // clock: UTC time of the once-a-minute repeats; null: the system clock. Must outlive the state.
  explicit ErrorState(const std::wstring& info, const cmn::Clock* clock = nullptr);
  virtual ~ErrorState() = default;

  bool IsOk() const { return _errorCount.load() == 0; }
  uint32_t GetErrorCount() const { return _errorCount.load(); }
  void SetInfo(const std::wstring& info);
  ErrInfo& SetState(ErrInfo& result);

 private:
  os::Mutex _mutex;
  std::wstring _info GUARDED_BY(_mutex);
  std::atomic<uint32_t> _errorCount{0};
  MinutePeriodGate _gate GUARDED_BY(_mutex);
};
