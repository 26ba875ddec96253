/*
 * Fills a folder by attaching a new KeyStorage to a filer, setting the records on it and detaching
 * it once the write queue has been waited for.
 */
#include "stored_records.h"

#include <filesystem>

#include "base/string_utils.h"
#include "core/key_storage_filer.h"

namespace app_testing {

bool StoreRecords(const std::string& folder, const std::vector<Storage::KeyValuePair>& records) {
  std::error_code ec;
  std::filesystem::create_directories(folder + "/backup", ec);
  auto storage = Storage::KeyStorage::Create();
  auto filer = Storage::KeyStorageFiler::Create();
  const std::wstring wide = cmn::Utf8ToWide(folder);
  const int64_t index = filer->AddStorage(storage, wide.c_str(), (wide + L"/backup").c_str(),
                                          (wide + L"/unused-edit").c_str(), storage);
  if (index < 0) return false;
  for (const auto& [key, value] : records) storage->SetValue(key, value, Storage::MakeOperationInfo(L"test"));
  // The wait comes before RemoveStorage, while the storage is still attached, and its result is
  // what the caller gets.
  const bool written = filer->WaitWriteQueueEmpty();
  filer->RemoveStorage(uint64_t(index));
  return written;
}

}  // namespace app_testing
