/*
 * Writes the changes of registered storages to their folders from one background task queue.
 * Storage listeners put changes into a map keyed by folder, type and key, so repeated changes of a
 * record fold into the latest; a posted task takes the whole map, writes it without the lock and
 * puts failures back for a later retry. After a quiet period the same thread runs the backup and
 * edit-folder steps. _slotsMutex guards the storages and _queueMutex the map and thread state;
 * where both are held, the slots lock is taken first.
 */
#include "core/key_storage_filer.h"

#include "base/file_system.h"
#include "base/process_log.h"
#include "base/string_utils.h"
#include "base/time_utils.h"
#include "base/whole_file.h"
#include "core_log.h"

#include <cassert>
#include <sstream>

namespace Storage {

namespace {

bool IsEmptyText(const wchar_t* text) { return !text || !*text; }

// The trailing separator lets names be appended directly. The text is shared, so queued changes
// can hold it after their storage has been removed.
std::shared_ptr<const std::wstring> FolderText(const wchar_t* folder) {
  std::wstring path(folder);
  cmn::NormalizePath(path);
  cmn::AppendSeparator(path);
  return std::make_shared<const std::wstring>(std::move(path));
}

int CompareCodeUnits(const std::wstring& a, const std::wstring& b) { return a.compare(b); }

}  // namespace

bool KeyStorageFiler::PendingKey::operator<(const PendingKey& other) const {
  // A missing folder compares as empty text. Folders are compared by text and not by pointer, so
  // two registrations of one folder share their queue entries.
  const std::wstring& fa = folder ? *folder : std::wstring();
  const std::wstring& fb = other.folder ? *other.folder : std::wstring();
  if (int c = CompareCodeUnits(fa, fb)) return c < 0;
  if (int c = CompareCodeUnits(typeId, other.typeId)) return c < 0;
  return CompareCodeUnits(key, other.key) < 0;
}

std::shared_ptr<KeyStorageFiler> KeyStorageFiler::Create(FilerTiming timing) {
  return std::make_shared<KeyStorageFiler>(std::move(timing));
}

KeyStorageFiler::KeyStorageFiler(FilerTiming timing)
    : _timing(std::move(timing)), _queue(std::make_unique<Queue>()), _minuteGate(1, &FilerClock()) {
  // Only state 1 turns statistics off; without a process log the member keeps its default.
  if (auto log = cmn::GetProcessLog()) _statisticsOn = log->GetLogStreamState(L"KvsFilerStatistics") != 1;
  // At 10000000 ticks a second the scale is 0.1, which turns ticks into microseconds.
  const double scale = 1000000.0 / double(cmn::GetPerfFrequency());
  for (DurationStatistics* s : {&_writeTotal, &_serialize, &_writeFile, &_delFile}) s->Init(1, scale);
}

KeyStorageFiler::~KeyStorageFiler() {
  // An owner that forgot RemoveStorage still gets its queue written rather than a terminate,
  // and no storage keeps calling into a destroyed filer.
  {
    os::MutexLock lock(_slotsMutex);
    for (StorageSlot& slot : _slots)
      if (slot.storage) slot.storage->RemoveChangeListener(slot.listener);
  }
  // Called after the slots lock is released, because stopping waits for the filer thread.
  StopFiler();
}

// Wall-clock time, used for the change and backup stamps. Quiet periods are measured on the steady
// clock instead, so setting the system time does not disturb them.
int64_t KeyStorageFiler::NowSeconds() const {
  const cmn::Clock& clock = _timing.Clock ? *_timing.Clock : cmn::SystemClock();
  return std::chrono::duration_cast<std::chrono::seconds>(clock.UtcNow().time_since_epoch()).count();
}

int64_t KeyStorageFiler::AddStorage(std::shared_ptr<IKeyStorage> storage, const wchar_t* folder,
                                    const wchar_t* backupFolder, const wchar_t* editFolder,
                                    std::shared_ptr<IKeyStorage> access) {
  // Refused before any folder is created. The access storage is optional and not checked.
  if (!storage || IsEmptyText(folder) || IsEmptyText(backupFolder) || IsEmptyText(editFolder)) return -1;
  auto folderText = FolderText(folder);
  fs::FSRef fs;
  std::wstring bare = *folderText;
  cmn::RemoveTrailingSeparator(bare);
  fs->CreateDir(bare.c_str(), 0700);
  fs->CreateDir((*folderText + kCopyFolderName).c_str(), 0700);
  auto backupText = FolderText(backupFolder);
  auto editText = FolderText(editFolder);
  // The edit folder counts only as a real folder of its own name; a symlink is not followed.
  const bool editExists = fs::IsRealFolder(*editText);

  os::MutexLock lock(_slotsMutex);
  const bool wasEmpty = _slots.empty();
  // The first free slot is reused and the others keep their place, since callers and listeners
  // refer to a storage by its index.
  size_t index = 0;
  while (index < _slots.size() && _slots[index].storage) ++index;
  if (index == _slots.size()) _slots.emplace_back();
  StorageSlot& slot = _slots[index];
  slot = StorageSlot();
  slot.storage = storage;
  slot.access = std::move(access);
  slot.folder = folderText;
  // The listener captures this filer and the index, so it has to be removed before the slot is
  // reused or the filer goes away.
  slot.listener = storage->AddChangeListener(
      [this, index](const NotifyBatch& changes) { OnStorageChanged(index, changes); });
  slot.backupFolder = backupText;
  slot.lastBackup = NowSeconds();
  slot.editFolder = editText;
  slot.editFolderExists = editExists;

  // Only the first storage starts the thread; RemoveStorage ends it with the last one, and a later
  // AddStorage may start it again.
  if (wasEmpty) {
    // Statistics minutes count from here; the thread does not exist yet.
    if (_statisticsOn) _minuteGate.Arm();
    os::MutexLock queueLock(_queueMutex);
    _running = true;
    _stop = false;
    _lastActivity = FilerClock().SteadyNow();
    _filer = std::make_unique<os::TaskQueue>("storage-filer", FilerClock());
    _filer->PostDelayedTask(
        [this] {
          DCHECK_RUN_ON(&_filerSequence);
          IdleTick();
        },
        _timing.IdleWait);
    // Changes queued while no thread ran.
    if (!_queue->empty()) QueuedLocked();
  }
  return int64_t(index);
}

void KeyStorageFiler::RemoveStorage(uint64_t index) {
  bool empty = false;
  {
    os::MutexLock lock(_slotsMutex);
    if (index < _slots.size() && _slots[index].storage) {
      _slots[index].storage->RemoveChangeListener(_slots[index].listener);
      _slots[index] = StorageSlot();
    }
    while (!_slots.empty() && !_slots.back().storage) _slots.pop_back();
    // Only free slots at the end were dropped, so an empty vector means no storage is left.
    // Changes still queued for a removed storage are written all the same, as they carry their
    // folder.
    empty = _slots.empty();
  }
  if (empty) StopFiler();
}

void KeyStorageFiler::StopFiler() {
  std::unique_ptr<os::TaskQueue> filer;
  {
    os::MutexLock lock(_queueMutex);
    // No thread means nothing to stop, so repeated calls return here.
    if (!_filer) return;
    assert(!_filer->IsCurrent() && "the filer thread cannot end itself");
    // Tells the last write to give up on failures instead of scheduling a retry, and the idle step
    // not to post itself again.
    _stop = true;
    // The last write runs at once, also while a retry is still waiting.
    _filer->PostTask([this] {
      DCHECK_RUN_ON(&_filerSequence);
      WriteQueued();
    });
    // Once moved out, later changes find no thread to post to. The wait below runs without the
    // lock, which the last write itself needs.
    filer = std::move(_filer);
  }
  // Runs what is posted (the last write included); a waiting retry or idle step is dropped.
  filer->Stop(/*runPending=*/true);
  filer.reset();
  // Unbinds the sequence checks from the ended thread so that a later one can take them over.
  _filerSequence.Detach();
  _idleSequence.Detach();
  {
    os::MutexLock lock(_queueMutex);
    _running = false;
    _stop = false;
    // A dropped retry would otherwise leave this set, and no write would be posted after a
    // restart.
    _writePosted = false;
  }
  _idle.NotifyAll();
}

void KeyStorageFiler::SetArchiveWriter(std::shared_ptr<IArchiveWriter> writer) {
  os::MutexLock lock(_policyMutex);
  _archiveWriter = std::move(writer);
}

void KeyStorageFiler::SetBackupPolicy(const BackupPolicy& policy) {
  os::MutexLock lock(_policyMutex);
  _policy = policy;
  // A period of 0 hours is raised to 1.
  if (_policy.PeriodHours == 0) _policy.PeriodHours = 1;
}

void KeyStorageFiler::AddExcludedType(uint64_t index, const std::wstring& typeId) {
  os::MutexLock lock(_slotsMutex);
  if (index >= _slots.size() || !_slots[index].storage) return;
  auto& set = _slots[index].excludedTypes;
  // Copy on write: the listener and the backup hold the previous set without the lock.
  auto updated =
      set ? std::make_shared<std::set<std::wstring>>(*set) : std::make_shared<std::set<std::wstring>>();
  updated->insert(typeId);
  set = std::move(updated);
}

void KeyStorageFiler::OnStorageChanged(uint64_t index, const NotifyBatch& changes) {
  std::shared_ptr<const std::wstring> folder;
  std::shared_ptr<std::set<std::wstring>> excluded;
  {
    os::MutexLock lock(_slotsMutex);
    if (index >= _slots.size() || !_slots[index].storage || _slots[index].muted) return;
    folder = _slots[index].folder;
    excluded = _slots[index].excludedTypes;
    // The slot's data is copied and its lock released before the queue lock is taken.
    _slots[index].lastChange = NowSeconds();
  }
  bool queued = false;
  {
    os::MutexLock lock(_queueMutex);
    // Each change overwrites the queued one of the same folder, type and key, so three quick
    // writes of a record leave one entry with the last value. A null value stands for a deletion.
    for (const NotifyStruct& change : changes) {
      if ((change.NewValue && !change.NewValue->IsValid()) ||
          (change.OldValue && !change.OldValue->IsValid()))
        continue;
      if (excluded && excluded->count(change.TypeId)) continue;
      (*_queue)[PendingKey{folder, change.TypeId, change.Key}] = change.NewValue;
      queued = true;
    }
    if (queued) QueuedLocked();
  }
}

void KeyStorageFiler::QueuedLocked() {
  _lastActivity = FilerClock().SteadyNow();
  // One posted write is enough, as it takes all that is queued by then. While a retry waits the
  // flag is set too, so new changes wait with it.
  if (_writePosted || !_filer) return;
  _writePosted = _filer->PostTask([this] {
    DCHECK_RUN_ON(&_filerSequence);
    WriteQueued();
  });
}

bool KeyStorageFiler::SaveStorage(uint64_t index) {
  std::shared_ptr<IKeyStorage> storage;
  std::shared_ptr<const std::wstring> folder;
  std::shared_ptr<std::set<std::wstring>> excluded;
  {
    os::MutexLock lock(_slotsMutex);
    if (index >= _slots.size()) return false;
    storage = _slots[index].storage;
    folder = _slots[index].folder;
    excluded = _slots[index].excludedTypes;
  }
  if (storage) {
    os::MutexLock lock(_queueMutex);
    bool queued = false;
    // Called back while this thread holds the queue lock.
    storage->ForEachValue([&](const std::wstring& key, ValuePtr value) REQUIRES(_queueMutex) {
      if (value && value->IsValid() && !(excluded && excluded->count(value->TypeId()))) {
        (*_queue)[PendingKey{folder, value->TypeId(), key}] = value;
        queued = true;
      }
      return true;
    });
    if (queued) QueuedLocked();
  }
  return true;
}

void KeyStorageFiler::SaveAllStorages() {
  // Runs until the index passes the last slot; free slots in between return true and do not end
  // it.
  for (uint64_t i = 0; SaveStorage(i); ++i) {
  }
}

bool KeyStorageFiler::ClearStorage(uint64_t index) {
  std::shared_ptr<IKeyStorage> storage;
  std::shared_ptr<const std::wstring> folder;
  {
    os::MutexLock lock(_slotsMutex);
    if (index >= _slots.size()) return false;
    storage = _slots[index].storage;
    folder = _slots[index].folder;
    _slots[index].lastChange = NowSeconds();
  }
  if (storage) storage->DeleteAllValues();
  // The deletions above were queued through the listener. Waiting for them keeps a write still
  // under way from recreating a file after the folder is cleaned; the wait ends early when writes
  // are failing or no thread runs.
  WaitWriterIdle();
  if (folder) DeleteValueFiles(*folder);
  return true;
}

void KeyStorageFiler::ClearAllStorages() {
  for (uint64_t i = 0; ClearStorage(i); ++i) {
  }
}

bool KeyStorageFiler::ReloadStorage(uint64_t index) {
  std::shared_ptr<IKeyStorage> storage;
  std::shared_ptr<const std::wstring> folder;
  {
    os::MutexLock lock(_slotsMutex);
    if (index >= _slots.size()) return false;
    storage = _slots[index].storage;
    folder = _slots[index].folder;
    _slots[index].lastChange = NowSeconds();
    if (storage) _slots[index].muted = true;
  }
  // A free slot counts as success, so that ReloadAllStorages moves on to the next.
  if (!storage) return true;
  // The emptied values are about to be read back from their files: their deletions are not queued.
  storage->DeleteAllValues();
  {
    os::MutexLock lock(_slotsMutex);
    // The lock was released meanwhile, so the slot may have been removed or given to another
    // storage, whose flag must stay untouched.
    if (index < _slots.size() && _slots[index].storage == storage) _slots[index].muted = false;
  }
  if (!folder) return true;
  // Earlier changes of this folder reach the disk before it is read.
  WaitWriterIdle();
  std::wstring failure;
  // The load runs without the slots lock and collects its failure text locally; the member then
  // describes the latest reload only.
  const bool loaded = LoadStorageFolder(*folder, storage, &failure);
  os::MutexLock lock(_slotsMutex);
  _loadFailure = failure;
  return loaded;
}

std::wstring KeyStorageFiler::GetLoadFailure() const {
  os::MutexLock lock(_slotsMutex);
  return _loadFailure;
}

void KeyStorageFiler::ReloadAllStorages() {
  std::size_t count;
  {
    os::MutexLock lock(_slotsMutex);
    count = _slots.size();
  }
  // The first storage that fails to load ends the run; later ones keep their present values.
  for (uint64_t i = 0; i < count; ++i)
    if (!ReloadStorage(i)) break;
}

// Changes that keep failing to reach the disk end a wait too: they stay queued for the retry.
bool KeyStorageFiler::WaitWriteQueueEmpty() {
  os::MutexLock lock(_queueMutex);
  while (!_queue->empty() && _running && !_writeError.Failing) _idle.Wait(_queueMutex);
  return _queue->empty();
}

// An empty queue is not enough here: WriteQueued takes the map before writing it, so the batch
// under way counts as well. Not for the filer thread, which would wait for its own work.
bool KeyStorageFiler::WaitWriterIdle() {
  os::MutexLock lock(_queueMutex);
  while (!(_queue->empty() && !_writing) && _running && !_writeError.Failing) _idle.Wait(_queueMutex);
  return _queue->empty() && !_writing;
}

WriteErrorState KeyStorageFiler::GetWriteErrorState() const {
  os::MutexLock lock(_queueMutex);
  WriteErrorState state = _writeError;
  // With several read-only folders, the first in map order is reported.
  if (!_readOnlyFolders.empty()) state.ReadOnly = _readOnlyFolders.begin()->second;
  return state;
}

void KeyStorageFiler::ReportWriteState(bool failing, const std::wstring& error) {
  if (failing)
    Core::detail::LogWrite(0, L"Storage write error: changes are kept in memory and retried. err:" + error);
  else
    Core::detail::LogWrite(0, L"Storage writes resumed");
}

void KeyStorageFiler::WriteStatistics() {
  // These reads must leave the figures in place, because they are printed further down.
  const bool any = _writeTotal.GetData(false).steps || _queueLen.GetData(false).count ||
                   _serialize.GetData(false).steps || _writeFile.GetData(false).steps ||
                   _delFile.GetData(false).steps;
  if (!any) {
    _writeTotal.Reset();
    _queueLen.Reset();
    _serialize.Reset();
    _writeFile.Reset();
    _delFile.Reset();
    Core::detail::LogWriteStatistics(L"KvsFiler", L"STATISTICS: KvsFiler: No events");
    return;
  }
  auto log = cmn::GetProcessLog();
  const std::wstring separator = log ? log->GetContinuationSeparator() : std::wstring(L"\r\n");
  std::wostringstream out;
  _writeTotal.PrintAndReset(out);
  out << separator;
  _queueLen.GetData(true).Print(out);
  out << separator;
  _serialize.PrintAndReset(out);
  out << separator;
  _writeFile.PrintAndReset(out);
  out << separator;
  _delFile.PrintAndReset(out);
  Core::detail::LogWriteStatistics(L"KvsFiler", out.str());
}

void KeyStorageFiler::CheckStatistics() {
  // Both the write and the idle task come through here, so the first to run in a new period writes
  // the report.
  if (_statisticsOn && _minuteGate.IsNewPeriod()) WriteStatistics();
}

// Keeps itself going: each run posts the next one unless the filer is stopping.
void KeyStorageFiler::IdleTick() {
  CheckStatistics();
  cmn::Clock& clock = FilerClock();
  {
    os::MutexLock lock(_queueMutex);
    if (!_filer || _stop) return;
    // Every queued change and every written batch restarts the quiet time; queued changes
    // (also those waiting for a retry) keep the idle steps away.
    const cmn::Clock::SteadyTime due = _lastActivity + _timing.IdleWait;
    const cmn::Clock::SteadyTime now = clock.SteadyNow();
    if (now < due || !_queue->empty() || _writing) {
      // With an idle wait of 5 s and the last activity 2 s ago, the next look comes in 3 s. If the
      // quiet time is over but changes are queued, a full idle wait follows, at least 1 ms so that
      // a zero setting does not spin.
      const std::chrono::nanoseconds wait =
          now < due ? due - now : std::max<std::chrono::nanoseconds>(_timing.IdleWait, std::chrono::milliseconds(1));
      _filer->PostDelayedTask(
          [this] {
            DCHECK_RUN_ON(&_filerSequence);
            IdleTick();
          },
          wait);
      return;
    }
  }
  for (uint64_t i = 0; BackupStep(i); ++i) {
  }
  for (uint64_t i = 0; StorageEditStep(i) >= 0; ++i) {
  }
  os::MutexLock lock(_queueMutex);
  // The steps count as activity, and the maximum keeps the time from moving backwards.
  _lastActivity = std::max(_lastActivity, clock.SteadyNow());
  // The filer may have been stopped while the steps ran without the lock.
  if (_filer)
    _filer->PostDelayedTask(
        [this] {
          DCHECK_RUN_ON(&_filerSequence);
          IdleTick();
        },
        _timing.IdleWait);
}

void KeyStorageFiler::WriteQueued() {
  CheckStatistics();
  os::MutexLock lock(_queueMutex);
  // Cleared before the batch is taken, so changes arriving during the write can post a task of
  // their own.
  _writePosted = false;
  if (_queue->empty()) return;
  _queueLen.AddValue(_queue->size());
  // Swapping the map for a new one lets storages go on queueing while the disk is written without
  // the lock.
  std::unique_ptr<Queue> taken = std::move(_queue);
  _queue = std::make_unique<Queue>();
  _writing = true;
  lock.Unlock();
  _idle.NotifyAll();
  Queue failed;
  std::wstring error;
  WriteBatch(*taken, failed, error);
  // The written values are released before the lock is taken again.
  taken.reset();
  lock.Lock();
  _writing = false;
  _lastActivity = FilerClock().SteadyNow();
  const bool wasFailing = _writeError.Failing;
  if (!failed.empty()) {
    // Newer changes that arrived meanwhile win over the ones being put back.
    _queue->insert(failed.begin(), failed.end());
    _writeError.Failing = true;
    _writeError.LastError = error;
    ++_writeError.FailedAttempts;
    // The wait doubles with each failure in a row: a first wait of 1 s and a most of 10 s give 1,
    // 2, 4, 8, 10, 10. A success starts it over.
    _retryWait = wasFailing ? std::min(_retryWait * 2, _timing.RetryMostWait) : _timing.RetryFirstWait;
    // No retry can follow once the filer stops, so the remaining changes are dropped and their
    // number logged.
    if (_stop) {
      const size_t lost = _queue->size();
      _queue->clear();
      lock.Unlock();
      Core::detail::LogWrite(0, L"Storage write error: " + std::to_wstring(lost) +
                                    L" changes could not be written before the filer stopped");
      lock.Lock();
    } else if (_filer) {
      // Changes queued until the retry join it; none of them posts an earlier write.
      _writePosted = _filer->PostDelayedTask(
          [this] {
            DCHECK_RUN_ON(&_filerSequence);
            WriteQueued();
          },
          _retryWait);
    }
  } else if (wasFailing) {
    _writeError = WriteErrorState();
  }
  // A read-only folder was reported once at load; its failing writes add no line.
  bool readOnly = !failed.empty();
  // Stays true only if every failed change belongs to a folder known as read-only; one other
  // failure makes the line appear.
  for (const auto& [pending, value] : failed)
    readOnly = readOnly && pending.folder && _readOnlyFolders.count(*pending.folder);
  const bool changed = wasFailing != _writeError.Failing && !readOnly;
  lock.Unlock();
  _idle.NotifyAll();
  // Only a switch between failing and working is reported, so the negated old state is the new
  // one.
  if (changed) ReportWriteState(!wasFailing, error);
}

}  // namespace Storage
