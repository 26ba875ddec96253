/*
 * Keeps shared storages in numbered slots, in memory only: the folders are checked for being given
 * and not used further. The number that AddStorage returns is what the other calls take.
 */
#include "core/memory_key_storage_filer.h"

#include <algorithm>

namespace Storage {

namespace {
bool IsEmptyText(const wchar_t* text) { return !text || !*text; }
}  // namespace

int64_t MemoryKeyStorageFiler::AddStorage(std::shared_ptr<IKeyStorage> storage, const wchar_t* folder,
                                          const wchar_t* backupFolder, const wchar_t* editFolder,
                                          std::shared_ptr<IKeyStorage>) {
  if (!storage || IsEmptyText(folder) || IsEmptyText(backupFolder) || IsEmptyText(editFolder)) return -1;
  // The lowest empty slot is used first, so the number of a removed storage can come back for
  // another one.
  auto it = std::find(_slots.begin(), _slots.end(), nullptr);
  if (it != _slots.end()) {
    *it = std::move(storage);
    return int64_t(it - _slots.begin());
  }
  _slots.push_back(std::move(storage));
  return int64_t(_slots.size() - 1);
}

void MemoryKeyStorageFiler::RemoveStorage(uint64_t index) {
  // Slots in the middle stay as holes to keep later numbers valid; only empty slots at the end are
  // cut off.
  if (index < _slots.size()) _slots[index].reset();
  while (!_slots.empty() && !_slots.back()) _slots.pop_back();
}

void MemoryKeyStorageFiler::ClearAllStorages() {
  for (size_t i = 0; i < _slots.size(); ++i) ClearStorage(i);
}

bool MemoryKeyStorageFiler::ClearStorage(uint64_t index) {
  if (index >= _slots.size()) return false;
  if (_slots[index]) _slots[index]->DeleteAllValues();
  return true;
}

size_t MemoryKeyStorageFiler::GetAttachedCount() const {
  return size_t(std::count_if(_slots.begin(), _slots.end(), [](const auto& s) { return s != nullptr; }));
}

}  // namespace Storage
