#include "core/brain_config.h"

#include "json/value.h"

namespace Core {

void BaseBrainConfig::ToJson(JSON::Value& target) const {
  target.Clear();
  target[L"OperationLogEnabled"] = GetOperationLogEnabled();
  target[L"OperationLogRetentionDays"] = GetOperationLogRetentionDays();
  target[L"OperationLogTotalBytesLimit"] = GetOperationLogTotalBytesLimit();
  target[L"RedundancyOperationLogEnabled"] = GetRedundancyOperationLogEnabled();
  target[L"WatchDogTimeoutSec"] = GetWatchDogTimeoutSec();
  target[L"IgnoreStorageReadFailure"] = GetIgnoreStorageReadFailure();
  target[L"NetworkMonitorEnabled"] = false;
}

bool BaseBrainConfig::FromJson(const JSON::Value& source) {
  auto readBool = [&](const wchar_t* key, std::optional<bool>& out) {
    if (auto v = source.TryGetBool(key)) out = v;
  };
  auto readUInt32 = [&](const wchar_t* key, std::optional<uint32_t>& out) {
    if (auto v = source.TryGetInt(key)) out = v;
  };
  readBool(L"OperationLogEnabled", OperationLogEnabled);
  readUInt32(L"OperationLogRetentionDays", OperationLogRetentionDays);
  if (auto v = source.TryGetInt64(L"OperationLogTotalBytesLimit")) OperationLogTotalBytesLimit = v;
  readBool(L"RedundancyOperationLogEnabled", RedundancyOperationLogEnabled);
  readUInt32(L"WatchDogTimeoutSec", WatchDogTimeoutSec);
  readBool(L"IgnoreStorageReadFailure", IgnoreStorageReadFailure);
  readBool(L"NetworkMonitorEnabled", NetworkMonitorEnabled);
  return true;
}

void NetworkState::ToJson(JSON::Value& target) const {
  target.Clear();
  target.MakeArray();
  int64_t i = 0;
  for (const auto& [name, info] : Interfaces) {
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
    Interfaces[name->GetWString()] = std::make_shared<JSON::Value>(element);
  }
  return true;
}

}  // namespace Core
