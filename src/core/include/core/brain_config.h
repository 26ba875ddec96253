#pragma once
// The brain's own stored records: its settings and the machine's network-interface record.

#include "core/stored_value.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace JSON {
class Value;
}

namespace Core {

inline constexpr const wchar_t* BaseBrainConfigTypeId = L"BaseBrainConfig";
inline constexpr const wchar_t* BaseBrainConfigKey = L"BaseBrainConfig";
inline constexpr const wchar_t* NetworkStateTypeId = L"NetworkState";

// Program defaults of the brain settings.
struct BaseBrainConfigDefaults {
  bool OperationLogEnabled = false;
  uint32_t OperationLogRetentionDays = 365;
  int64_t OperationLogTotalBytesLimit = 0;
  bool RedundancyOperationLogEnabled = true;
  uint32_t WatchDogTimeoutSec = 0;
  bool IgnoreStorageReadFailure = false;
  bool NetworkMonitorEnabled = false;
};

// Each setting is its stored value when present, otherwise its default.
struct BaseBrainConfig {
  BaseBrainConfigDefaults Defaults;

  std::optional<bool> OperationLogEnabled;
  std::optional<uint32_t> OperationLogRetentionDays;
  std::optional<int64_t> OperationLogTotalBytesLimit;
  std::optional<bool> RedundancyOperationLogEnabled;
  std::optional<uint32_t> WatchDogTimeoutSec;
  std::optional<bool> IgnoreStorageReadFailure;
  std::optional<bool> NetworkMonitorEnabled;

  bool GetOperationLogEnabled() const { return OperationLogEnabled.value_or(Defaults.OperationLogEnabled); }
  uint32_t GetOperationLogRetentionDays() const {
    return OperationLogRetentionDays.value_or(Defaults.OperationLogRetentionDays);
  }
  int64_t GetOperationLogTotalBytesLimit() const {
    return OperationLogTotalBytesLimit.value_or(Defaults.OperationLogTotalBytesLimit);
  }
  bool GetRedundancyOperationLogEnabled() const {
    return RedundancyOperationLogEnabled.value_or(Defaults.RedundancyOperationLogEnabled);
  }
  uint32_t GetWatchDogTimeoutSec() const { return WatchDogTimeoutSec.value_or(Defaults.WatchDogTimeoutSec); }
  bool GetIgnoreStorageReadFailure() const {
    return IgnoreStorageReadFailure.value_or(Defaults.IgnoreStorageReadFailure);
  }

  // All seven keys with their effective values; "NetworkMonitorEnabled" always false.
  void ToJson(JSON::Value& target) const;
  // Sets each stored value that reads as its type; never fails.
  bool FromJson(const JSON::Value& source);
};

// Interfaces by name. Each entry keeps its interface record in its JSON form until the network
// records can be used here.
struct NetworkState {
  std::map<std::wstring, std::shared_ptr<JSON::Value>> Interfaces;

  void ToJson(JSON::Value& target) const;
  // Throws the JSON library's exception when the value is not an array.
  bool FromJson(const JSON::Value& source);
};

}  // namespace Core

STORAGE_VALUE_TYPE(Core::BaseBrainConfig, Core::BaseBrainConfigTypeId);
STORAGE_VALUE_TYPE(Core::NetworkState, Core::NetworkStateTypeId);
