#pragma once
// Makes key storages persistent. The file-backed filer implements this; until it is used,
// MemoryKeyStorageFiler stands in and keeps nothing on disk.

#include "core/key_storage.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Storage {

class IArchiveWriter;
struct BackupPolicy;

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
};

using KeyStorageFilerPtr = std::shared_ptr<IKeyStorageFiler>;

// Attaches storages and keeps their content in memory only: reloading leaves a storage as it is.
class MemoryKeyStorageFiler final : public IKeyStorageFiler {
 public:
  static std::shared_ptr<MemoryKeyStorageFiler> Create() { return std::make_shared<MemoryKeyStorageFiler>(); }

  int64_t AddStorage(std::shared_ptr<IKeyStorage> storage, const wchar_t* folder, const wchar_t* backupFolder,
                     const wchar_t* editFolder, std::shared_ptr<IKeyStorage> access) override;
  void RemoveStorage(uint64_t index) override;
  void SetArchiveWriter(std::shared_ptr<IArchiveWriter>) override {}
  void SetBackupPolicy(const BackupPolicy&) override {}
  void AddExcludedType(uint64_t, const std::wstring&) override {}
  void ClearAllStorages() override;
  bool ClearStorage(uint64_t index) override;
  void ReloadAllStorages() override {}
  bool ReloadStorage(uint64_t index) override { return index < _slots.size(); }
  void SaveAllStorages() override {}
  bool SaveStorage(uint64_t index) override { return index < _slots.size(); }
  bool WaitWriteQueueEmpty() override { return true; }

  size_t GetAttachedCount() const;

 private:
  std::vector<std::shared_ptr<IKeyStorage>> _slots;
};

}  // namespace Storage
