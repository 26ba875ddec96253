#pragma once
// Shared stored and board records: the client's redundancy state, a device's expansion boards and
// the microphone board settings; the product name.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "audiodev/audio_device_ref.h"
#include "core/stored_value.h"
#include "intercom/device_enums.h"
#include "json/value.h"

namespace Storage {
template <class R>
class RecordFields;
}

namespace CorvaneCommon {

inline constexpr const wchar_t* ClientRedundancyStateTypeId = L"ClientRedundancyState";
inline constexpr const wchar_t* AudioDeviceTypeId = L"AudioDevice";

struct ClientRedundancyState {
  int32_t CurrentServer = 0;  // 0 server A, 1 server B
  int32_t ServerState = 0;    // Redundancy::ServerState
  uint64_t NetworkIdx = 0;

  static const Storage::RecordFields<ClientRedundancyState>& Fields();
  void ToJson(JSON::Value& target) const;
  bool FromJson(const JSON::Value& source);
  bool operator==(const ClientRedundancyState&) const = default;
};

struct DeviceBoardInfo {
  std::wstring Serial;
  Vq534BoardType Type = Vq534BoardType::None;
  bool Presence = false;
  std::wstring FirmwareVersion;
  std::wstring RFPI;
  DectRegistrationMode DectRegMode = DectRegistrationMode::Unknown;

  static const Storage::RecordFields<DeviceBoardInfo>& Fields();
  void ToJson(JSON::Value& target) const;
  bool FromJson(const JSON::Value& source);
  bool operator==(const DeviceBoardInfo&) const = default;
};

struct Vq534MicBoardSpecific {
  int32_t Gain = 5;
  Vq534MicBoardGainAdjustingMode GainAdjustingMode = Vq534MicBoardGainAdjustingMode::ImmediateGainUpdate;
  std::vector<int32_t> GpoList;

  bool FromJson(const JSON::Value& source);
};

const std::wstring& GetProductName();

// Empties the list, then appends the array's elements as unsigned 32-bit integers up to the first
// that is not one. False when the key is missing, the item is no array or an element stopped it.
template <class Int>
bool ReadIntArray(const JSON::Value& source, std::wstring_view key, std::vector<Int>& out) {
  out.clear();
  const JSON::Value* item = source.GetType() == JSON::ValueType::Object ? source.FindItem(key) : nullptr;
  if (!item) return false;
  try {
    for (size_t i = 0; i < item->ArraySize(); ++i) out.push_back(static_cast<Int>((*item)[i].GetUInt32()));
  } catch (const JSON::Exception&) {
    return false;
  }
  return true;
}

}  // namespace CorvaneCommon

// The chosen sound device is stored as the device reference itself.
STORAGE_VALUE_TYPE(media::AudioDeviceRef, CorvaneCommon::AudioDeviceTypeId);
STORAGE_VALUE_TYPE(CorvaneCommon::ClientRedundancyState, CorvaneCommon::ClientRedundancyStateTypeId);
