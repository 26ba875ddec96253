#pragma once
// The debug log: leveled and unconditional text records, stamped with time and thread, passed to
// sinks and written by a writer thread to rotating files. Producers never wait for disk.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/process_log.h"

class IDebugLogSniffer;
class IDebugLogCallbackSniffer;

class IDebugLog : public cmn::IProcessLog {
 public:
  // One record as sniffers receive it.
  struct LogItem {
    int64_t time = 0;  // 100-ns units since 1970-01-01 UTC
    uint32_t threadId = 0;
    std::wstring text;  // without prefixes or line end
    int level = 0;      // -1 for unconditional writes
  };

  // One stream switch of the settings file.
  struct LogStatesData {
    std::wstring streamId;
    bool enabled = false;
  };

  ~IDebugLog() override = default;

  virtual int SetLoggingLevel(int level) = 0;
  virtual int GetLoggingLevel() const = 0;
  // A non-zero limit also restarts the window.
  virtual uint32_t SetEntriesPerMinute(uint32_t limit) = 0;
  virtual uint32_t GetEntriesPerMinute() const = 0;
  virtual uint32_t GetMaxDaysKeepAlive() const = 0;

  // Optional output that is off unless switched on. The first query of an id writes one line.
  bool IsLogEnabled(const std::wstring& id) override { return false; }
  // 0 not in the switches, 1 switched off, 2 switched on. The first query of an id writes a line.
  int GetLogStreamState(const std::wstring& id) override { return 0; }
  // Every queried id in ascending order; fn runs under the states lock and must not query.
  virtual void ForEachLogStreamId(const std::function<void(const std::wstring&)>& fn) {}
  // Returns the previous state (false for a new id).
  virtual bool SetLogStreamState(const std::wstring& id, bool on) { return false; }
  virtual bool GetStackDumpInDebug() const { return false; }
  // Application folder + "/" + log name + ".log_settings.json".
  virtual std::wstring GetSettingsFilePath() const = 0;

  // Leveled writes: accepted when level <= the logging level (a rejected one costs one compare).
  virtual void Write(std::wstring&& text, int level) = 0;
  virtual void Write(const std::wstring& text, int level) = 0;
  virtual void Write(std::wstring_view text, int level) = 0;
  virtual void Write(std::string_view utf8, int level) = 0;
  void Write(const wchar_t* text, int level) { Write(std::wstring_view(text ? text : L""), level); }
  void Write(const char* utf8, int level) { Write(std::string_view(utf8 ? utf8 : ""), level); }
  void Write(int level, const std::wstring& text) override { Write(text, level); }

  // "ID=<id> SUB_ID=<subId> MSG=<message>", unconditionally.
  virtual void WriteIdMessage(const wchar_t* id, const wchar_t* subId, const wchar_t* message) = 0;

  // Unconditional writes (level -1).
  void WriteAlways(const std::wstring& text) override = 0;
  virtual void WriteAlways(std::wstring&& text) = 0;
  virtual void WriteAlways(std::wstring_view text) = 0;
  virtual void WriteAlways(std::string_view utf8) = 0;
  void WriteAlways(const wchar_t* text) { WriteAlways(std::wstring_view(text ? text : L"")); }
  void WriteAlways(const char* utf8) { WriteAlways(std::string_view(utf8 ? utf8 : "")); }

  // Auxiliary output: nothing here.
  virtual void WriteAux(const std::string& utf8) = 0;
  virtual void WriteAux(const char* utf8) = 0;
  virtual void WriteAux(const std::wstring& text) = 0;
  virtual void WriteAux(const wchar_t* text, size_t length) = 0;
  virtual void WriteAux(const wchar_t* text) = 0;

  // One line straight into the current file, bypassing queue, sinks and limit; takes no lock
  // (the crash path).
  virtual void WriteRaw(const char* data, size_t length) = 0;
  virtual void WriteRaw(const char* text) = 0;

  virtual void SetPrimarySink(IDebugLogSniffer* sink) = 0;
  virtual IDebugLogSniffer* GetPrimarySink() = 0;
  virtual uint64_t AddSniffer(IDebugLogCallbackSniffer* sniffer) = 0;
  virtual IDebugLogCallbackSniffer* GetSniffer(uint64_t id) = 0;
  virtual void RemoveSniffer(uint64_t id) = 0;

  // Called on the writer thread after each new file has been opened.
  virtual void AddFileOpenedCallback(std::function<void()> callback) {}
  // Returns the current file's path and asks the writer to start a new file.
  virtual std::wstring RequestNewFile() { return {}; }
  virtual std::wstring GetCurrentFilePath() { return {}; }

  // Writes every queued record, stops the writer and closes the file with its footer (at process
  // exit). Later records are passed to the sinks on the writing thread only.
  virtual void Shutdown() {}

  std::wstring GetContinuationSeparator() const override { return continuationSeparator_; }

 protected:
  std::wstring continuationSeparator_ = L"\r\n";
};

// A line sink (console, log view); called on the writer thread (a synchronous log: the writing
// thread) with no lock of the log's sinks held. Replacing it waits for a call in progress.
class IDebugLogSniffer {
 public:
  virtual ~IDebugLogSniffer() = default;
  virtual void OnLogLine(const std::wstring& line) = 0;
};

// A record sink; called as the line sink. RemoveSniffer waits for a call in progress on another
// thread, so the sniffer may be destroyed once it returns.
class IDebugLogCallbackSniffer {
 public:
  virtual ~IDebugLogCallbackSniffer() = default;
  virtual void OnLogItem(const IDebugLog::LogItem& item) = 0;
};

// Writes every line as UTF-8 to standard output.
class LogToConsoleSniffer : public IDebugLogSniffer {
 public:
  void OnLogLine(const std::wstring& line) override;
};

// Options common to the CreateDebugLog parameters, the settings file and the log; defaults
// inline.
struct DebugLogOptions {
  uint64_t logSegmentSize = 1048576;
  uint64_t totalBytesLimit = 31457280;
  uint32_t maxDaysKeepAlive = 30;
  int loggingLevel = 2;
  bool timeLogging = true;
  bool threadIdLogging = true;
  bool useFilesFilter = true;
  uint32_t entriesPerMinute = 10000;
  bool writeToDisk = true;
  bool stackDumpInDebug = false;
};

// Parameters of CreateDebugLog, defaults inline.
struct DebugLogParams : DebugLogOptions {
  std::wstring logFolderPath;
  std::wstring debugLogName;
  std::function<void()> onFileOpened;
  std::function<std::wstring()> headerText;
  std::function<std::wstring()> footerText;
  bool synchronous = false;
  bool rotateAfterWrite = true;  // read only by a synchronous log
};

// Clocks and pauses a test replaces; the defaults are the system's.
struct DebugLogTiming {
  // UTC time of the record stamps, the per-minute window and the cleanup's notion of today; null:
  // the system clock. Must outlive the log.
  const cmn::Clock* clock = nullptr;
  // Pause after each file the cleanup deletes.
  std::chrono::milliseconds cleanupPause{100};
};

// Calls Write when the log is set.
void WriteLog(const std::shared_ptr<IDebugLog>& log, int level, std::wstring text);

// "<YYYY/MM/DD HH:MM:SS.mmm> @ <8 hex thread id> @ <text>\r\n" (prefixes by the switches).
std::wstring FormatLogRecord(const IDebugLog::LogItem& item, bool withTime, bool withThreadId);

// A log with explicit parameters. appFolder null or empty: the program folder.
std::shared_ptr<IDebugLog> CreateDebugLog(const DebugLogParams& params, const wchar_t* appFolder,
                                          const DebugLogTiming& timing = {});

// The process log made from the settings file beside the program (always asynchronous).
// logName and appFolder null or empty: the program file's name and folder.
std::shared_ptr<IDebugLog> CreateDebugLogFromSettings(const wchar_t* logName, const wchar_t* appFolder,
                                                      const DebugLogTiming& timing = {});
