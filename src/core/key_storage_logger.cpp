/*
 * Writes one journal line for each group of storage changes that share an operation Id. The change
 * listener collects changes into _groups, and checks on the task queue write a group once it has
 * reached GroupAge, then erase it. The checks come from a delayed task that posts itself again and
 * from a wake-up after each batch. _mutex guards _groups and _log between the listener and the
 * queue.
 */
#include "core/key_storage_logger.h"

#include "base_log/debug_log.h"
#include "base/string_format.h"
#include "base/time_utils.h"

namespace Storage {

namespace {

// The date is copied into text before FormatTime reuses the buffer. The result looks like
// 2024/01/31 09:05:07.123.
std::wstring LocalTimeText() {
  UnpackedValue now;
  now.SetLocalNow();
  wchar_t buffer[40];
  now.FormatDate(buffer, L'/');
  std::wstring text(buffer);
  now.FormatTime(buffer, L':');
  text += L' ';
  text += buffer;
  return text;
}

}  // namespace

KeyStorageLogger::KeyStorageLogger(KeyStorageLoggerTiming timing)
    : _timing(timing), _clock(timing.Clock ? *timing.Clock : cmn::SystemClock()) {}

KeyStorageLogger::~KeyStorageLogger() { Stop(); }

std::wstring KeyStorageLogger::FormatLine(const std::wstring& time, const OperationInfo& info) {
  return StringFormat(L"%ls @ %ls @ %ls @ %ls", time.c_str(), info.Section.c_str(), info.Operation.c_str(),
                      info.Description.c_str());
}

void KeyStorageLogger::Start(std::shared_ptr<IKeyStorage> storage, const std::wstring& folder,
                             const std::wstring& name, int32_t keepDays, int64_t totalBytesLimit) {
  os::MutexLock lock(_mutex);
  if (_running.load() || !storage) return;
  DebugLogParams params;
  params.logFolderPath = folder;
  params.debugLogName = name;
  params.logSegmentSize = 50ull * 1048576;
  params.totalBytesLimit = uint64_t(totalBytesLimit);
  // A negative keepDays becomes 0 here, since a plain cast would turn -1 into 4294967295.
  params.maxDaysKeepAlive = uint32_t(keepDays < 0 ? 0 : keepDays);
  params.loggingLevel = 2;
  params.timeLogging = false;
  params.threadIdLogging = false;
  params.useFilesFilter = false;
  params.entriesPerMinute = 10000;
  params.writeToDisk = true;
  params.stackDumpInDebug = false;
  params.synchronous = false;
  params.rotateAfterWrite = true;
  _log = CreateDebugLog(params, folder.c_str());
  _storage = std::move(storage);
  _running = true;
  _queue = std::make_unique<os::TaskQueue>("storage-oplog", _clock);
  _listener = _storage->AddChangeListener([this](const NotifyBatch& changes) { OnChanges(changes); });
  _queue->PostDelayedTask([this] { PeriodicCheck(); }, _timing.Wait);
}

void KeyStorageLogger::Stop() {
  if (_storage) {
    // No batch reaches a stopped logger.
    _storage->RemoveChangeListener(_listener);
  }
  if (_queue) {
    // One last check writes what is due now; younger groups are dropped.
    _running = false;
    _queue->PostTask([this] { WriteDueGroups(); });
    _queue->Stop(true);
    _queue.reset();
  }
  // Taken only after the queue has stopped: WriteDueGroups locks the same mutex, so holding it
  // earlier could block the last check.
  os::MutexLock lock(_mutex);
  _groups.clear();
  if (_log) _log->Shutdown();
  _log.reset();
  _storage.reset();
}

void KeyStorageLogger::OnChanges(const NotifyBatch& changes) {
  {
    os::MutexLock lock(_mutex);
    for (const NotifyStruct& change : changes) {
      if (!change.Info) continue;
      auto found = _groups.find(change.Info->Id);
      // The first change of an Id fixes the group's time text and age; later ones renew neither.
      if (found == _groups.end())
        found = _groups.emplace(change.Info->Id, Group{LocalTimeText(), _clock.SteadyNow(), {}}).first;
      found->second.changes.push_back(change);
    }
  }
  // A wake-up as the journal thread always had: a check now, which writes what is already due.
  if (_queue) _queue->PostTask([this] { WriteDueGroups(); });
}

void KeyStorageLogger::PeriodicCheck() {
  WriteDueGroups();
  // Stop clears _running before its last task, so a check during shutdown doesn't post itself
  // again.
  if (_running.load()) _queue->PostDelayedTask([this] { PeriodicCheck(); }, _timing.Wait);
}

void KeyStorageLogger::WriteDueGroups() {
  os::MutexLock lock(_mutex);
  if (_groups.empty()) return;
  const auto now = _clock.SteadyNow();
  for (auto it = _groups.begin(); it != _groups.end();) {
    // With a GroupAge of 1000 ms, a group is kept at 999 ms and written at 1000 ms. A later change
    // with the same Id then starts a new group and gives a second line.
    if (now - it->second.first >= _timing.GroupAge && !it->second.changes.empty()) {
      const OperationInfo& info = *it->second.changes.front().Info;
      if (_log) _log->WriteAlways(FormatLine(it->second.localTime, info));
      it = _groups.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace Storage
