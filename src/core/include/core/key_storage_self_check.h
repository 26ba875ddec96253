#pragma once
// The brain's key storage: checks on every call that the caller is the thread the storage
// belongs to, logs an "ASSERT(" line when it is not, and carries the call out all the same.

#include "core/key_storage.h"

#include <atomic>
#include <cstdint>

namespace Storage {

class KeyStorageSelfCheck final : public IKeyStorage {
 public:
  KeyStorageSelfCheck() : _storage(KeyStorage::Create()) {}
  static std::shared_ptr<KeyStorageSelfCheck> Create() { return std::make_shared<KeyStorageSelfCheck>(); }

  // 0 switches the check off (thread not known yet).
  void SetStorageQueueThreadId(uint32_t threadId) { _storageQueueThreadId = threadId; }
  uint32_t GetStorageQueueThreadId() const { return _storageQueueThreadId.load(); }

  OperationScope ScopedOperation(OperationInfoPtr info) override;
  OperationInfoPtr GetCurrentOperation() override;
  bool SetCurrentOperation(OperationInfoPtr info) override;
  void ResetCurrentOperation() override;
  using IKeyStorage::GetValue;
  ValuePtr GetValue(const std::wstring& key) override;
  bool GetValuesOfType(std::vector<ValuePtr>& out, const std::wstring& typeId) override;
  bool SetValue(const std::wstring& key, ValuePtr value, OperationInfoPtr info) override;
  bool SetValues(std::vector<KeyValuePair> values, OperationInfoPtr info) override;
  void LoadValue(const std::wstring& key, ValuePtr value) override;
  void LogUnfitLoadedItems();  // as KeyStorage's
  uint64_t AddKeyChangeListener(const std::wstring& key, ChangeListener listener) override;
  uint64_t AddTypeChangeListener(const std::wstring& typeId, ChangeListener listener) override;
  uint64_t AddChangeListener(ChangeListener listener) override;
  bool RemoveChangeListener(uint64_t handle) override;
  void SetKeyWriteCheck(const std::wstring& key, WriteCheck check) override;
  size_t GetCount() override;
  bool IsEmpty() override;
  void Reset() override;
  void DeleteAllValues() override;
  void ForEachValue(ValueVisitor visitor) override;
  void ForEachValueOfType(const std::wstring& typeId, ValueVisitor visitor) override;

 private:
  void SelfCheck() const;

  std::shared_ptr<KeyStorage> _storage;
  std::atomic<uint32_t> _storageQueueThreadId{0};
};

}  // namespace Storage
