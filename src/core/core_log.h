#pragma once
// How the core writes to the process debug log.

#include <string>

namespace Core::detail {

void LogWrite(int level, const std::wstring& text);
void LogWriteAlways(const std::wstring& text);
// One line straight into the current log file, bypassing queue and filters.
void LogWriteRaw(const char* text);

}  // namespace Core::detail
