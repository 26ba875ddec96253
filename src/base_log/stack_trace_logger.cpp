#include "base_log/stack_trace_logger.h"

#include "base_log/debug_log.h"
#include "platform/crash_handler.h"
#include "platform/stack_trace.h"

__attribute__((noinline)) std::string ProcessDumperPosix::DumpStack() {
  // Leaves out this function and its caller (the stack-trace logger), as the crash path does.
  std::string text = platform::DumpStack(2 + skip_);
  asm volatile("" ::: "memory");  // keeps the frame count fixed: no tail call
  return text;
}

StackTraceLogger::StackTraceLogger(std::shared_ptr<IDebugLog> log) : log_(std::move(log)) {}

__attribute__((noinline)) void StackTraceLogger::LogStackTrace() {
  if (!log_) return;
  std::string text = dumper_.DumpStack();
  if (!text.empty()) log_->WriteRaw(text.data(), text.size());
}

void StackTraceLogger::InstallExceptionFilter() { platform::InstallCrashHandler(&WriteCrashText, this); }

// On the failing thread, in signal context: the raw write goes straight to the file.
void StackTraceLogger::WriteCrashText(const char* text, size_t length, void* self) {
  IDebugLog* log = static_cast<StackTraceLogger*>(self)->log_.get();
  if (log != nullptr) log->WriteRaw(text, length);
}

std::shared_ptr<IStackTraceLogger> MakeStackTraceLogger(const std::shared_ptr<IDebugLog>& log) {
  return std::make_shared<StackTraceLogger>(log);
}
