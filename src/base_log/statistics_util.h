#pragma once
// Helpers shared by the statistics accumulators' sources.

#include <cstdint>
#include <iosfwd>
#include <string>

namespace stats_detail {

// System time in 100-ns units since 1970.
int64_t UtcNow100ns();
// Local time of a 100-ns system time as "%T" (nothing below one second since 1970).
void PrintLocalTime(std::wostream& out, int64_t time100ns, const wchar_t* prefix, bool withMs);
// One line to the process log, whatever its level.
void WriteAlways(const std::wstring& text);

}  // namespace stats_detail
