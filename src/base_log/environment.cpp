/*
 * Creates one environment for the whole process on the first Get and returns that same object
 * afterwards. One mutex guards both the pointer and the folder, so SetAppFolder has an effect only
 * before that first Get. The log is made first because the counter manager and the stack trace
 * logger are built on it; the destructor releases them in reverse.
 */
#include "base_log/environment.h"

#include <cstdlib>

#include "base/mutex.h"

#include "base_log/stack_trace_logger.h"
#include "base/string_utils.h"
#include "base_log/usage_counters.h"
#include "platform/program_folder.h"

namespace {

os::Mutex g_envMutex;
IEnvironment* g_environment GUARDED_BY(g_envMutex) = nullptr;
std::wstring g_appFolder GUARDED_BY(g_envMutex);

void CloseProcessLogAtExit() {
  IEnvironment* env;
  {
    os::MutexLock lock(g_envMutex);
    env = g_environment;
  }
  // Shutdown waits for queued records to be written, so it runs after the lock is released.
  if (env && env->GetDebugLog()) env->GetDebugLog()->Shutdown();
}

}  // namespace

EnvironmentCommon::EnvironmentCommon(const wchar_t* appFolder) {
  appFolder_ =
      (appFolder && *appFolder) ? std::wstring(appFolder) : cmn::Utf8ToWide(platform::ProgramFolder());
  debugLog_ = CreateDebugLogFromSettings(nullptr, appFolder);
  usageCounterManager_ = cmn::MakeUsageCounterManager(debugLog_);
  stackTraceLogger_ = MakeStackTraceLogger(debugLog_);
  if (stackTraceLogger_) stackTraceLogger_->InstallExceptionFilter();
}

EnvironmentCommon::~EnvironmentCommon() {
  stackTraceLogger_.reset();
  usageCounterManager_.reset();
  debugLog_.reset();
  appFolder_.clear();
}

IEnvironment* EnvironmentRef::Get() {
  os::MutexLock lock(g_envMutex);
  if (!g_environment) {
    g_environment = new EnvironmentCommon(g_appFolder.empty() ? nullptr : g_appFolder.c_str());
    cmn::SetProcessLog(g_environment->GetDebugLog());
    // Registered in the creating branch, hence once per process.
    std::atexit(&CloseProcessLogAtExit);
  }
  return g_environment;
}

void EnvironmentRef::SetAppFolder(const std::wstring& folder) {
  os::MutexLock lock(g_envMutex);
  g_appFolder = folder;
}
