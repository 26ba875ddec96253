/*
 * Writes a JSON settings file into a temporary folder and creates a debug log from it. The
 * destructor shuts the log down before the members go, while the folder holding its files still
 * exists.
 */
#include "uicommon_testing/temp_debug_log.h"

#include <filesystem>

namespace testing_support {

TempDebugLog::TempDebugLog(const std::string& extraSettings, const std::wstring& name) : name_(name) {
  std::string json = "{\"LogFolderPath\":\"" + folder_.path() + "\",\"EntriesPerMinute\":0";
  if (!extraSettings.empty()) json += "," + extraSettings;
  json += "}";
  folder_.Write(SettingsFileName(), json);
  log_ = CreateDebugLogFromSettings(name_.c_str(), folder_.wpath().c_str());
}

TempDebugLog::~TempDebugLog() {
  if (log_) log_->Shutdown();
}

std::string TempDebugLog::SettingsFileName() const {
  return std::filesystem::path(name_).string() + ".log_settings.json";
}

}  // namespace testing_support
