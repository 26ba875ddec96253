#pragma once
// The change test of the GUI's storage listeners.
#include <memory>

#include "core/key_storage.h"
#include "core/stored_value.h"

namespace CrvDesktop {

// The first change of a batch as T's record: the new value, or null when nothing is to be done (the
// key was deleted, or the record was rewritten unchanged).
template <typename T>
std::shared_ptr<const Storage::Value<T>> ChangedRecord(const Storage::NotifyBatch& batch) {
  if (batch.empty()) return {};
  auto next = Storage::ValueCast<T>(batch.front().NewValue);
  if (!next) return {};
  auto previous = Storage::ValueCast<T>(batch.front().OldValue);
  if (previous && previous->Record() == next->Record()) return {};
  return next;
}

}  // namespace CrvDesktop
