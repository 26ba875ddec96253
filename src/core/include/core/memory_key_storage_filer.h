#pragma once
// A filer that attaches storages and keeps their content in memory only.

#include "core/key_storage_filer_interface.h"

#include <vector>

namespace Storage {

// Reloading leaves a storage as it is; nothing reaches the disk.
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
