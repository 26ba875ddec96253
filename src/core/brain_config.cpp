/*
 * Turns the brain's settings and its table of network interfaces into JSON and back. Settings go
 * through one static field table that serves both directions and pairs an optional stored value
 * with a program default. Interfaces are kept as whole JSON objects, written as an array and keyed
 * by name again on reading.
 */
#include "core/brain_config.h"

#include <type_traits>

#include "core/record_fields.h"
#include "json/value.h"

namespace Core {

namespace {

using Storage::Member;

// Written as its effective value: the stored one, else the program default.
template <class T>
auto Effective(T BaseBrainConfigDefaults::*fallback) {
  // With nothing stored and a default of 365, this writes 365. Read back, that 365 counts as
  // stored, so a later change of the default no longer reaches the record.
  return [fallback](const std::optional<T>& stored, const BaseBrainConfig& c, JSON::Value& object,
                    const std::wstring& key) { object[key] = stored.value_or(c.Defaults.*fallback); };
}

// Set only by an item of its type; anything else keeps the value held.
template <class T>
void ReadStored(const JSON::Value& source, const std::wstring& key, std::optional<T>& stored,
                const BaseBrainConfig&) {
  // Types other than bool and uint32_t are read as 64-bit integers; a setting of another kind
  // needs its own branch.
  std::optional<T> read;
  if constexpr (std::is_same_v<T, bool>)
    read = source.TryGetBool(key);
  else if constexpr (std::is_same_v<T, uint32_t>)
    read = source.TryGetInt(key);
  else
    read = source.TryGetInt64(key);
  if (read) stored = read;
}

template <class T>
Member<BaseBrainConfig, std::optional<T>> Setting(const wchar_t* key,
                                                  std::optional<T> BaseBrainConfig::*stored,
                                                  T BaseBrainConfigDefaults::*fallback) {
  // T is deduced from both member pointers, so a setting and its default must have the same type.
  return Member(key, stored).Writes(Effective(fallback)).Reads(ReadStored<T>);
}

const Storage::RecordFields<BaseBrainConfig>& ConfigFields() {
  using C = BaseBrainConfig;
  using D = BaseBrainConfigDefaults;
  static const Storage::RecordFields<C> fields{
      Setting(L"OperationLogEnabled", &C::OperationLogEnabled, &D::OperationLogEnabled),
      Setting(L"OperationLogRetentionDays", &C::OperationLogRetentionDays, &D::OperationLogRetentionDays),
      Setting(L"OperationLogTotalBytesLimit", &C::OperationLogTotalBytesLimit,
              &D::OperationLogTotalBytesLimit),
      Setting(L"RedundancyOperationLogEnabled", &C::RedundancyOperationLogEnabled,
              &D::RedundancyOperationLogEnabled),
      Setting(L"WatchDogTimeoutSec", &C::WatchDogTimeoutSec, &D::WatchDogTimeoutSec),
      Setting(L"IgnoreStorageReadFailure", &C::IgnoreStorageReadFailure, &D::IgnoreStorageReadFailure),
      // Read and kept, but always written off.
      Member(L"NetworkMonitorEnabled", &C::NetworkMonitorEnabled)
          .Writes([](const std::optional<bool>&, JSON::Value& object, const std::wstring& key) {
            object[key] = false;
          })
          .Reads(ReadStored<bool>),
  };
  return fields;
}

}  // namespace

void BaseBrainConfig::ToJson(JSON::Value& target) const {
  // Drops earlier content, so no stale keys survive.
  target.Clear();
  ConfigFields().Write(*this, target);
}

bool BaseBrainConfig::FromJson(const JSON::Value& source) { return ConfigFields().Read(source, *this); }

void NetworkState::ToJson(JSON::Value& target) const {
  target.Clear();
  // An empty map must still become an array, because FromJson throws on anything else.
  target.MakeArray();
  int64_t i = 0;
  for (const auto& [name, info] : Interfaces) {
    // The index moves only for a written entry, so a null one leaves no gap.
    if (info) target[i++] = *info;
  }
}

bool NetworkState::FromJson(const JSON::Value& source) {
  const size_t n = source.ArraySize();  // throws for a value that is not an array
  for (size_t i = 0; i < n; ++i) {
    const JSON::Value& element = source[i];
    if (element.GetType() != JSON::ValueType::Object) continue;
    const JSON::Value* name = element.FindItem(L"Name");
    if (!name || name->GetType() != JSON::ValueType::String) continue;
    // Entries already held stay, and a repeated name replaces the earlier one.
    Interfaces[name->GetWString()] = std::make_shared<JSON::Value>(element);
  }
  return true;
}

}  // namespace Core
