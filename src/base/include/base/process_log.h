#pragma once
#include <memory>
#include <string>

namespace cmn {

// The process debug log as the lowest layer sees it. The real debug log derives from this and the
// environment installs it; until then GetProcessLog() is empty and low-level lines are dropped.
class IProcessLog {
 public:
  virtual ~IProcessLog() = default;

  // Writes the text whatever the logging level.
  virtual void WriteAlways(const std::wstring& text) = 0;
  // Writes the text when level <= the logging level.
  virtual void Write(int level, const std::wstring& text) = 0;
  // A statistics block that `source` writes once a period, whatever the logging level. A log may
  // count a block that is the same as the source's last one instead of writing it again.
  virtual void WriteStatistics(const std::wstring& source, const std::wstring& block) { WriteAlways(block); }
  // Put between the lines of a multi-line text (ErrInfo::AppendText).
  virtual std::wstring GetContinuationSeparator() const = 0;
  // Optional output that is off unless asked for.
  virtual bool IsLogEnabled(const std::wstring& id) { return false; }
  // 0 = not in the switches, 1 = switched off, 2 = switched on.
  virtual int GetLogStreamState(const std::wstring& id) { return 0; }
};

// Thread-safe; an empty pointer until a log is installed.
std::shared_ptr<IProcessLog> GetProcessLog();
void SetProcessLog(std::shared_ptr<IProcessLog> log);

}  // namespace cmn
