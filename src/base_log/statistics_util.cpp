/*
 * Gives the statistics sources a common time unit of 100 ns, prints such times as local time of
 * day, and passes finished lines to the process log.
 */
#include "statistics_util.h"

#include <chrono>
#include <ctime>
#include <iomanip>
#include <ostream>

#include "base/process_log.h"

namespace stats_detail {

int64_t UtcNow100ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
             .count() /
         100;
}

void PrintLocalTime(std::wostream& out, int64_t time100ns, const wchar_t* prefix, bool withMs) {
  const int64_t seconds = time100ns / 10000000;
  // Returns before the prefix is written, so an unset time leaves no trace in the output.
  if (seconds <= 0) return;
  std::time_t tt = static_cast<std::time_t>(seconds);
  std::tm tm{};
  localtime_r(&tt, &tm);
  out << prefix << std::put_time(&tm, L"%T");
  if (withMs) {
    // For 12345678900 the seconds are 1234, and 1234567 - 1234000 leaves 567 ms.
    const int ms = static_cast<int>(time100ns / 10000 - seconds * 1000);
    // The fill character sticks to the stream, so it is put back to a space.
    out << L'.' << std::setw(3) << std::setfill(L'0') << ms << std::setfill(L' ');
  }
}

void WriteAlways(const std::wstring& text) {
  if (auto log = cmn::GetProcessLog()) log->WriteAlways(text);
}

}  // namespace stats_detail
