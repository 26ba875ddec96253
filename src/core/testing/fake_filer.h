/*
 * Stands in for the storage filer without touching the disk: AddStorage remembers the storage and
 * its folders, and ReloadStorage pushes the prepared values into that storage. AddStorage must
 * therefore come before ReloadStorage, which uses the remembered pointer unchecked. The other
 * operations do nothing or report success.
 */
#pragma once
// A filer whose reload loads the values a test gives it, or fails when told to.

#include "core/key_storage_filer_interface.h"

namespace CoreTest {

class FakeFiler final : public Storage::IKeyStorageFiler {
 public:
  int64_t AddStorage(std::shared_ptr<Storage::IKeyStorage> storage, const wchar_t* folder,
                     const wchar_t* backupFolder, const wchar_t* editFolder,
                     std::shared_ptr<Storage::IKeyStorage> access) override {
    this->storage = storage;
    this->access = access;
    // A std::wstring must not be assigned a null pointer, so a missing folder is recorded as empty
    // text.
    this->folder = folder ? folder : L"";
    this->backupFolder = backupFolder ? backupFolder : L"";
    this->editFolder = editFolder ? editFolder : L"";
    attached = true;
    return 0;
  }
  void RemoveStorage(uint64_t) override { attached = false; }
  void SetArchiveWriter(std::shared_ptr<Storage::IArchiveWriter>) override {}
  void SetBackupPolicy(const Storage::BackupPolicy&) override {}
  void AddExcludedType(uint64_t, const std::wstring&) override {}
  void ClearAllStorages() override {}
  bool ClearStorage(uint64_t) override { return true; }
  void ReloadAllStorages() override {}
  bool ReloadStorage(uint64_t) override {
    // The values are loaded even when failLoad is set, so a failed reload can still leave data in
    // the storage.
    for (const auto& [key, value] : files) storage->LoadValue(key, value);
    return !failLoad;
  }
  void SaveAllStorages() override {}
  bool SaveStorage(uint64_t) override { return true; }
  bool WaitWriteQueueEmpty() override { return true; }

  std::vector<Storage::KeyValuePair> files;
  bool failLoad = false;
  bool attached = false;
  std::shared_ptr<Storage::IKeyStorage> storage, access;
  std::wstring folder, backupFolder, editFolder;
};

}  // namespace CoreTest
