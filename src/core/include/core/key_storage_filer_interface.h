#pragma once
// Makes key storages persistent. KeyStorageFiler keeps them in files; MemoryKeyStorageFiler
// stands in where nothing is to reach the disk.

#include "core/key_storage.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Storage {

class IArchiveWriter;
struct BackupPolicy;

// Whether changes are failing to reach the disk; they stay queued in memory and are retried.
struct WriteErrorState {
  bool Failing = false;
  std::wstring LastError;        // the most recent failure, without its location
  uint64_t FailedAttempts = 0;   // since the state began
  // Set while a storage folder found read-only at load stays so: the line logged once. Its changes
  // stay in memory and are retried quietly.
  std::wstring ReadOnly;
};

class IKeyStorageFiler {
 public:
  virtual ~IKeyStorageFiler() = default;
  // The slot index, or -1 when storage is empty or a folder text is null or empty.
  virtual int64_t AddStorage(std::shared_ptr<IKeyStorage> storage, const wchar_t* folder,
                             const wchar_t* backupFolder, const wchar_t* editFolder,
                             std::shared_ptr<IKeyStorage> access) = 0;
  virtual void RemoveStorage(uint64_t index) = 0;
  virtual void SetArchiveWriter(std::shared_ptr<IArchiveWriter> writer) = 0;
  virtual void SetBackupPolicy(const BackupPolicy& policy) = 0;
  virtual void AddExcludedType(uint64_t index, const std::wstring& typeId) = 0;
  virtual void ClearAllStorages() = 0;
  virtual bool ClearStorage(uint64_t index) = 0;
  virtual void ReloadAllStorages() = 0;
  virtual bool ReloadStorage(uint64_t index) = 0;
  virtual void SaveAllStorages() = 0;
  virtual bool SaveStorage(uint64_t index) = 0;
  virtual bool WaitWriteQueueEmpty() = 0;
  // Waits until nothing is queued or being written (the queue may be empty while its last batch
  // is still being written); false when the writer is gone meanwhile.
  virtual bool WaitWriterIdle() { return WaitWriteQueueEmpty(); }
  virtual WriteErrorState GetWriteErrorState() const { return {}; }
  // Why the last ReloadStorage failed, naming the record it could not read; empty after one that
  // read everything, or when the filer cannot tell.
  virtual std::wstring GetLoadFailure() const { return {}; }
};

using KeyStorageFilerPtr = std::shared_ptr<IKeyStorageFiler>;

}  // namespace Storage
