/*
 * Keeps stored values in a flat vector of slots, with one index from key to slot position and one
 * from type id to a set of positions, and tells listeners of changes. A write passes the key's
 * check, then the size bound, then enters the slots through StoreKey; only after that are
 * listeners called with the old and new value. Lookups go by position, so both indexes have to
 * match the slot vector after every change. The storage takes no lock of its own, so its users
 * have to keep concurrent calls apart.
 */
#include "core/key_storage.h"

#include "core_log.h"

#include <algorithm>
#include <utility>

namespace Storage {

namespace {

// A record the loader would refuse, or one no file can hold, is never stored: the previous value
// stays in memory and on disk, so that a later write of the record is not lost with it.
bool WithinRecordBound(const std::wstring& key, const ValuePtr& value) {
  // A null value is a deletion, which has no record to measure.
  if (!value) return true;
  // The whole record is serialised just to learn its size, key and type included. An empty text
  // means a member was left undefined, hence the separate refusal for 0 bytes.
  const size_t bytes = value->ToRecordText(&key).size();
  if (bytes == 0) {
    Core::detail::LogWrite(0, L"Storage item cannot be written, refused (the previous value is kept): type:" +
                                  value->TypeId() + L" key:" + key);
    return false;
  }
  // The bound is inclusive: 16u << 20 is 16777216 bytes, which still passes; one byte more is
  // refused.
  if (bytes <= kMaxRecordBytes) return true;
  Core::detail::LogWrite(0, L"Storage item too large, refused (the previous value is kept): type:" +
                                value->TypeId() + L" key:" + key + L" bytes:" + std::to_wstring(bytes) +
                                L" most:" + std::to_wstring(kMaxRecordBytes));
  return false;
}

// One line per item, worded alike on every route.
void LogUnfitItems(const ValueBase& value, const std::wstring& origin) {
  for (const JSON::UnfitItem& item : value.UnfitItems())
    Core::detail::LogWrite(0, value.TypeId() + L": " + item.Name() + L" " + item.text + L" from " + origin +
                                  L" refused (not " + item.expected + L"); its reader's value stands");
}

}  // namespace

OperationScope& OperationScope::operator=(OperationScope&& other) noexcept {
  if (this != &other) {
    // An operation this scope still holds has to end before the other scope's state replaces it,
    // or nothing would reset it.
    if (_active && _storage) _storage->ResetCurrentOperation();
    _storage = other._storage;
    _active = other._active;
    // Exactly one scope may reset the operation, so the source gives up that duty.
    other._active = false;
  }
  return *this;
}

OperationScope::~OperationScope() {
  // An inactive scope is one whose operation was refused because an outer one was current; it must
  // leave that outer operation in place.
  if (_active && _storage) _storage->ResetCurrentOperation();
}

bool IKeyStorage::GetKeyValuesOfType(std::vector<KeyValuePair>& out, const std::wstring& typeId) {
  ForEachValueOfType(typeId, [&out](const std::wstring& key, ValuePtr value) {
    out.emplace_back(key, std::move(value));
    return true;
  });
  // Values are appended, so entries already in the vector before the call also make this true.
  return !out.empty();
}

OperationScope KeyStorage::ScopedOperation(OperationInfoPtr info) {
  bool active = SetCurrentOperation(std::move(info));
  return OperationScope(this, active);
}

bool KeyStorage::SetCurrentOperation(OperationInfoPtr info) {
  // The first operation wins: while one is current another is refused, so nested writes are
  // reported under the outer operation.
  if (_currentOperation || !info) return false;
  _currentOperation = std::move(info);
  return true;
}

ValuePtr KeyStorage::GetValue(const std::wstring& key) {
  auto it = _keyIndex.find(key);
  if (it == _keyIndex.end() || it->second >= _slots.size()) return {};
  return _slots[it->second].second;
}

bool KeyStorage::GetValuesOfType(std::vector<ValuePtr>& out, const std::wstring& typeId) {
  auto it = _typeIndex.find(typeId);
  if (it != _typeIndex.end()) {
    for (size_t pos : it->second)
      if (pos < _slots.size()) out.push_back(_slots[pos].second);
  }
  return !out.empty();
}

// Derives both indexes from the slots alone. Should a key occupy two slots, the later one wins in
// the key index.
void KeyStorage::RebuildIndexes() {
  _keyIndex.clear();
  _typeIndex.clear();
  for (size_t i = 0; i < _slots.size(); ++i) {
    _keyIndex[_slots[i].first] = i;
    _typeIndex[_slots[i].second->TypeId()].insert(i);
  }
}

// Needs a valid position. With slots A, B, C, D, removing position 1 puts D there: D's key now
// maps to 1, its type set swaps 3 for 1, and the vector shrinks to A, D, C. Removal therefore
// changes the order in which values are visited.
void KeyStorage::RemoveSlot(size_t pos) {
  const size_t last = _slots.size() - 1;
  _keyIndex.erase(_slots[pos].first);
  auto removeFromType = [this](const std::wstring& typeId, size_t p) {
    auto t = _typeIndex.find(typeId);
    if (t == _typeIndex.end()) return;
    t->second.erase(p);
    if (t->second.empty()) _typeIndex.erase(t);
  };
  removeFromType(_slots[pos].second->TypeId(), pos);
  if (pos != last) {
    // The last slot moves into the hole instead of shifting the vector.
    _slots[pos] = std::move(_slots[last]);
    _keyIndex[_slots[pos].first] = pos;
    auto& set = _typeIndex[_slots[pos].second->TypeId()];
    set.erase(last);
    set.insert(pos);
  }
  _slots.pop_back();
}

// Stores, replaces or, for a null value, removes, and returns the previous value. An empty result
// means the key held nothing before.
ValuePtr KeyStorage::StoreKey(const std::wstring& key, ValuePtr value) {
  auto it = _keyIndex.find(key);
  // An index entry that points past the slots or at another key is stale; the indexes are rebuilt
  // and the key is looked up again before anything is written.
  if (it != _keyIndex.end() && (it->second >= _slots.size() || _slots[it->second].first != key)) {
    RebuildIndexes();
    it = _keyIndex.find(key);
  }
  if (it == _keyIndex.end()) {
    if (value) {
      const size_t pos = _slots.size();
      // The type id has to be read before the value is moved into its slot below.
      _typeIndex[value->TypeId()].insert(pos);
      _keyIndex.emplace(key, pos);
      _slots.emplace_back(key, std::move(value));
    }
    return {};
  }
  const size_t pos = it->second;
  // This copy keeps the old value alive after its slot is overwritten, because the change notice
  // carries it.
  ValuePtr old = _slots[pos].second;
  if (!value) {
    RemoveSlot(pos);
    return old;
  }
  // A key may change its type; its position then moves from the old type's set to the new one's.
  if (old->TypeId() != value->TypeId()) {
    auto t = _typeIndex.find(old->TypeId());
    if (t != _typeIndex.end()) {
      t->second.erase(pos);
      if (t->second.empty()) _typeIndex.erase(t);
    }
    _typeIndex[value->TypeId()].insert(pos);
  }
  _slots[pos].second = std::move(value);
  return old;
}

ValuePtr KeyStorage::Checked(const std::wstring& key, ValuePtr value, const OperationInfoPtr& info) {
  if (!value) return value;
  const auto it = _writeChecks.find(key);
  if (it == _writeChecks.end()) {
    // A key without a check of its own keeps what its reader put in place of a value it could not
    // take, and says so: the value is not lost without a word.
    LogUnfitItems(*value, WriteOrigin(info ? info : _currentOperation));
    return value;
  }
  // Holding the check by shared pointer keeps it alive while it runs, even if it replaces or
  // removes itself through SetKeyWriteCheck.
  const std::shared_ptr<const WriteCheck> check = it->second;
  // What the check returns is stored in place of the value offered; an empty result refuses the
  // write.
  return (*check)(value, GetValue(key), info ? info : _currentOperation);
}

void KeyStorage::SetKeyWriteCheck(const std::wstring& key, WriteCheck check) {
  if (check)
    _writeChecks[key] = std::make_shared<const WriteCheck>(std::move(check));
  else
    _writeChecks.erase(key);
}

bool KeyStorage::SetValue(const std::wstring& key, ValuePtr value, OperationInfoPtr info) {
  // Deletions skip the check.
  if (value && !(value = Checked(key, std::move(value), info))) return false;
  if (!WithinRecordBound(key, value)) return false;
  ValuePtr old = StoreKey(key, value);
  // Deleting a key that holds nothing succeeds without telling any listener.
  if (!value && !old) return true;
  NotifyBatch batch(1);
  NotifyStruct& entry = batch[0];
  entry.TypeId = value ? value->TypeId() : old->TypeId();
  entry.Key = key;
  entry.OldValue = std::move(old);
  entry.NewValue = std::move(value);
  // The scope lasts until the return, so writes made by listeners join this operation. If an outer
  // operation is already current, the entry carries that one and not the info passed in.
  OperationScope scope = ScopedOperation(std::move(info));
  entry.Info = _currentOperation;
  Notify(batch, std::set<std::wstring>{entry.TypeId});
  return true;
}

// A refused value is skipped and the others are still stored, so false means at least one was
// refused. Listeners are called once, after the last value is in, and see the final state. A key
// given twice yields two entries, the second with the first's value as its old one.
bool KeyStorage::SetValues(std::vector<KeyValuePair> values, OperationInfoPtr info) {
  OperationScope scope = ScopedOperation(std::move(info));
  NotifyBatch batch;
  std::set<std::wstring> typeIds;
  bool all = true;
  for (auto& [key, value] : values) {
    if (value && !(value = Checked(key, std::move(value), _currentOperation))) {
      all = false;
      continue;
    }
    if (!WithinRecordBound(key, value)) {
      all = false;
      continue;
    }
    ValuePtr old = StoreKey(key, value);
    if (!value && !old) continue;
    NotifyStruct entry;
    entry.TypeId = value ? value->TypeId() : old->TypeId();
    entry.Key = key;
    entry.OldValue = std::move(old);
    entry.NewValue = std::move(value);
    entry.Info = _currentOperation;
    if (!entry.TypeId.empty()) typeIds.insert(entry.TypeId);
    batch.push_back(std::move(entry));
  }
  if (!batch.empty()) Notify(batch, typeIds);
  return all;
}

// Loading bypasses the write check, the size bound and the listeners.
void KeyStorage::LoadValue(const std::wstring& key, ValuePtr value) {
  if (!value) return;
  if (!value->UnfitItems().empty()) _loadedUnfit.emplace_back(key, value);
  StoreKey(key, std::move(value));
}

void KeyStorage::LogUnfitLoadedItems() {
  // The exchange empties the list, so a loaded value is reported at most once. Comparing pointers
  // skips values replaced or deleted since loading.
  for (const auto& [key, loaded] : std::exchange(_loadedUnfit, {}))
    if (!_writeChecks.contains(key) && GetValue(key) == loaded) LogUnfitItems(*loaded, L"the stored record");
}

void KeyStorage::CallNamed(const std::vector<NamedListener>& listeners, const std::vector<size_t>& positions,
                           const NotifyBatch& batch) {
  for (size_t pos : positions) {
    if (pos >= listeners.size()) continue;
    // The copied pointer keeps the function alive if the listener removes itself or registers
    // others, which may reallocate the vector.
    ListenerPtr listener = listeners[pos].listener;
    if (listener && *listener) (*listener)(batch);
  }
}

// Key listeners come first and get one entry per call, then type listeners with the entries of
// their type, then general listeners with everything. For two entries of type A and one of type B,
// these batches hold 1, then 2 or 1, then 3 entries.
void KeyStorage::Notify(const NotifyBatch& batch, const std::set<std::wstring>& typeIds) {
  // Position vectors are copied: a listener may register or remove listeners while it runs.
  if (!_keyListenerIndex.empty()) {
    for (const NotifyStruct& entry : batch) {
      auto it = _keyListenerIndex.find(entry.Key);
      if (it == _keyListenerIndex.end()) continue;
      std::vector<size_t> positions = it->second;
      CallNamed(_keyListeners, positions, NotifyBatch{entry});
    }
  }
  if (!_typeListenerIndex.empty()) {
    for (const std::wstring& typeId : typeIds) {
      auto it = _typeListenerIndex.find(typeId);
      if (it == _typeListenerIndex.end()) continue;
      std::vector<size_t> positions = it->second;
      if (typeIds.size() == 1) {
        CallNamed(_typeListeners, positions, batch);
      } else {
        NotifyBatch own;
        for (const NotifyStruct& entry : batch)
          if (entry.TypeId == typeId) own.push_back(entry);
        CallNamed(_typeListeners, positions, own);
      }
    }
  }
  // The size is read again on each pass, so a listener appended by another one is still called for
  // this batch.
  for (size_t i = 0; i < _changeListeners.size(); ++i) {
    ListenerPtr listener = _changeListeners[i];
    if (listener && *listener) (*listener)(batch);
  }
}

// The first freed position is reused, and the others never move, because handles are built from
// positions.
uint64_t KeyStorage::AddNamed(std::vector<NamedListener>& listeners,
                              std::map<std::wstring, std::vector<size_t>>& index, const std::wstring& name,
                              ChangeListener listener) {
  auto it =
      std::find_if(listeners.begin(), listeners.end(), [](const NamedListener& l) { return !l.listener; });
  size_t pos = size_t(it - listeners.begin());
  NamedListener record{std::make_shared<const ChangeListener>(std::move(listener)), name};
  if (it == listeners.end())
    listeners.push_back(std::move(record));
  else
    *it = std::move(record);
  index[name].push_back(pos);
  return uint64_t(pos);
}

uint64_t KeyStorage::AddKeyChangeListener(const std::wstring& key, ChangeListener listener) {
  // The handle holds the position above two kind bits: position 5 gives 20 plus the kind.
  return AddNamed(_keyListeners, _keyListenerIndex, key, std::move(listener)) << 2 | ListenerKindKey;
}

uint64_t KeyStorage::AddTypeChangeListener(const std::wstring& typeId, ChangeListener listener) {
  return AddNamed(_typeListeners, _typeListenerIndex, typeId, std::move(listener)) << 2 | ListenerKindType;
}

uint64_t KeyStorage::AddChangeListener(ChangeListener listener) {
  auto it = std::find(_changeListeners.begin(), _changeListeners.end(), nullptr);
  size_t pos = size_t(it - _changeListeners.begin());
  auto ptr = std::make_shared<const ChangeListener>(std::move(listener));
  if (it == _changeListeners.end())
    _changeListeners.push_back(std::move(ptr));
  else
    *it = std::move(ptr);
  return uint64_t(pos) << 2 | ListenerKindChange;
}

bool KeyStorage::RemoveNamed(std::vector<NamedListener>& listeners,
                             std::map<std::wstring, std::vector<size_t>>& index, size_t pos) {
  if (pos >= listeners.size()) return false;
  // The name leads back to the index entry. A place already freed is no longer listed there, so a
  // second removal returns false.
  std::wstring name = std::move(listeners[pos].name);
  listeners[pos].listener.reset();
  listeners[pos].name.clear();
  auto it = index.find(name);
  if (it == index.end()) return false;
  auto& positions = it->second;
  auto p = std::find(positions.begin(), positions.end(), pos);
  if (p == positions.end()) return false;
  *p = positions.back();
  // The last position has filled the gap, so listeners of one name may be called in a different
  // order after a removal.
  positions.pop_back();
  if (positions.empty()) index.erase(it);
  return true;
}

// A handle is spent once its listener is removed: the position may be given to a later listener of
// the same kind, which would get the same handle.
bool KeyStorage::RemoveChangeListener(uint64_t handle) {
  const size_t pos = size_t(handle >> 2);
  switch (handle & 3) {
    case ListenerKindChange:
      if (pos >= _changeListeners.size() || !_changeListeners[pos]) return false;
      // Only empty places at the end are dropped, which leaves the positions in other handles
      // valid.
      _changeListeners[pos].reset();
      while (!_changeListeners.empty() && !_changeListeners.back()) _changeListeners.pop_back();
      return true;
    case ListenerKindType:
      return RemoveNamed(_typeListeners, _typeListenerIndex, pos);
    default:
      return RemoveNamed(_keyListeners, _keyListenerIndex, pos);
  }
}

// Forgets listeners and write checks along with the values, and tells nobody; DeleteAllValues is
// the variant that notifies and keeps both.
void KeyStorage::Reset() {
  _slots.clear();
  _loadedUnfit.clear();
  _keyIndex.clear();
  _typeIndex.clear();
  _keyListeners.clear();
  _keyListenerIndex.clear();
  _typeListeners.clear();
  _typeListenerIndex.clear();
  _changeListeners.clear();
  _writeChecks.clear();
}

void KeyStorage::DeleteAllValues() {
  if (_slots.empty()) return;
  OperationInfoPtr info = MakeOperationInfo(L"KeyStorage::DeleteAllValues");
  NotifyBatch batch;
  batch.reserve(_slots.size());
  std::set<std::wstring> typeIds;
  for (const auto& [key, value] : _slots) {
    NotifyStruct entry;
    entry.TypeId = value->TypeId();
    entry.Key = key;
    entry.OldValue = value;
    entry.Info = info;
    typeIds.insert(entry.TypeId);
    batch.push_back(std::move(entry));
  }
  // Listeners still see every value while they are told of its deletion.
  Notify(batch, typeIds);
  // Values that a listener stored during the calls above are cleared as well.
  _slots.clear();
  _keyIndex.clear();
  _typeIndex.clear();
}

void KeyStorage::ForEachValue(ValueVisitor visitor) {
  for (size_t i = 0; i < _slots.size(); ++i) {
    // The visitor gets a copy of the slot, so it may write to the storage without losing its
    // arguments. Returning false ends the walk.
    KeyValuePair slot = _slots[i];
    if (!visitor(slot.first, std::move(slot.second))) break;
  }
}

void KeyStorage::ForEachValueOfType(const std::wstring& typeId, ValueVisitor visitor) {
  auto it = _typeIndex.find(typeId);
  if (it == _typeIndex.end()) return;
  // Positions are copied because a visitor's write may change or erase the set being walked.
  std::vector<size_t> positions(it->second.begin(), it->second.end());
  for (size_t pos : positions) {
    if (pos >= _slots.size()) continue;
    KeyValuePair slot = _slots[pos];
    if (!visitor(slot.first, std::move(slot.second))) break;
  }
}

}  // namespace Storage
