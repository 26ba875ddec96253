#pragma once
// Forwards every storage call to the brain thread through the brain's synchronous call, so any
// thread may use the brain's storage. Listeners and visitors given here run on the brain thread.

#include "core/key_storage.h"

namespace Core {
class BaseBrain;
}

namespace Storage {

class KeyStorageProxy final : public IKeyStorage {
 public:
  KeyStorageProxy(std::shared_ptr<IKeyStorage> target, Core::BaseBrain& brain)
      : _brain(brain), _target(std::move(target)) {}

  // The proxy takes no part in the current operation: writes carry their own descriptor.
  OperationScope ScopedOperation(OperationInfoPtr) override { return {}; }
  OperationInfoPtr GetCurrentOperation() override { return {}; }
  bool SetCurrentOperation(OperationInfoPtr) override { return false; }
  void ResetCurrentOperation() override {}

  using IKeyStorage::GetValue;
  ValuePtr GetValue(const std::wstring& key) override;
  bool GetValuesOfType(std::vector<ValuePtr>& out, const std::wstring& typeId) override;
  bool GetKeyValuesOfType(std::vector<KeyValuePair>& out, const std::wstring& typeId) override;
  bool SetValue(const std::wstring& key, ValuePtr value, OperationInfoPtr info) override;
  bool SetValues(std::vector<KeyValuePair> values, OperationInfoPtr info) override;
  void LoadValue(const std::wstring& key, ValuePtr value) override;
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
  // Runs body(target) on the brain thread. Arguments and the result live in state shared with
  // the queued call, so a call the brain gave up waiting for never touches the caller's stack;
  // its late result is dropped and the default returned.
  template <typename R, typename Body>
  R Call(R defaultResult, Body body);

  Core::BaseBrain& _brain;
  std::shared_ptr<IKeyStorage> _target;
};

}  // namespace Storage
