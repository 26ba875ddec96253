#pragma once
// The one IDebugLog implementation; shared by the record path, the settings and the file side.
#include <atomic>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/mutex.h"
#include "base/repeated_lines.h"
#include "base/thread_annotations.h"
#include "base_log/debug_log.h"

class CDebugLog final : public IDebugLog {
 public:
  struct Config : DebugLogOptions {
    std::wstring appFolder;
    std::wstring logFolder;  // "" = the current folder
    std::wstring logName;
    bool synchronous = false;
    bool rotateAfterWrite = true;
    std::vector<std::pair<std::wstring, bool>> logStates;
    std::function<std::wstring()> headerText;
    std::function<std::wstring()> footerText;
    std::vector<std::function<void()>> fileOpened;
  };

  CDebugLog(Config config, DebugLogTiming timing);
  ~CDebugLog() override;

  // Starts the writer thread (asynchronous) or opens the first file (synchronous).
  void Start();

  using IDebugLog::Write;
  using IDebugLog::WriteAlways;

  int SetLoggingLevel(int level) override { return level_.exchange(level); }
  int GetLoggingLevel() const override { return level_.load(std::memory_order_relaxed); }
  uint32_t SetEntriesPerMinute(uint32_t limit) override;
  uint32_t GetEntriesPerMinute() const override { return entriesPerMinute_.load(); }
  uint32_t GetMaxDaysKeepAlive() const override { return config_.maxDaysKeepAlive; }

  bool IsLogEnabled(const std::wstring& id) override;
  int GetLogStreamState(const std::wstring& id) override;
  void ForEachLogStreamId(const std::function<void(const std::wstring&)>& fn) override;
  bool SetLogStreamState(const std::wstring& id, bool on) override;
  bool GetStackDumpInDebug() const override { return config_.stackDumpInDebug; }
  std::wstring GetSettingsFilePath() const override;

  void Write(std::wstring&& text, int level) override {
    if (level <= level_.load(std::memory_order_relaxed)) Enqueue(std::move(text), level);
  }
  void Write(const std::wstring& text, int level) override {
    if (level <= level_.load(std::memory_order_relaxed)) Enqueue(std::wstring(text), level);
  }
  void Write(std::wstring_view text, int level) override {
    if (level <= level_.load(std::memory_order_relaxed)) Enqueue(std::wstring(text), level);
  }
  void Write(std::string_view utf8, int level) override;
  void WriteIdMessage(const wchar_t* id, const wchar_t* subId, const wchar_t* message) override;
  void WriteAlways(const std::wstring& text) override { Enqueue(std::wstring(text), -1); }
  void WriteAlways(std::wstring&& text) override { Enqueue(std::move(text), -1); }
  void WriteAlways(std::wstring_view text) override { Enqueue(std::wstring(text), -1); }
  void WriteAlways(std::string_view utf8) override;
  void WriteStatistics(const std::wstring& source, const std::wstring& block) override;
  void WriteAux(const std::string& utf8) override;
  void WriteAux(const char* utf8) override;
  void WriteAux(const std::wstring& text) override { WriteAux(text.c_str(), text.size()); }
  void WriteAux(const wchar_t* text, size_t length) override {}
  void WriteAux(const wchar_t* text) override;
  void WriteRaw(const char* data, size_t length) override;
  void WriteRaw(const char* text) override;

  void SetPrimarySink(IDebugLogSniffer* sink) override;
  IDebugLogSniffer* GetPrimarySink() override;
  uint64_t AddSniffer(IDebugLogCallbackSniffer* sniffer) override;
  IDebugLogCallbackSniffer* GetSniffer(uint64_t id) override;
  void RemoveSniffer(uint64_t id) override;

  void AddFileOpenedCallback(std::function<void()> callback) override;
  std::wstring RequestNewFile() override;
  std::wstring GetCurrentFilePath() override;

  void Shutdown() override;

  const Config& GetConfig() const { return config_; }

 private:
  int64_t Now() const;
  void Enqueue(std::wstring&& text, int level);
  // Formats, feeds the sinks and writes the line (writer thread, or the writing thread of a
  // synchronous log).
  void Process(const LogItem& item);
  bool FirstQuery(const std::wstring& id) REQUIRES(statesMutex_);
  // Hands the line and the record to the sinks without the sinks lock (copy, unlock, call); one
  // delivery at a time (the writer thread, or a writing thread under the queue lock).
  void DeliverToSinks(const std::wstring& line, const LogItem& item);
  // After a sink was taken out: waits for a delivery on another thread that may still call it.
  void WaitForDeliveryLocked() REQUIRES(sinksMutex_);
  // Writes what was counted of every source's unchanged statistics blocks; each source's next
  // block is written in full.
  void EndStatisticsRepeatsLocked() REQUIRES(statisticsMutex_);

  // File side (debug_log_files.cpp); all on the writer thread except WriteRaw.
  void WriterMain();
  void OpenFile();
  void CloseFile();
  void Rotate();
  void RotationCheck();
  void WriteFileLine(const std::wstring& line);
  void WriteHeader();
  std::wstring NewFilePath();
  std::string Prefix() const;
  void StartCleanup();
  static void CleanupEntry(void* self);
  void Cleanup();

  Config config_;
  DebugLogTiming timing_;
  std::atomic<int> level_;
  std::atomic<uint32_t> entriesPerMinute_;

  // Stream switches and queried ids, under the states lock (the GUI changes switches at run time).
  os::Mutex statesMutex_;
  std::map<std::wstring, bool> switches_ GUARDED_BY(statesMutex_);
  std::set<std::wstring> queried_ GUARDED_BY(statesMutex_);

  os::Mutex sinksMutex_;
  os::ConditionVariable deliveredCv_;
  IDebugLogSniffer* primarySink_ GUARDED_BY(sinksMutex_) = nullptr;
  std::vector<std::pair<uint64_t, IDebugLogCallbackSniffer*>> sniffers_ GUARDED_BY(sinksMutex_);
  uint64_t nextSnifferId_ GUARDED_BY(sinksMutex_) = 0;
  // The thread delivering a record now (none: default id); bumped on every change of the sinks.
  std::thread::id deliveringThread_ GUARDED_BY(sinksMutex_);
  std::atomic<uint64_t> sinksVersion_{0};

  os::Mutex queueMutex_;
  os::ConditionVariable queueCv_;
  std::deque<LogItem> queue_ GUARDED_BY(queueMutex_);
  int64_t windowEnd_ GUARDED_BY(queueMutex_) = 0;  // minutes since 1970
  uint32_t windowCount_ GUARDED_BY(queueMutex_) = 0;

  // Statistics blocks by source: one the same as the last one written is counted, and the count
  // goes out once a period, before a changed block, in a new file and at the end.
  struct StatisticsRepeats {
    explicit StatisticsRepeats(const cmn::Clock* clock);
    cmn::RepeatedLines blocks;
    std::wstring firstLine;  // of the block written last
  };
  os::Mutex statisticsMutex_;
  std::map<std::wstring, StatisticsRepeats> statistics_ GUARDED_BY(statisticsMutex_);
  uint64_t statisticsFile_ GUARDED_BY(statisticsMutex_) = 0;  // the filesOpened_ they were written to
  std::atomic<uint64_t> filesOpened_{0};

  os::Mutex pathMutex_;
  std::wstring currentPath_ GUARDED_BY(pathMutex_);

  os::Mutex callbacksMutex_;
  std::vector<std::function<void()>> fileOpened_ GUARDED_BY(callbacksMutex_);

  // The current file: its descriptor is atomic so that WriteRaw can use it from any thread.
  std::atomic<int> fd_{-1};
  std::atomic<uint64_t> fileBytes_{0};
  std::string lastOpenedName_;
  std::atomic<bool> rotationBusy_{false};
  std::atomic<bool> newFileRequest_{false};
  std::atomic<bool> folderUsable_{true};

  std::thread writer_;
  std::atomic<bool> writerRunning_{false};
  std::atomic<bool> stopRequest_{false};
  // A file that could not be opened is tried again on a later write, at most once a second.
  std::atomic<int64_t> openRetryAt_{0};  // 100-ns units of Now(); 0: no retry due
  os::Mutex cleanupMutex_;  // orders cleanupRunning_ and cleanupAgain_ with the destructor
  std::atomic<bool> cleanupRunning_{false};
  // A rotation came while the cleanup ran: it runs once more.
  bool cleanupAgain_ GUARDED_BY(cleanupMutex_) = false;
  std::atomic<bool> stopCleanup_{false};
  os::Mutex shutdownMutex_;  // one Shutdown at a time
  std::atomic<bool> closed_{false};  // after Shutdown: sinks only, on the writing thread
};

// Checks the log folder: a symbolic link or a folder of another user is not used.
bool IsUsableLogFolder(const std::wstring& folder);
