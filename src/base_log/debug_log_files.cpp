// The disk side of the debug log: writer thread, log files with header and footer, rotation,
// cleanup by total size and age, and the raw write of the crash path.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <regex>

#include "base/dir.h"
#include "base/file_system.h"
#include "base/string_format.h"
#include "base/string_utils.h"
#include "base/system_utils.h"
#include "build_info/build_info.h"
#include "platform/crash_handler.h"
#include "c_debug_log.h"
#include "log_time.h"

using debug_log_detail::CurrentThreadId;

namespace {

// Length of the name tail "YYYY-MM-DD HH_MM_SS.mmm.log".
constexpr size_t kDatedTail = 27;

std::string ToOs(const std::wstring& path) { return cmn::WideToUtf8(path); }

bool WriteAllFd(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// "YYYY-MM-DD" with ASCII digits as a day number since 1970.
bool ParseDay(const std::wstring& text, int64_t& day) {
  if (text.size() != 10 || text[4] != L'-' || text[7] != L'-') return false;
  auto digits = [&](size_t at, size_t n, unsigned& out) {
    out = 0;
    for (size_t i = at; i < at + n; ++i) {
      if (text[i] < L'0' || text[i] > L'9') return false;
      out = out * 10 + static_cast<unsigned>(text[i] - L'0');
    }
    return true;
  };
  unsigned y, m, d;
  if (!digits(0, 4, y) || !digits(5, 2, m) || !digits(8, 2, d) || y < 1970) return false;
  day = debug_log_detail::DayNumber(y, m, d);
  return true;
}

}  // namespace

bool IsUsableLogFolder(const std::wstring& folder) {
  if (folder.empty()) return true;
  struct stat st;
  if (::lstat(ToOs(folder).c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

CDebugLog::~CDebugLog() {
  Shutdown();
  // Under the mutex: a cleanup that has cleared its flag no longer touches this object.
  for (;;) {
    {
      os::MutexLock lock(cleanupMutex_);
      if (!cleanupRunning_) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void CDebugLog::Shutdown() {
  os::MutexLock once(shutdownMutex_);
  if (closed_) return;
  {
    os::MutexLock lock(statisticsMutex_);
    EndStatisticsRepeatsLocked();
  }
  if (!config_.synchronous) {
    while (writerRunning_) {
      {
        os::MutexLock lock(queueMutex_);
        stopRequest_ = true;
      }
      queueCv_.NotifyOne();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (writer_.joinable()) writer_.join();
  } else if (config_.writeToDisk) {
    os::MutexLock lock(queueMutex_);
    CloseFile();
  }
  // Only now: the files the writer made while draining its queue are still within the size bound.
  stopCleanup_ = true;
  os::MutexLock lock(queueMutex_);
  closed_ = true;
  // Records that came after the writer's last look go to the sinks here.
  while (!queue_.empty()) {
    Process(queue_.front());
    queue_.pop_front();
  }
}

void CDebugLog::WriterMain() {
  platform::EnsureCrashSignalStack();
  if (config_.writeToDisk) {
    OpenFile();
    StartCleanup();
  }
  os::MutexLock lock(queueMutex_);
  for (;;) {
    while (!queue_.empty()) {
      LogItem item = std::move(queue_.front());
      queue_.pop_front();
      lock.Unlock();
      Process(item);
      lock.Lock();
    }
    // Nothing else is ever due here: a record, a new-file request and the stop request each
    // notify, so the writer sleeps until one comes.
    while (queue_.empty() && !stopRequest_ && !newFileRequest_) queueCv_.Wait(queueMutex_);
    if (newFileRequest_) {
      if (config_.writeToDisk && !rotationBusy_) {
        // Producers must not wait for the disk: rotate without the queue lock.
        lock.Unlock();
        Rotate();
        lock.Lock();
      } else {
        newFileRequest_ = false;
      }
    }
    if (stopRequest_ && queue_.empty()) break;
  }
  lock.Unlock();
  if (config_.writeToDisk) CloseFile();
  writerRunning_ = false;
}

std::wstring CDebugLog::NewFilePath() {
  std::wstring folder = config_.logFolder;
  if (!folder.empty()) cmn::AppendSeparator(folder);
  if (config_.logSegmentSize == 0) return folder + config_.logName + L".log";
  // Two files opened in one millisecond would share a name: wait until the name is new.
  for (int attempt = 0;; ++attempt) {
    int64_t now = debug_log_detail::SystemNow100ns();
    struct tm tm;
    int ms = 0;
    debug_log_detail::LocalParts(now, tm, ms);
    wchar_t stamp[64];
    std::swprintf(stamp, 64, L"-%04d-%02d-%02d %02d_%02d_%02d.%03d.log", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    std::wstring path = folder + config_.logName + stamp;
    std::string os = ToOs(path);
    struct stat st;
    if ((os != lastOpenedName_ && ::lstat(os.c_str(), &st) != 0) || attempt >= 2000) {
      lastOpenedName_ = os;
      return path;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

std::string CDebugLog::Prefix() const {
  std::string prefix;
  if (config_.timeLogging) {
    struct tm tm;
    int ms = 0;
    debug_log_detail::LocalParts(debug_log_detail::SystemNow100ns(), tm, ms);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d.%03d @ ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    prefix += buf;
  }
  if (config_.threadIdLogging) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%08X @ ", CurrentThreadId());
    prefix += buf;
  }
  return prefix;
}

// Bytes that could not be written count as well: a full disk still leads to the next file,
// whose cleanup makes room.
void CDebugLog::WriteFileLine(const std::wstring& line) {
  int fd = fd_.load();
  if (fd < 0) return;
  std::string utf8 = cmn::WideToUtf8(line);
  WriteAllFd(fd, utf8.data(), utf8.size());
  fileBytes_ += utf8.size();
}

void CDebugLog::WriteHeader() {
  auto line = [this](const std::wstring& text) {
    std::string utf8 = Prefix() + cmn::WideToUtf8(text) + "\r\n";
    int fd = fd_.load();
    if (fd < 0) return;
    WriteAllFd(fd, utf8.data(), utf8.size());
    fileBytes_ += utf8.size();
  };
  // Label and value of a parameter line together stay within 511 characters.
  auto param = [&](const wchar_t* label, const std::wstring& value) {
    std::wstring text = label + value;
    if (text.size() > 511) text.resize(511);
    line(text);
  };
  line(L"------------------------<<< BUILD VER >>>------------------------");
  line(cmn::Utf8ToWide(ORV_BUILD_BANNER));
  line(L"-----------------------<<< COMMIT HASH >>>-----------------------");
  line(cmn::Utf8ToWide(ORV_COMMIT_HASH));
  line(L"----------------------<<< LOG PARAMETERS >>>---------------------");
  param(L"App Folder Path : ", config_.appFolder);
  param(L"Log Folder Path : ", config_.logFolder);
  param(L"Debug Log Name  : ", config_.logName);
  param(L"Logger severity level      : ", std::to_wstring(static_cast<uint32_t>(level_.load())));
  param(L"Max days to keep files     : ", std::to_wstring(config_.maxDaysKeepAlive));
  param(L"Max total bytes in files   : ", std::to_wstring(config_.totalBytesLimit));
  param(L"Max bytes per log file     : ", std::to_wstring(config_.logSegmentSize));
  param(L"Max log records per minute : ", std::to_wstring(entriesPerMinute_.load()));
  line(L"------------------------<<< BEGIN LOG >>>------------------------");
  if (config_.headerText) {
    std::wstring extra = config_.headerText();
    if (!extra.empty()) line(extra);
  }
}

void CDebugLog::OpenFile() {
  std::wstring path = NewFilePath();
  {
    os::MutexLock lock(pathMutex_);
    currentPath_ = path;
  }
  fileBytes_ = 0;
  openRetryAt_ = 0;
  // Closed-file compression is an NTFS feature; nothing to switch off here.
  int fd = -1;
  if (IsUsableLogFolder(config_.logFolder)) {
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
    if (config_.logSegmentSize != 0) flags |= O_TRUNC;
    fd = ::open(ToOs(path).c_str(), flags, 0666);
  }
  if (fd < 0) {
    openRetryAt_ = std::max<int64_t>(Now() + 10000000, 1);
    return;
  }
  off_t end = ::lseek(fd, 0, SEEK_END);
  fileBytes_ = end > 0 ? static_cast<uint64_t>(end) : 0;
  fd_ = fd;
  ++filesOpened_;
  WriteHeader();
  std::vector<std::function<void()>> callbacks;
  {
    os::MutexLock lock(callbacksMutex_);
    callbacks = fileOpened_;
  }
  for (auto& cb : callbacks) {
    if (cb) cb();
  }
}

void CDebugLog::CloseFile() {
  if (fd_.load() >= 0) {
    auto line = [this](const std::wstring& text) {
      std::string utf8 = Prefix() + cmn::WideToUtf8(text) + "\r\n";
      if (WriteAllFd(fd_.load(), utf8.data(), utf8.size())) fileBytes_ += utf8.size();
    };
    if (config_.footerText) line(config_.footerText());
    line(L"-------------------------<<< END LOG >>>-------------------------");
    int fd = fd_.exchange(-1);
    ::fsync(fd);
    ::close(fd);
    // Closed-file compression is an NTFS feature: nothing to do here.
  }
  os::MutexLock lock(pathMutex_);
  currentPath_.clear();
}

void CDebugLog::Rotate() {
  rotationBusy_ = true;
  CloseFile();
  OpenFile();
  StartCleanup();
  newFileRequest_ = false;
  rotationBusy_ = false;
}

void CDebugLog::RotationCheck() {
  if (rotationBusy_) return;
  if (config_.writeToDisk && fd_.load() < 0 && openRetryAt_ != 0 && Now() >= openRetryAt_) {
    Rotate();
    return;
  }
  bool full = config_.logSegmentSize != 0 && fileBytes_.load() > config_.logSegmentSize;
  if (!full && !newFileRequest_) return;
  Rotate();
}

void CDebugLog::WriteRaw(const char* data, size_t length) {
  int fd = fd_.load();
  if (fd < 0 || (!data && length)) return;
  std::string line = Prefix();
  line.append(data ? data : "", length);
  line += "\r\n";
  if (WriteAllFd(fd, line.data(), line.size())) fileBytes_ += line.size();
}

void CDebugLog::WriteRaw(const char* text) {
  if (text) WriteRaw(text, std::strlen(text));
}

void CDebugLog::StartCleanup() {
  if (!config_.writeToDisk || stopCleanup_) return;
  {
    os::MutexLock lock(cleanupMutex_);
    // Files made while a cleanup runs are looked at by one more pass of that cleanup.
    if (cleanupRunning_) {
      cleanupAgain_ = true;
      return;
    }
    // Marked running before the work item exists, so the destructor always waits for it.
    cleanupRunning_ = true;
  }
  if (!cmn::QueueWorkItem(&CDebugLog::CleanupEntry, this)) {
    os::MutexLock lock(cleanupMutex_);
    cleanupRunning_ = false;
  }
}

void CDebugLog::CleanupEntry(void* self) {
  auto* log = static_cast<CDebugLog*>(self);
  for (;;) {
    log->Cleanup();
    os::MutexLock lock(log->cleanupMutex_);
    if (!log->cleanupAgain_) {
      log->cleanupRunning_ = false;
      return;
    }
    log->cleanupAgain_ = false;
  }
}

// A stop cuts the age pass short; the size pass is quick and always runs to its end.
void CDebugLog::Cleanup() {
  std::shared_ptr<fs::Dir::Map> files;
  if (config_.useFilesFilter) {
    std::wstring pattern = L"^" + config_.logName + L"(-[0-9]+)+ ([0-9]{2}_)+[0-9]{2}\\.[0-9]{3}\\.log$";
    try {
      files = fs::DirMapMatching(config_.logFolder, pattern, fs::Dir::Files).GetEntries();
    } catch (const std::regex_error&) {
      return;  // a log name that is no valid pattern: touch nothing
    }
  } else {
    files = fs::DirMap(config_.logFolder, fs::Dir::Files).GetEntries();
  }
  uint64_t total = 0;
  for (const auto& [path, d] : *files) total += d.size;
  fs::FSRef fsRef;
  auto removeFirst = [&](bool pause) {
    auto first = files->begin();
    fsRef->DeleteFile(first->first.c_str());
    total -= std::min(total, first->second.size);
    files->erase(first);
    if (pause) std::this_thread::sleep_for(timing_.cleanupPause);
  };

  // The newest file (the one being written) is never removed: more than one must be listed.
  // The size bound is kept without pauses, so that a flood of new files cannot outrun it.
  if (config_.totalBytesLimit != 0) {
    while (files->size() > 1 && total > config_.totalBytesLimit) removeFirst(false);
  }
  if (config_.maxDaysKeepAlive != 0) {
    struct tm tm;
    int ms = 0;
    debug_log_detail::LocalParts(Now(), tm, ms);
    int64_t today = debug_log_detail::DayNumber(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1),
                                                static_cast<unsigned>(tm.tm_mday));
    while (!stopCleanup_ && files->size() > 1) {
      const std::wstring& path = files->begin()->first;
      if (path.size() < kDatedTail) break;
      int64_t day = 0;
      if (!ParseDay(path.substr(path.size() - kDatedTail, 10), day)) break;
      if (day >= today - static_cast<int64_t>(config_.maxDaysKeepAlive)) break;
      removeFirst(true);
    }
  }
}
