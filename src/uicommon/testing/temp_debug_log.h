#pragma once
// A real asynchronous debug log made from its settings file in a temporary folder: the settings
// file "<name>.log_settings.json" and the log files both live there.
#include <memory>
#include <string>

#include "base_log/debug_log.h"
#include "base_testing/temp_folder.h"

namespace testing_support {

class TempDebugLog {
 public:
  // extraSettings: further JSON members of the settings file, e.g. R"("LoggingLevel":5)".
  explicit TempDebugLog(const std::string& extraSettings = {}, const std::wstring& name = L"viewtest");
  ~TempDebugLog();

  const std::shared_ptr<IDebugLog>& log() const { return log_; }
  const TempFolder& folder() const { return folder_; }
  std::string SettingsFileName() const;
  std::string ReadSettings() const { return folder_.Read(SettingsFileName()); }

 private:
  TempFolder folder_;
  std::wstring name_;
  std::shared_ptr<IDebugLog> log_;
};

}  // namespace testing_support
