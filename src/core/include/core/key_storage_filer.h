#pragma once
// The file-backed key storage filer: one JSON file per record, a mirror of each in "copy", and a
// transaction marker that lets loading roll an interrupted batch back or forward. Changes are
// coalesced per key and written in batches by the filer thread, which also runs backups and the
// import of hand-edited records when the storages have been quiet.

#include "base/clock.h"
#include "base/sequence_checker.h"
#include "base/task_queue.h"
#include "base_log/statistics.h"
#include "core/archive_writer.h"
#include "core/key_storage_filer_interface.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace Storage {

// Escaped type id, "-", escaped key, ".json".
std::wstring MakeValueFileName(const std::wstring& typeId, const std::wstring& key);

inline constexpr const wchar_t* kCopyFolderName = L"copy";
// Below the edit folder: hand-edited files that could not be applied, kept for the operator.
inline constexpr const wchar_t* kRefusedEditFolderName = L"refused";
inline constexpr const wchar_t* kTransactionFileName = L"_transaction.state";
inline constexpr const char* kTransactionOnText = "{ \"transaction\": true }";
inline constexpr const char* kTransactionOffText = "{ \"transaction\": false }";

// Clocks and waits; tests shorten them. Empty clocks mean the system's.
struct FilerTiming {
  // Quiet time (no change queued, no batch written) after which the filer thread runs backups and
  // the storage-edit import.
  std::chrono::milliseconds IdleWait{1000};
  // A due backup waits for this many quiet seconds, but no longer than OverdueSeconds.
  std::chrono::seconds BackupQuiet{10};
  std::chrono::seconds BackupOverdue{60};
  // Its UTC time stamps changes, backup periods, archive names and the once-a-minute statistics
  // record; its steady time runs the quiet time and the retries. Null: the system clock. Must
  // outlive the filer.
  cmn::Clock* Clock = nullptr;
  // Filer thread, before each write of a transaction (step 0 .. 2N+1 for N files) and once after
  // the last (2N+2).
  std::function<void(size_t step)> TransactionHook;
  // Before every file write or deletion of a batch, a load or a repair, with the file's path.
  std::function<void(const std::wstring& path, bool deletion)> FileOperationHook;
  // A batch that could not be written is retried after this wait, doubled per failure up to the most.
  std::chrono::milliseconds RetryFirstWait{1000};
  std::chrono::milliseconds RetryMostWait{60000};
};

class KeyStorageFiler final : public IKeyStorageFiler {
 public:
  static std::shared_ptr<KeyStorageFiler> Create(FilerTiming timing = {});
  explicit KeyStorageFiler(FilerTiming timing);
  // Every storage must have been removed.
  ~KeyStorageFiler() override;
  KeyStorageFiler(const KeyStorageFiler&) = delete;
  KeyStorageFiler& operator=(const KeyStorageFiler&) = delete;

  int64_t AddStorage(std::shared_ptr<IKeyStorage> storage, const wchar_t* folder, const wchar_t* backupFolder,
                     const wchar_t* editFolder, std::shared_ptr<IKeyStorage> access) override;
  // Not on the filer thread: when the last storage goes, writes what is queued (one last attempt
  // after failures) and ends the thread.
  void RemoveStorage(uint64_t index) override;
  void SetArchiveWriter(std::shared_ptr<IArchiveWriter> writer) override;
  void SetBackupPolicy(const BackupPolicy& policy) override;
  void AddExcludedType(uint64_t index, const std::wstring& typeId) override;
  void ClearAllStorages() override;
  bool ClearStorage(uint64_t index) override;
  void ReloadAllStorages() override;
  bool ReloadStorage(uint64_t index) override;
  void SaveAllStorages() override;
  bool SaveStorage(uint64_t index) override;
  bool WaitWriteQueueEmpty() override;
  bool WaitWriterIdle() override;
  WriteErrorState GetWriteErrorState() const override;
  std::wstring GetLoadFailure() const override;

  // Loads a folder into a storage, repairing it from the mirror; true when every value was read.
  // A repair that cannot be written now is done by the filer thread before the folder's next batch.
  // A read-only folder is read as it stands (one log line; GetWriteErrorState().ReadOnly): its
  // changes stay queued and are retried quietly until it is writable. A failed load gives in failure
  // the first record it could not read and what is wrong with each of its copies.
  bool LoadStorageFolder(const std::wstring& folder, const std::shared_ptr<IKeyStorage>& storage,
                         std::wstring* failure = nullptr);
  // Runs one idle step now. The filer thread runs them; a test may drive them instead, from one
  // thread, while the filer never idles.
  bool BackupStep(uint64_t index);
  int StorageEditStep(uint64_t index);
  static void DeleteOldBackups(const std::wstring& folder, int64_t cutoffDay);

 private:
  struct PendingKey {
    std::shared_ptr<const std::wstring> folder;
    std::wstring typeId;
    std::wstring key;
    bool operator<(const PendingKey& other) const;
  };
  using Queue = std::map<PendingKey, ValuePtr>;

  struct StorageSlot {
    std::shared_ptr<IKeyStorage> storage;
    std::shared_ptr<IKeyStorage> access;
    std::shared_ptr<const std::wstring> folder;
    uint64_t listener = 0;
    int64_t lastChange = 0;  // UTC seconds; 0 = never, counts as long ago
    std::shared_ptr<const std::wstring> backupFolder;
    int64_t lastBackup = 0;
    bool backupDue = false;
    int64_t dueSince = 0;
    std::shared_ptr<const std::wstring> editFolder;
    bool editFolderExists = false;
    std::shared_ptr<std::set<std::wstring>> excludedTypes;
    bool muted = false;  // a reload's own deletions are not queued
  };

  struct WriteItem {
    std::wstring mainPath;
    std::wstring mirrorPath;
    std::string text;  // empty: delete
  };

  cmn::Clock& FilerClock() const { return _timing.Clock ? *_timing.Clock : cmn::SystemClock(); }
  int64_t NowSeconds() const;
  void OnStorageChanged(uint64_t index, const NotifyBatch& changes);
  // A change was queued: restarts the quiet time and posts a write unless one is pending.
  void QueuedLocked() REQUIRES(_queueMutex);
  // Ends the filer thread after a last write of the queue; _queueMutex not held.
  void StopFiler();
  // Filer thread tasks: write the queue as one batch; run the idle steps once the filer was quiet.
  void WriteQueued() RUN_ON(_filerSequence);
  void IdleTick() RUN_ON(_filerSequence);
  void CheckStatistics() RUN_ON(_filerSequence);
  void WriteStatistics() RUN_ON(_filerSequence);
  // Entries of the batch whose transaction failed go to failed; error gets the failure's text.
  void WriteBatch(const Queue& batch, Queue& failed, std::wstring& error) RUN_ON(_filerSequence);
  // False at the first failed write: the marker stays set and no later file is touched.
  bool WriteTransaction(const std::wstring& folder, const std::vector<WriteItem>& items, std::wstring& error)
      RUN_ON(_filerSequence);
  bool WriteValue(const std::wstring& path, const std::string& text, std::wstring& error)
      RUN_ON(_filerSequence);
  bool WriteMarker(const std::wstring& folder, bool on, const wchar_t* failureText, std::wstring* error);
  void RunHook(size_t step);
  void RunFileHook(const std::wstring& path, bool deletion);
  // Puts the previous generation back from the mirrors, then clears the marker; false when a
  // write failed (the marker then stays set).
  bool RollBackFolder(const std::wstring& folder, std::wstring* error);
  // Brings the mirrors in line with the main files (marker clear).
  bool RollForwardFolder(const std::wstring& folder, std::wstring* error);
  // Runs a repair that loading could not finish; false when it still fails.
  bool RunPendingRepair(const std::wstring& folder, std::wstring& error);
  // True, with the read-only line as error, while a folder found read-only at load still is.
  bool StillReadOnly(const std::wstring& folder, std::wstring& error);
  // Without sideFiles no ".err" file is written (a read-only folder).
  bool ReadValueFileWithCopy(const std::wstring& mainPath, const std::wstring& copyPath,
                             const std::shared_ptr<IKeyStorage>& storage, bool repair, bool sideFiles,
                             bool& repairFailed);
  bool ReadTextFromFile(const std::wstring& path, std::string& text, bool sideFile);
  bool ReadKeyValueFromStringToStorage(const std::wstring& path, const std::string& text,
                                       const std::shared_ptr<IKeyStorage>& storage, bool sideFile);
  static void DeleteValueFiles(const std::wstring& folder);
  void ReportWriteState(bool failing, const std::wstring& error);

  const FilerTiming _timing;
  // The filer thread's tasks; detached when the thread ends, so the next one can own it.
  os::SequenceChecker _filerSequence;
  // Whoever runs the idle steps: the filer thread, or a test while the filer never idles.
  os::SequenceChecker _idleSequence;

  mutable os::Mutex _slotsMutex;
  std::vector<StorageSlot> _slots GUARDED_BY(_slotsMutex);
  std::wstring _loadFailure GUARDED_BY(_slotsMutex);  // of the last reload

  mutable os::Mutex _queueMutex;
  // The filer thread ("storage-filer"): from the first AddStorage to the last RemoveStorage.
  std::unique_ptr<os::TaskQueue> _filer GUARDED_BY(_queueMutex);
  std::unique_ptr<Queue> _queue GUARDED_BY(_queueMutex);
  os::ConditionVariable _idle;  // the queue was taken, a batch ended, or the thread ended
  bool _running GUARDED_BY(_queueMutex) = true;
  bool _stop GUARDED_BY(_queueMutex) = false;
  bool _writing GUARDED_BY(_queueMutex) = false;
  // A write task is posted (or a retry is waiting) and has not started.
  bool _writePosted GUARDED_BY(_queueMutex) = false;
  // Last queued change or written batch.
  cmn::Clock::SteadyTime _lastActivity GUARDED_BY(_queueMutex){};
  // Folders whose load left a repair undone: true = roll back, false = roll the mirrors forward.
  std::map<std::wstring, bool> _pendingRepairs GUARDED_BY(_queueMutex);
  // Folders found read-only at load, with the line that said so; left when a batch finds one writable.
  std::map<std::wstring, std::wstring> _readOnlyFolders GUARDED_BY(_queueMutex);
  WriteErrorState _writeError GUARDED_BY(_queueMutex);
  std::chrono::milliseconds _retryWait GUARDED_BY(_filerSequence){0};

  std::shared_ptr<IArchiveWriter> _archiveWriter;
  os::Mutex _policyMutex;
  BackupPolicy _policy GUARDED_BY(_policyMutex);
  std::set<std::wstring> _refusedEditFiles GUARDED_BY(_idleSequence);

  bool _statisticsOn = true;
  // Armed by AddStorage before the filer thread starts; the filer thread's from then on.
  MinutePeriodGate _minuteGate;
  ValueStatistics _queueLen GUARDED_BY(_filerSequence){L"STATISTICS: KvsFiler: WriteQueueLen   "};
  DurationStatistics _writeTotal GUARDED_BY(_filerSequence){L"STATISTICS: KvsFiler: WriteTotal (mks)"};
  DurationStatistics _serialize GUARDED_BY(_filerSequence){L"STATISTICS: KvsFiler: Serialize (mks) "};
  DurationStatistics _writeFile GUARDED_BY(_filerSequence){L"STATISTICS: KvsFiler: WriteFile (mks) "};
  DurationStatistics _delFile GUARDED_BY(_filerSequence){L"STATISTICS: KvsFiler: DelFile (mks)   "};
};

}  // namespace Storage
