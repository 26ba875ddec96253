/*
 * Takes log texts from any thread, filters them by level and turns them into lines for the sinks
 * and the file. Enqueue stamps each record with time and thread id; an asynchronous log queues it
 * for the writer thread, while a synchronous or closed one calls Process at once under the queue
 * lock. Stream switches, sinks, statistics, path and callbacks have a mutex each, and the
 * statistics lock is held while the queue lock is taken, so that order must be kept. The two
 * factory functions at the end fill a Config, build the log and then start it.
 */
#include "base_log/debug_log.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "base_log/debug_log_settings.h"
#include "base/string_format.h"
#include "base/string_utils.h"
#include "base/system_utils.h"
#include "c_debug_log.h"

#include "base/thread.h"
#include "log_time.h"
#include "platform/program_folder.h"

namespace debug_log_detail {

// gettid is a system call, so each thread asks once and keeps the answer.
uint32_t CurrentThreadId() {
  thread_local uint32_t id = static_cast<uint32_t>(::gettid());
  return id;
}

}  // namespace debug_log_detail

using debug_log_detail::CurrentThreadId;

namespace {

// CR LF and the width of the time and thread prefixes, so continuation lines align.
const wchar_t* const kContinuation = L"\r\n                                     ";

// How often the count of unchanged statistics blocks is written while they stay the same.
constexpr std::chrono::hours kStatisticsCountPeriod{1};

std::wstring ProgramFolderW() { return cmn::Utf8ToWide(platform::ProgramFolder()); }
std::wstring ProgramFileNameW() { return cmn::Utf8ToWide(platform::ProgramFileName()); }

}  // namespace

// level_ and entriesPerMinute_ are read from config_ after the parameter was moved from, which
// works because config_ is declared before them.
CDebugLog::CDebugLog(Config config, DebugLogTiming timing)
    : config_(std::move(config)),
      timing_(std::move(timing)),
      level_(config_.loggingLevel),
      entriesPerMinute_(config_.entriesPerMinute) {
  continuationSeparator_ = kContinuation;
  // When an id is listed twice, the later entry wins.
  for (const auto& [id, on] : config_.logStates) switches_[id] = on;
  fileOpened_ = config_.fileOpened;
  // One minute is 600,000,000 units of 100 ns. windowEnd_ is the first minute outside the window:
  // started in minute 100 it is 101, and records of minute 100 are counted.
  int64_t minute = Now() / 600000000;
  windowEnd_ = minute + 1;
}

void CDebugLog::Start() {
  if (config_.synchronous) {
    if (config_.writeToDisk) OpenFile();
    return;
  }
  // Set before the thread exists, so that a destruction right after construction still waits.
  writerRunning_ = true;
  try {
    writer_ = std::thread([this] {
      os::SetCurrentThreadName("orv-log-writer");
      WriterMain();
    });
  } catch (const std::system_error&) {
    // No thread came to life, so nothing may wait for a writer to end.
    writerRunning_ = false;
  }
}

int64_t CDebugLog::Now() const {
  if (!timing_.clock) return debug_log_detail::SystemNow100ns();
  // The ratio makes ticks of 100 ns, so one second is 10,000,000.
  return std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10000000>>>(
             timing_.clock->UtcNow().time_since_epoch())
      .count();
}

// Limit, count and window change under the queue lock, so Enqueue cannot pair the new limit with
// the old count. A new limit starts afresh: after 10 of 10 records, setting 20 allows 20 more in
// the same minute. 0 turns the limit off.
uint32_t CDebugLog::SetEntriesPerMinute(uint32_t limit) {
  os::MutexLock lock(queueMutex_);
  uint32_t previous = entriesPerMinute_.exchange(limit);
  if (limit != 0) {
    windowCount_ = 0;
    windowEnd_ = Now() / 600000000 + 1;
  }
  return previous;
}

void CDebugLog::Enqueue(std::wstring&& text, int level) {
  LogItem item;
  // The time is taken before the lock, so two threads may queue their records in a different order
  // than their times.
  item.time = Now();
  item.threadId = CurrentThreadId();
  item.text = std::move(text);
  item.level = level;

  os::MutexLock lock(queueMutex_);
  uint32_t limit = entriesPerMinute_.load(std::memory_order_relaxed);
  // The queue lock stays held through the sinks and the file write, which keeps the records of
  // several threads one after another.
  if (config_.synchronous || closed_) {
    // A synchronous log applies no limit.
    Process(item);
    return;
  }
  // The writer drains the queue before it waits, so only a push into an empty queue must wake it.
  bool wake = queue_.empty();
  if (limit == 0) {
    queue_.push_back(std::move(item));
  } else {
    int64_t minute = item.time / 600000000;
    if (minute >= windowEnd_) {
      windowEnd_ = minute + 1;
      windowCount_ = 0;
    }
    // The record is dropped silently; the marker queued with the last accepted record has already
    // told the reader.
    if (windowCount_ >= limit) return;
    ++windowCount_;
    // With a limit of 3, the third record is queued with the marker right behind it, and the
    // fourth returns above. The marker itself is not counted.
    bool reached = windowCount_ == limit;
    LogItem marker;
    if (reached) {
      marker.time = item.time;
      marker.threadId = item.threadId;
      marker.level = item.level;
    }
    queue_.push_back(std::move(item));
    if (reached) {
      marker.text = StringFormat(
          L"Log entries limit of %u per minute reached; further records of this minute are "
          L"dropped",
          limit);
      queue_.push_back(std::move(marker));
    }
  }
  // Unlocking first spares the woken writer from blocking on the mutex at once.
  lock.Unlock();
  if (wake) queueCv_.NotifyOne();
}

// The sinks get the line even when nothing goes to disk or the log is closed. Each written line
// has exactly one rotation check: before the write only for a synchronous log with
// rotateAfterWrite off, otherwise after it.
void CDebugLog::Process(const LogItem& item) {
  std::wstring line = FormatLogRecord(item, config_.timeLogging, config_.threadIdLogging);
  DeliverToSinks(line, item);
  if (!config_.writeToDisk || closed_) return;
  if (config_.synchronous && !config_.rotateAfterWrite) RotationCheck();
  WriteFileLine(line);
  if (!config_.synchronous || config_.rotateAfterWrite) RotationCheck();
}

void CDebugLog::DeliverToSinks(const std::wstring& line, const LogItem& item) {
  IDebugLogSniffer* primary;
  std::vector<std::pair<uint64_t, IDebugLogCallbackSniffer*>> sniffers;
  uint64_t version;
  {
    os::MutexLock lock(sinksMutex_);
    if (!primarySink_ && sniffers_.empty()) return;
    primary = primarySink_;
    sniffers = sniffers_;
    version = sinksVersion_.load();
    // From here until the reset below, a thread that takes a sink out waits, so the copied
    // pointers stay valid without the lock.
    deliveringThread_ = std::this_thread::get_id();
  }
  // A sink may take itself or another one out meanwhile (on this thread): then each later call
  // first checks that its sink is still there.
  auto stillThere = [&](uint64_t id) {
    // The version changes when a sink is taken out or replaced, so the usual case needs no lock
    // and no search.
    if (sinksVersion_.load() == version) return true;
    os::MutexLock lock(sinksMutex_);
    return std::any_of(sniffers_.begin(), sniffers_.end(), [id](const auto& e) { return e.first == id; });
  };
  if (primary) primary->OnLogLine(line);
  for (const auto& [id, sniffer] : sniffers) {
    if (stillThere(id)) sniffer->OnLogItem(item);
  }
  os::MutexLock lock(sinksMutex_);
  deliveringThread_ = std::thread::id();
  deliveredCv_.NotifyAll();
}

// Called after the sink has left the list. The new version makes a running delivery check its
// remaining sinks again. A sink that removes itself is on the delivering thread and must not wait,
// as it would wait for its own return.
void CDebugLog::WaitForDeliveryLocked() {
  sinksVersion_.fetch_add(1);
  const std::thread::id self = std::this_thread::get_id();
  while (deliveringThread_ != std::thread::id() && deliveringThread_ != self) deliveredCv_.Wait(sinksMutex_);
}

void CDebugLog::Write(std::string_view utf8, int level) {
  if (level <= level_.load(std::memory_order_relaxed)) Enqueue(cmn::Utf8ToWide(utf8), level);
}

void CDebugLog::WriteAlways(std::string_view utf8) { Enqueue(cmn::Utf8ToWide(utf8), -1); }

CDebugLog::StatisticsRepeats::StatisticsRepeats(const cmn::Clock* clock)
    : blocks(clock, kStatisticsCountPeriod) {}

// The count of skipped repeats goes out before the changed block that ends them. The lock is held
// over both Enqueue calls, so no other source's statistics come between them.
void CDebugLog::WriteStatistics(const std::wstring& source, const std::wstring& block) {
  os::MutexLock lock(statisticsMutex_);
  // A new file shows every source's block in full again.
  if (const uint64_t file = filesOpened_.load(); file != statisticsFile_) {
    EndStatisticsRepeatsLocked();
    statisticsFile_ = file;
  }
  // The entry is built only when the source is new; otherwise its running count is kept.
  StatisticsRepeats& repeats = statistics_.try_emplace(source, timing_.clock).first->second;
  const cmn::RepeatedLines::Outcome outcome = repeats.blocks.Occur(std::wstring(), block);
  if (outcome.count) Enqueue(cmn::SameMoreTimesText(repeats.firstLine, *outcome.count), -1);
  if (!outcome.write) return;
  // Without a line break find_first_of gives npos, and the whole block is taken.
  repeats.firstLine = block.substr(0, block.find_first_of(L"\r\n"));
  Enqueue(std::wstring(block), -1);
}

void CDebugLog::EndStatisticsRepeatsLocked() {
  for (auto& [source, repeats] : statistics_) {
    if (const auto count = repeats.blocks.End(std::wstring()))
      Enqueue(cmn::SameMoreTimesText(repeats.firstLine, *count), -1);
  }
  // Forgetting the sources makes the next block of each one count as new.
  statistics_.clear();
}

void CDebugLog::WriteIdMessage(const wchar_t* id, const wchar_t* subId, const wchar_t* message) {
  WriteAlways(StringFormat(L"ID=%ls SUB_ID=%ls MSG=%ls", id ? id : L"", subId ? subId : L"",
                           message ? message : L""));
}

void CDebugLog::WriteAux(const std::string& utf8) { WriteAux(cmn::Utf8ToWide(utf8)); }
// A string_view must not be built from a null pointer, so null becomes an empty text.
void CDebugLog::WriteAux(const char* utf8) { WriteAux(cmn::Utf8ToWide(std::string_view(utf8 ? utf8 : ""))); }
void CDebugLog::WriteAux(const wchar_t* text) {
  if (text) WriteAux(text, std::wcslen(text));
}

bool CDebugLog::FirstQuery(const std::wstring& id) { return queried_.insert(id).second; }

// An id without a switch counts as off. The first query of an id is logged, once for this method
// and GetLogStreamState together. The message is written after the lock is released, because a
// synchronous log calls its sinks at once and these may query a stream themselves.
bool CDebugLog::IsLogEnabled(const std::wstring& id) {
  bool result, first;
  {
    os::MutexLock lock(statesMutex_);
    auto it = switches_.find(id);
    result = it != switches_.end() && it->second;
    first = FirstQuery(id);
  }
  if (first) {
    WriteAlways(L"IsLogEnabled() check for log-id = \"" + id + L"\"; logging is " +
                (result ? L"ON" : L"OFF"));
  }
  return result;
}

int CDebugLog::GetLogStreamState(const std::wstring& id) {
  int state;
  bool first;
  {
    os::MutexLock lock(statesMutex_);
    auto it = switches_.find(id);
    // 0 is an id without a switch, 1 is off and 2 is on.
    state = it == switches_.end() ? 0 : it->second ? 2 : 1;
    first = FirstQuery(id);
  }
  if (first) {
    std::wstring text = L"GetLogStreamState() check for log-id = \"" + id + L"\"";
    if (state == 0)
      text += L"; not found in log_settings; logging is not set";
    else
      text += std::wstring(L"; found in log_settings; logging is ") + (state == 2 ? L"ON" : L"OFF");
    WriteAlways(std::move(text));
  }
  return state;
}

// Visits the ids that were queried, not those that only have a switch. It works on a copy, so fn
// may query further ids without a deadlock; these are not visited in this round.
void CDebugLog::ForEachLogStreamId(const std::function<void(const std::wstring&)>& fn) {
  std::set<std::wstring> ids;
  {
    os::MutexLock lock(statesMutex_);
    ids = queried_;
  }
  for (const auto& id : ids) fn(id);
}

bool CDebugLog::SetLogStreamState(const std::wstring& id, bool on) {
  os::MutexLock lock(statesMutex_);
  auto [it, inserted] = switches_.try_emplace(id, on);
  // A new id returns false, which is what IsLogEnabled gave for it until now.
  if (inserted) return false;
  bool previous = it->second;
  it->second = on;
  return previous;
}

std::wstring CDebugLog::GetSettingsFilePath() const {
  return config_.appFolder + L"/" + config_.logName + L".log_settings.json";
}

void CDebugLog::SetPrimarySink(IDebugLogSniffer* sink) {
  os::MutexLock lock(sinksMutex_);
  IDebugLogSniffer* old = primarySink_;
  primarySink_ = sink;
  // The old sink may be destroyed once this returns.
  if (old && old != sink) WaitForDeliveryLocked();
}

IDebugLogSniffer* CDebugLog::GetPrimarySink() {
  os::MutexLock lock(sinksMutex_);
  return primarySink_;
}

uint64_t CDebugLog::AddSniffer(IDebugLogCallbackSniffer* sniffer) {
  os::MutexLock lock(sinksMutex_);
  // Ids only grow and are not reused, so a delivery cannot take a new sniffer for a removed one. A
  // sniffer added during a delivery gets its first record with the next one.
  uint64_t id = nextSnifferId_++;
  sniffers_.emplace_back(id, sniffer);
  return id;
}

IDebugLogCallbackSniffer* CDebugLog::GetSniffer(uint64_t id) {
  os::MutexLock lock(sinksMutex_);
  for (const auto& [i, s] : sniffers_) {
    if (i == id) return s;
  }
  return nullptr;
}

void CDebugLog::RemoveSniffer(uint64_t id) {
  os::MutexLock lock(sinksMutex_);
  auto it =
      std::find_if(sniffers_.begin(), sniffers_.end(), [id](const auto& entry) { return entry.first == id; });
  if (it == sniffers_.end()) return;
  sniffers_.erase(it);
  // The sniffer may be destroyed once this returns.
  WaitForDeliveryLocked();
}

void CDebugLog::AddFileOpenedCallback(std::function<void()> callback) {
  os::MutexLock lock(callbacksMutex_);
  fileOpened_.push_back(std::move(callback));
}

// Returns the path that was current before the request, not that of the new file. A synchronous
// log does the check right here; otherwise the writer is woken for it.
std::wstring CDebugLog::RequestNewFile() {
  std::wstring path = GetCurrentFilePath();
  {
    os::MutexLock lock(queueMutex_);
    // A request is already pending and one new file serves both. Setting the flag under the queue
    // lock keeps a writer about to wait from missing the wake-up.
    if (newFileRequest_.exchange(true)) return path;
    if (config_.synchronous) {
      if (config_.writeToDisk) RotationCheck();
      newFileRequest_ = false;
      return path;
    }
  }
  queueCv_.NotifyOne();
  return path;
}

std::wstring CDebugLog::GetCurrentFilePath() {
  os::MutexLock lock(pathMutex_);
  return currentPath_;
}

void LogToConsoleSniffer::OnLogLine(const std::wstring& line) {
  // Log lines end with the file's "\r\n"; the console gets plain '\n', one per line.
  std::string utf8 = cmn::WideToUtf8(line);
  std::string out;
  out.reserve(utf8.size() + 1);
  for (char c : utf8)
    if (c != '\r') out += c;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  out += '\n';
  // One call for the whole text keeps lines of several threads from mixing on the console.
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

void WriteLog(const std::shared_ptr<IDebugLog>& log, int level, std::wstring text) {
  if (log) log->Write(std::wstring_view(text), level);
}

std::wstring FormatLogRecord(const IDebugLog::LogItem& item, bool withTime, bool withThreadId) {
  std::wstring line;
  // The prefixes take 23 + 3 + 8 + 3 = 37 characters and the line end 2, so 40 extra avoid a
  // second allocation.
  line.reserve(item.text.size() + 40);
  if (withTime) {
    // A time within the first second of 1970 counts as not set: the date is left out, but the
    // separator stays.
    if (item.time >= 10000000) {
      struct tm tm;
      int ms = 0;
      debug_log_detail::LocalParts(item.time, tm, ms);
      wchar_t buf[64];
      std::swprintf(buf, 64, L"%04d/%02d/%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1,
                    tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
      line += buf;
    }
    line += L" @ ";
  }
  if (withThreadId) {
    wchar_t buf[16];
    // Eight hex digits with leading zeros: thread 42 gives 0000002a.
    std::swprintf(buf, 16, L"%08x", item.threadId);
    line += buf;
    line += L" @ ";
  }
  line += item.text;
  line += L"\r\n";
  return line;
}

std::shared_ptr<IDebugLog> CreateDebugLog(const DebugLogParams& params, const wchar_t* appFolder,
                                          const DebugLogTiming& timing) {
  CDebugLog::Config c;
  c.appFolder = (appFolder && *appFolder) ? std::wstring(appFolder) : ProgramFolderW();
  c.logName = params.debugLogName.empty() ? ProgramFileNameW() : params.debugLogName;
  c.logFolder = MakeLogFolderAbsolute(c.appFolder, params.logFolderPath);
  // Copies only the DebugLogOptions part, so the other Config members have to be set one by one.
  static_cast<DebugLogOptions&>(c) = params;
  c.headerText = params.headerText;
  c.footerText = params.footerText;
  if (params.onFileOpened) c.fileOpened.push_back(params.onFileOpened);
  c.synchronous = params.synchronous;
  c.rotateAfterWrite = params.rotateAfterWrite;
  auto log = std::make_shared<CDebugLog>(std::move(c), timing);
  // Starting apart from construction means the writer thread only meets a fully built object.
  log->Start();
  return log;
}

std::shared_ptr<IDebugLog> CreateDebugLogFromSettings(const wchar_t* logName, const wchar_t* appFolder,
                                                      const DebugLogTiming& timing) {
  CDebugLog::Config c;
  c.appFolder = (appFolder && *appFolder) ? std::wstring(appFolder) : ProgramFolderW();
  c.logName = (logName && *logName) ? std::wstring(logName) : ProgramFileNameW();
  DebugLogSettings s = LoadDebugLogSettings(c.appFolder, c.logName, cmn::GetTempFolder());
  // Without applied settings the Config defaults stay, among them the empty folder, which means
  // the current one.
  if (s.applied) {
    c.logFolder = s.logFolder;
    static_cast<DebugLogOptions&>(c) = s;
    c.logStates = std::move(s.logStates);
  }
  // The log is not where its settings say: the console is told as well, once.
  if (!s.folderNotice.empty())
    std::fprintf(stderr, "%s: %s\n", cmn::WideToUtf8(c.logName).c_str(),
                 cmn::WideToUtf8(s.folderNotice).c_str());
  auto log = std::make_shared<CDebugLog>(std::move(c), timing);
  log->Start();
  // The notice can enter the log itself only now that it runs.
  if (!s.folderNotice.empty()) log->WriteAlways(s.folderNotice);
  return log;
}
