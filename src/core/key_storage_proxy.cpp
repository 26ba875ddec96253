/*
 * Runs storage calls through the brain and waits for the outcome, so callers on other threads get
 * a plain synchronous interface. Each method packs its arguments into a lambda and hands it to
 * Call, together with the value to return if DoVoidFuncSync reports failure. A caller can't tell
 * that fallback from a real result of the same value.
 */
#include "core/key_storage_proxy.h"

#include "core/base_brain.h"

namespace Storage {

// The closure owns the target pointer, the body and a share of the result holder instead of
// referring to this stack frame, so it stays valid even if it is still held after the caller has
// returned. Bodies should capture by value for the same reason. std::function needs a copyable
// closure, so a body with a move-only capture does not compile.
template <typename R, typename Body>
R KeyStorageProxy::Call(R defaultResult, Body body) {
  auto result = std::make_shared<R>(defaultResult);
  std::function<void()> call = [target = _target, result, body = std::move(body)]() mutable {
    *result = body(*target);
  };
  if (!_brain.DoVoidFuncSync(call)) return defaultResult;
  return std::move(*result);
}

namespace {
// Takes the place of void: Call assigns the body's return value to a result object, which void
// can't provide.
struct Nothing {};
}  // namespace

ValuePtr KeyStorageProxy::GetValue(const std::wstring& key) {
  return Call(ValuePtr(), [key](IKeyStorage& s) { return s.GetValue(key); });
}

// The lambda fills its own vector, and out is touched only by the caller after Call returns, so no
// reference to out crosses threads. Found items are appended; earlier entries stay.
bool KeyStorageProxy::GetValuesOfType(std::vector<ValuePtr>& out, const std::wstring& typeId) {
  auto found = Call(std::vector<ValuePtr>(), [typeId](IKeyStorage& s) {
    std::vector<ValuePtr> values;
    s.GetValuesOfType(values, typeId);
    return values;
  });
  out.insert(out.end(), found.begin(), found.end());
  return !out.empty();
}

bool KeyStorageProxy::GetKeyValuesOfType(std::vector<KeyValuePair>& out, const std::wstring& typeId) {
  auto found = Call(std::vector<KeyValuePair>(), [typeId](IKeyStorage& s) {
    std::vector<KeyValuePair> values;
    s.GetKeyValuesOfType(values, typeId);
    return values;
  });
  out.insert(out.end(), found.begin(), found.end());
  return !out.empty();
}

// False also when the brain thread did not run the call in time.
bool KeyStorageProxy::SetValue(const std::wstring& key, ValuePtr value, OperationInfoPtr info) {
  return Call(false, [key, value, info](IKeyStorage& s) { return s.SetValue(key, value, info); });
}

bool KeyStorageProxy::SetValues(std::vector<KeyValuePair> values, OperationInfoPtr info) {
  return Call(false,
              [values = std::move(values), info](IKeyStorage& s) { return s.SetValues(values, info); });
}

void KeyStorageProxy::LoadValue(const std::wstring& key, ValuePtr value) {
  Call(Nothing(), [key, value](IKeyStorage& s) {
    s.LoadValue(key, value);
    return Nothing();
  });
}

// The handle is 0 when the call did not go through.
uint64_t KeyStorageProxy::AddKeyChangeListener(const std::wstring& key, ChangeListener listener) {
  return Call(uint64_t(0), [key, listener = std::move(listener)](IKeyStorage& s) {
    return s.AddKeyChangeListener(key, listener);
  });
}

uint64_t KeyStorageProxy::AddTypeChangeListener(const std::wstring& typeId, ChangeListener listener) {
  return Call(uint64_t(0), [typeId, listener = std::move(listener)](IKeyStorage& s) {
    return s.AddTypeChangeListener(typeId, listener);
  });
}

uint64_t KeyStorageProxy::AddChangeListener(ChangeListener listener) {
  return Call(uint64_t(0),
              [listener = std::move(listener)](IKeyStorage& s) { return s.AddChangeListener(listener); });
}

bool KeyStorageProxy::RemoveChangeListener(uint64_t handle) {
  return Call(false, [handle](IKeyStorage& s) { return s.RemoveChangeListener(handle); });
}

void KeyStorageProxy::SetKeyWriteCheck(const std::wstring& key, WriteCheck check) {
  Call(Nothing(), [key, check = std::move(check)](IKeyStorage& s) {
    s.SetKeyWriteCheck(key, check);
    return Nothing();
  });
}

size_t KeyStorageProxy::GetCount() {
  return Call(size_t(0), [](IKeyStorage& s) { return s.GetCount(); });
}

// The fallback is true, which agrees with the 0 that GetCount falls back to.
bool KeyStorageProxy::IsEmpty() {
  return Call(true, [](IKeyStorage& s) { return s.IsEmpty(); });
}

void KeyStorageProxy::Reset() {
  Call(Nothing(), [](IKeyStorage& s) {
    s.Reset();
    return Nothing();
  });
}

void KeyStorageProxy::DeleteAllValues() {
  Call(Nothing(), [](IKeyStorage& s) {
    s.DeleteAllValues();
    return Nothing();
  });
}

// The visitor is handed over inside the brain's call, so what it captures must be usable from
// there.
void KeyStorageProxy::ForEachValue(ValueVisitor visitor) {
  Call(Nothing(), [visitor = std::move(visitor)](IKeyStorage& s) {
    s.ForEachValue(visitor);
    return Nothing();
  });
}

void KeyStorageProxy::ForEachValueOfType(const std::wstring& typeId, ValueVisitor visitor) {
  Call(Nothing(), [typeId, visitor = std::move(visitor)](IKeyStorage& s) {
    s.ForEachValueOfType(typeId, visitor);
    return Nothing();
  });
}

}  // namespace Storage
