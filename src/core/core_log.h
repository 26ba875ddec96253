#pragma once
// How the core writes to the process debug log.

#include <string>

namespace Core::detail {

void LogWrite(int level, const std::wstring& text);
void LogWriteAlways(const std::wstring& text);
// A once-a-minute statistics block of `source` (IProcessLog::WriteStatistics).
void LogWriteStatistics(const std::wstring& source, const std::wstring& block);
// One line straight into the current log file, bypassing queue and filters.
void LogWriteRaw(const char* text);

}  // namespace Core::detail
