#pragma once
// Crash logging: an unhandled fault or exception on any thread writes its crash line and the
// failing thread's stack straight into the current log file, then the process aborts.

#include <memory>
#include <string>

class IDebugLog;

class IStackTraceLogger {
 public:
  virtual ~IStackTraceLogger() = default;
  // Writes the calling thread's stack to the log as one raw line.
  virtual void LogStackTrace() = 0;
  // Installs the crash handler for the whole process; the environment calls it once.
  virtual void InstallExceptionFilter() = 0;
};

class IProcessDumper {
 public:
  // The calling thread's stack as text, one "\t%02u 0x%X %s" line per frame.
  virtual std::string DumpStack() = 0;
  virtual ~IProcessDumper() = default;
};

// Frames from backtrace, names from dladdr and the demangler.
class ProcessDumperPosix : public IProcessDumper {
 public:
  // skip: frames above DumpStack's own caller that are left out as well.
  explicit ProcessDumperPosix(int skip = 0) : skip_(skip) {}
  std::string DumpStack() override;

 private:
  int skip_;
};

class StackTraceLogger : public IStackTraceLogger {
 public:
  // The log must live as long as the process: the crash handler writes into it to the end.
  explicit StackTraceLogger(std::shared_ptr<IDebugLog> log);
  void LogStackTrace() override;
  void InstallExceptionFilter() override;

 private:
  static void WriteCrashText(const char* text, size_t length, void* self);

  std::shared_ptr<IDebugLog> log_;
  ProcessDumperPosix dumper_;
};

// The environment's maker: a logger on the given log; the environment installs it.
std::shared_ptr<IStackTraceLogger> MakeStackTraceLogger(const std::shared_ptr<IDebugLog>& log);
