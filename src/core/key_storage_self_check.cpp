/*
 * Wraps a storage and, before forwarding each call, compares the calling thread with the id in
 * _storageQueueThreadId. A mismatch is only logged: the call still goes ahead and its result is
 * returned unchanged, so this reports calls from other threads but doesn't stop or serialize them.
 * No method tests _storage for null, so it must be set before use.
 */
#include "core/key_storage_self_check.h"

#include "base/thread.h"
#include "base/string_utils.h"
#include "core_log.h"

namespace Storage {

// An owner of 0 turns the check off. With an owner of 7, a call on thread 7 passes silently and
// one on thread 9 writes the line.
void KeyStorageSelfCheck::SelfCheck() const {
  // Loaded once, so both comparisons below see the same value even if it changes meanwhile.
  const uint32_t owner = _storageQueueThreadId.load();
  if (owner == 0 || owner == os::GetThreadId()) return;
  // Built on the first mismatch and reused for later ones, so matching calls never pay for the
  // text.
  static const std::wstring text =
      L"ASSERT(_storageQueueThreadId == cur_thread_id) Method="
      L"Storage::KeyStorageSelfCheck::SelfCheck File='" +
      cmn::Utf8ToWide(__FILE__) + L"' Line=124";
  Core::detail::LogWrite(0, text);
}

OperationScope KeyStorageSelfCheck::ScopedOperation(OperationInfoPtr info) {
  SelfCheck();
  return _storage->ScopedOperation(std::move(info));
}

OperationInfoPtr KeyStorageSelfCheck::GetCurrentOperation() {
  SelfCheck();
  return _storage->GetCurrentOperation();
}

bool KeyStorageSelfCheck::SetCurrentOperation(OperationInfoPtr info) {
  SelfCheck();
  return _storage->SetCurrentOperation(std::move(info));
}

void KeyStorageSelfCheck::ResetCurrentOperation() {
  SelfCheck();
  _storage->ResetCurrentOperation();
}

ValuePtr KeyStorageSelfCheck::GetValue(const std::wstring& key) {
  SelfCheck();
  return _storage->GetValue(key);
}

bool KeyStorageSelfCheck::GetValuesOfType(std::vector<ValuePtr>& out, const std::wstring& typeId) {
  SelfCheck();
  return _storage->GetValuesOfType(out, typeId);
}

bool KeyStorageSelfCheck::SetValue(const std::wstring& key, ValuePtr value, OperationInfoPtr info) {
  SelfCheck();
  return _storage->SetValue(key, std::move(value), std::move(info));
}

// One check covers the whole batch, so a mismatch gives one line however many values it holds.
bool KeyStorageSelfCheck::SetValues(std::vector<KeyValuePair> values, OperationInfoPtr info) {
  SelfCheck();
  return _storage->SetValues(std::move(values), std::move(info));
}

void KeyStorageSelfCheck::LoadValue(const std::wstring& key, ValuePtr value) {
  SelfCheck();
  _storage->LoadValue(key, std::move(value));
}

void KeyStorageSelfCheck::LogUnfitLoadedItems() {
  SelfCheck();
  _storage->LogUnfitLoadedItems();
}

uint64_t KeyStorageSelfCheck::AddKeyChangeListener(const std::wstring& key, ChangeListener listener) {
  SelfCheck();
  return _storage->AddKeyChangeListener(key, std::move(listener));
}

uint64_t KeyStorageSelfCheck::AddTypeChangeListener(const std::wstring& typeId, ChangeListener listener) {
  SelfCheck();
  return _storage->AddTypeChangeListener(typeId, std::move(listener));
}

// The thread checked is the one that registers, not the one on which the listener later runs. The
// handle is the wrapped storage's own, so RemoveChangeListener passes it back as it is.
uint64_t KeyStorageSelfCheck::AddChangeListener(ChangeListener listener) {
  SelfCheck();
  return _storage->AddChangeListener(std::move(listener));
}

bool KeyStorageSelfCheck::RemoveChangeListener(uint64_t handle) {
  SelfCheck();
  return _storage->RemoveChangeListener(handle);
}

void KeyStorageSelfCheck::SetKeyWriteCheck(const std::wstring& key, WriteCheck check) {
  SelfCheck();
  _storage->SetKeyWriteCheck(key, std::move(check));
}

size_t KeyStorageSelfCheck::GetCount() {
  SelfCheck();
  return _storage->GetCount();
}

bool KeyStorageSelfCheck::IsEmpty() {
  SelfCheck();
  return _storage->IsEmpty();
}

void KeyStorageSelfCheck::Reset() {
  SelfCheck();
  _storage->Reset();
}

void KeyStorageSelfCheck::DeleteAllValues() {
  SelfCheck();
  _storage->DeleteAllValues();
}

// Checked once before the walk, not for each visited value.
void KeyStorageSelfCheck::ForEachValue(ValueVisitor visitor) {
  SelfCheck();
  _storage->ForEachValue(std::move(visitor));
}

void KeyStorageSelfCheck::ForEachValueOfType(const std::wstring& typeId, ValueVisitor visitor) {
  SelfCheck();
  _storage->ForEachValueOfType(typeId, std::move(visitor));
}

}  // namespace Storage
