/*
 * Thins out the reports of an operation that keeps failing. The error counter decides: the first
 * failure and one per gate period get a text with the count, other failures are only marked
 * checked, and the first success afterwards reports the recovery and sets the counter to 0.
 */
#include "base_log/error_state.h"

#include "base_log/debug_log.h"
#include "base/process_log.h"
#include "base/string_format.h"
#include "base/time_utils.h"
#include "statistics_util.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <sstream>

using stats_detail::PrintLocalTime;
using stats_detail::UtcNow100ns;
using stats_detail::WriteAlways;

ErrorState::ErrorState(const std::wstring& info, const cmn::Clock* clock) : _info(info), _gate(1, clock) {}

void ErrorState::SetInfo(const std::wstring& info) {
  os::MutexLock lock(_mutex);
  _info = info;
}

ErrInfo& ErrorState::SetState(ErrInfo& result) {
  if (result.IsOk()) {
    // The usual success path takes no lock. The counter is read again under the mutex because
    // another thread may have reported the recovery meanwhile.
    if (_errorCount.load() == 0) return result;
    os::MutexLock lock(_mutex);
    const uint32_t count = _errorCount.load();
    if (count != 0) {
      // The recovery line keeps the location the log readers know.
      ErrInfo line("ErrorState::SetState", "base/log/Statistics.cpp", 524);
      line.SetErrorText(
          StringFormat(L"ErrState: Error->OK, Info='%ls', ErrCount = %u", _info.c_str(), count));
      _errorCount = 0;
    }
    return result;
  }
  os::MutexLock lock(_mutex);
  // fetch_add returns the count before this failure, hence old + 1 in the texts.
  const uint32_t old = _errorCount.fetch_add(1);
  if (old == 0) {
    _gate.Arm();
    result.AddErrorText(
        StringFormat(L"ErrState: Ok->Error, Info='%ls', ErrCount = %u", _info.c_str(), old + 1));
  } else if (_gate.IsNewPeriod()) {
    result.AddErrorText(
        StringFormat(L"ErrState: Error->Error, Info='%ls', ErrCount = %u", _info.c_str(), old + 1));
  } else {
    result.SetChecked();
  }
  return result;
}
