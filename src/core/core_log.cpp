/*
 * Forwards each call to the process log found at that moment; when there is none, the text is
 * dropped without an error.
 */
#include "core_log.h"

#include "base_log/debug_log.h"
#include "base/process_log.h"
#include "base/string_utils.h"

namespace Core::detail {

void LogWrite(int level, const std::wstring& text) {
  if (auto log = cmn::GetProcessLog()) log->Write(level, text);
}

void LogWriteAlways(const std::wstring& text) {
  if (auto log = cmn::GetProcessLog()) log->WriteAlways(text);
}

void LogWriteStatistics(const std::wstring& source, const std::wstring& block) {
  if (auto log = cmn::GetProcessLog()) log->WriteStatistics(source, block);
}

void LogWriteRaw(const char* text) {
  auto log = cmn::GetProcessLog();
  // The cast gives null both for another log type and for no log at all, hence the second test.
  if (auto debugLog = std::dynamic_pointer_cast<IDebugLog>(log))
    debugLog->WriteRaw(text);
  else if (log)
    log->WriteAlways(cmn::Utf8ToWide(text));
}

}  // namespace Core::detail
