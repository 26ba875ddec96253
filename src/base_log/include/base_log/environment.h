#pragma once
// The process environment: owns the debug log and the other diagnostic services every component
// reaches without being handed them. Made on first use; lives until the process ends.
#include <memory>
#include <string>

#include "base_log/debug_log.h"

class IStackTraceLogger;
namespace cmn {
class IUsageCounterManager;
}

class IEnvironment {
 public:
  virtual ~IEnvironment() = default;
  // Empty only when making the log failed.
  virtual std::shared_ptr<IDebugLog> GetDebugLog() = 0;
  virtual std::shared_ptr<IStackTraceLogger> GetStackTraceLogger() = 0;
  virtual std::shared_ptr<cmn::IUsageCounterManager> GetUsageCounterManager() = 0;
  // No trailing separator.
  virtual const std::wstring& GetAppFolderPath() = 0;
};

class EnvironmentCommon : public IEnvironment {
 public:
  // appFolder null or empty: the program's folder. Makes the log (from the settings file), the
  // usage-counter manager and the stack-trace logger, whose crash handler it installs at once.
  explicit EnvironmentCommon(const wchar_t* appFolder);
  ~EnvironmentCommon() override;

  std::shared_ptr<IDebugLog> GetDebugLog() override { return debugLog_; }
  std::shared_ptr<IStackTraceLogger> GetStackTraceLogger() override { return stackTraceLogger_; }
  std::shared_ptr<cmn::IUsageCounterManager> GetUsageCounterManager() override {
    return usageCounterManager_;
  }
  const std::wstring& GetAppFolderPath() override { return appFolder_; }

 private:
  std::shared_ptr<IDebugLog> debugLog_;
  std::shared_ptr<IStackTraceLogger> stackTraceLogger_;
  std::shared_ptr<cmn::IUsageCounterManager> usageCounterManager_;
  std::wstring appFolder_;
};

// Access to the one environment. The first Get makes it (once, even when several threads ask at
// the same time), installs its log as the process log and arranges for the log to be closed
// with its footer at process exit. The environment is never destroyed.
class EnvironmentRef {
 public:
  EnvironmentRef() = default;
  ~EnvironmentRef() = default;
  IEnvironment* Get();
  void Release() {}

  // Application folder used when the environment is made (tests); "" = the program's folder.
  static void SetAppFolder(const std::wstring& folder);
};
