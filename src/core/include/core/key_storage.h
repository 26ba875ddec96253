#pragma once
// The typed key storage: values under keys, indexed by key and by type id, with key, type and
// all-change listeners called synchronously inside every write. No lock: one thread at a time.

#include "core/stored_value.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Storage {

// One change of one key.
struct NotifyStruct {
  std::wstring TypeId;  // of the new value, or of the old one when the change deletes
  std::wstring Key;
  ValuePtr OldValue;
  ValuePtr NewValue;
  OperationInfoPtr Info;
};

using NotifyBatch = std::vector<NotifyStruct>;
using ChangeListener = std::function<void(const NotifyBatch&)>;
// Returns false to stop the walk.
using ValueVisitor = std::function<bool(const std::wstring&, ValuePtr)>;
using KeyValuePair = std::pair<std::wstring, ValuePtr>;
// Given a value written under a key and the value it replaces (empty when none), gives the value to
// store: the written one, a corrected copy, or empty to refuse the write.
using WriteCheck =
    std::function<ValuePtr(const ValuePtr& written, const ValuePtr& current, const OperationInfoPtr& info)>;

// Handles: listener position << 2 with the kind in the low bits.
enum ListenerKind : uint64_t { ListenerKindChange = 0, ListenerKindType = 1, ListenerKindKey = 3 };

class IKeyStorageContext;

// Clears the current operation of its storage when destroyed while active.
class OperationScope {
 public:
  OperationScope() = default;
  OperationScope(IKeyStorageContext* storage, bool active) : _storage(storage), _active(active) {}
  OperationScope(OperationScope&& other) noexcept : _storage(other._storage), _active(other._active) {
    other._active = false;
  }
  OperationScope& operator=(OperationScope&& other) noexcept;
  OperationScope(const OperationScope&) = delete;
  OperationScope& operator=(const OperationScope&) = delete;
  ~OperationScope();

  bool IsActive() const { return _active; }

 private:
  IKeyStorageContext* _storage = nullptr;
  bool _active = false;
};

// The current-operation slots: a write made while a scope is open carries the scope's descriptor.
class IKeyStorageContext {
 public:
  virtual ~IKeyStorageContext() = default;
  virtual OperationScope ScopedOperation(OperationInfoPtr info) = 0;
  virtual OperationInfoPtr GetCurrentOperation() = 0;
  virtual bool SetCurrentOperation(OperationInfoPtr info) = 0;
  virtual void ResetCurrentOperation() = 0;
};

class IKeyStorage : public IKeyStorageContext {
 public:
  virtual ValuePtr GetValue(const std::wstring& key) = 0;
  virtual bool GetValuesOfType(std::vector<ValuePtr>& out, const std::wstring& typeId) = 0;
  virtual bool GetKeyValuesOfType(std::vector<KeyValuePair>& out, const std::wstring& typeId);
  // An empty value deletes the key. False when a record was refused (above kMaxRecordBytes as
  // record text; the key keeps its previous value, the other pairs of SetValues are applied).
  virtual bool SetValue(const std::wstring& key, ValuePtr value, OperationInfoPtr info) = 0;
  virtual bool SetValues(std::vector<KeyValuePair> values, OperationInfoPtr info) = 0;
  // Stores without notifying; an empty value is ignored.
  virtual void LoadValue(const std::wstring& key, ValuePtr value) = 0;
  virtual uint64_t AddKeyChangeListener(const std::wstring& key, ChangeListener listener) = 0;
  virtual uint64_t AddTypeChangeListener(const std::wstring& typeId, ChangeListener listener) = 0;
  virtual uint64_t AddChangeListener(ChangeListener listener) = 0;
  virtual bool RemoveChangeListener(uint64_t handle) = 0;
  // The check every write of the key passes, whoever writes, before its size bound and its
  // listeners; a deletion passes unchecked. One per key; an empty check removes it.
  virtual void SetKeyWriteCheck(const std::wstring& key, WriteCheck check) = 0;
  virtual size_t GetCount() = 0;
  virtual bool IsEmpty() = 0;
  // Drops values, listeners and write checks without notifying; the current operation stays.
  virtual void Reset() = 0;
  virtual void DeleteAllValues() = 0;
  virtual void ForEachValue(ValueVisitor visitor) = 0;
  virtual void ForEachValueOfType(const std::wstring& typeId, ValueVisitor visitor) = 0;

  // Empty unless the value under the key has T's type id.
  template <typename T>
  std::shared_ptr<const Value<T>> GetValue(const std::wstring& key) {
    return ValueCast<T>(GetValue(key));
  }

  template <typename T>
  bool SetTypedValue(const std::wstring& key, std::shared_ptr<Value<T>> value, OperationInfoPtr info) {
    return SetValue(key, ValuePtr(std::move(value)), std::move(info));
  }
};

using KeyStoragePtr = std::shared_ptr<IKeyStorage>;

class KeyStorage final : public IKeyStorage {
 public:
  KeyStorage() = default;
  static std::shared_ptr<KeyStorage> Create() { return std::make_shared<KeyStorage>(); }

  OperationScope ScopedOperation(OperationInfoPtr info) override;
  OperationInfoPtr GetCurrentOperation() override { return _currentOperation; }
  bool SetCurrentOperation(OperationInfoPtr info) override;
  void ResetCurrentOperation() override { _currentOperation.reset(); }

  using IKeyStorage::GetValue;
  ValuePtr GetValue(const std::wstring& key) override;
  bool GetValuesOfType(std::vector<ValuePtr>& out, const std::wstring& typeId) override;
  bool SetValue(const std::wstring& key, ValuePtr value, OperationInfoPtr info) override;
  bool SetValues(std::vector<KeyValuePair> values, OperationInfoPtr info) override;
  void LoadValue(const std::wstring& key, ValuePtr value) override;
  // Names, once, each item that the readers of the loaded values (LoadValue) could not take, as a
  // write under a key without a check names it, from "the stored record". Only for keys still
  // without a check (an owner that sets one checks its stored record itself) and values still in
  // place (a write in between named what it carried); for when the owners have set their checks.
  void LogUnfitLoadedItems();
  uint64_t AddKeyChangeListener(const std::wstring& key, ChangeListener listener) override;
  uint64_t AddTypeChangeListener(const std::wstring& typeId, ChangeListener listener) override;
  uint64_t AddChangeListener(ChangeListener listener) override;
  bool RemoveChangeListener(uint64_t handle) override;
  void SetKeyWriteCheck(const std::wstring& key, WriteCheck check) override;
  size_t GetCount() override { return _slots.size(); }
  bool IsEmpty() override { return _slots.empty(); }
  void Reset() override;
  void DeleteAllValues() override;
  void ForEachValue(ValueVisitor visitor) override;
  void ForEachValueOfType(const std::wstring& typeId, ValueVisitor visitor) override;

 private:
  // Listeners are shared so a call in progress keeps its function alive if it is removed meanwhile.
  using ListenerPtr = std::shared_ptr<const ChangeListener>;
  struct NamedListener {
    ListenerPtr listener;
    std::wstring name;  // key or type id
  };

  ValuePtr StoreKey(const std::wstring& key, ValuePtr value);
  // The value the key's write check lets through; empty when it refuses.
  ValuePtr Checked(const std::wstring& key, ValuePtr value, const OperationInfoPtr& info);
  void RemoveSlot(size_t pos);
  void RebuildIndexes();
  void Notify(const NotifyBatch& batch, const std::set<std::wstring>& typeIds);
  static uint64_t AddNamed(std::vector<NamedListener>& listeners,
                           std::map<std::wstring, std::vector<size_t>>& index, const std::wstring& name,
                           ChangeListener listener);
  static bool RemoveNamed(std::vector<NamedListener>& listeners,
                          std::map<std::wstring, std::vector<size_t>>& index, size_t pos);
  static void CallNamed(const std::vector<NamedListener>& listeners, const std::vector<size_t>& positions,
                        const NotifyBatch& batch);

  std::vector<KeyValuePair> _slots;
  std::map<std::wstring, size_t> _keyIndex;
  std::map<std::wstring, std::set<size_t>> _typeIndex;
  std::vector<NamedListener> _keyListeners;
  std::map<std::wstring, std::vector<size_t>> _keyListenerIndex;
  std::vector<NamedListener> _typeListeners;
  std::map<std::wstring, std::vector<size_t>> _typeListenerIndex;
  std::vector<ListenerPtr> _changeListeners;
  // Shared so that a check in progress stays alive if it is replaced meanwhile.
  std::map<std::wstring, std::shared_ptr<const WriteCheck>> _writeChecks;
  // Loaded values holding items their readers could not take, until LogUnfitLoadedItems.
  std::vector<KeyValuePair> _loadedUnfit;
  OperationInfoPtr _currentOperation;
};

}  // namespace Storage
