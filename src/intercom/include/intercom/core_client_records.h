#pragma once
// What a client of the intercom core keeps about its server links and its audio stream: addresses,
// build versions, receive queue and stretch buffer, packet-pipe names and device-type predicates.

#include <cstdint>
#include <string>

#include "core/stored_value.h"
#include "intercom/device_enums.h"
#include "intercom/rtp_enums.h"

namespace JSON {
class Value;
}

namespace Storage {
template <class R>
class RecordFields;
}

namespace Corvane::Core {

inline constexpr const wchar_t* ConnectionInfoTypeId = L"CrvConnectionInfo";
inline constexpr const wchar_t* DeviceVersionTypeId = L"DeviceVersion";

struct ConnectionInfo {
  std::wstring SelfIpAddr1;
  std::wstring SelfIpAddr2;
  uint16_t SelfRtpPort = 0;
  std::wstring ServerIpAddrA1;
  std::wstring ServerIpAddrA2;
  uint16_t ServerTcpPortA = 0;
  std::wstring ServerIpAddrB1;
  std::wstring ServerIpAddrB2;
  uint16_t ServerTcpPortB = 0;
  bool ServerSecureTcpA = true;
  bool ServerSecureTcpB = true;

  static const Storage::RecordFields<ConnectionInfo>& Fields();
  void ToJson(JSON::Value& target) const;
  // A missing TLS flag keeps the record's value: an absent key must not turn TLS off.
  bool FromJson(const JSON::Value& source);
  bool operator==(const ConnectionInfo&) const = default;
};

struct DeviceVersion {
  std::wstring BuildVersion;
  std::wstring BuildDate;
  std::wstring HwFirmware;
  std::wstring FpFirmware;

  static const Storage::RecordFields<DeviceVersion>& Fields();
  void ToJson(JSON::Value& target) const;
  bool FromJson(const JSON::Value& source);
  bool operator==(const DeviceVersion&) const = default;
};

struct StretchBufferParams {
  CorvaneCommon::StretchBufferType Type = CorvaneCommon::StretchBufferType::Default;
  std::wstring Args;

  static const Storage::RecordFields<StretchBufferParams>& Fields();
  void ToJson(JSON::Value& target) const;
  bool FromJson(const JSON::Value& source);
  bool operator==(const StretchBufferParams&) const = default;
};

struct RtpQueueParams {
  uint32_t RecvDelayMax = 30;         // ms
  uint32_t RecvDelay = 15;            // ms
  StretchBufferParams StretchBuffer;  // key "StretchBufferParams"

  static const Storage::RecordFields<RtpQueueParams>& Fields();
  void ToJson(JSON::Value& target) const;
  // Missing delays keep their values; a missing stretch-buffer part reads as an empty object.
  bool FromJson(const JSON::Value& source);
  bool operator==(const RtpQueueParams&) const = default;
};

// base + ".from_tcp"
std::wstring MakeFromTcpPipeName(const std::wstring& base);
// base + ".to_tcp." + "B" for role 1, "A" for any other role.
std::wstring MakeToTcpPipeName(const std::wstring& base, int role);

bool IsOmnimedBasicService(CorvaneCommon::DeviceType type, CorvaneCommon::OmnimedServiceType kind);
bool IsVirtualOrDectDevice(CorvaneCommon::DeviceType type);

}  // namespace Corvane::Core

STORAGE_VALUE_TYPE(Corvane::Core::ConnectionInfo, Corvane::Core::ConnectionInfoTypeId);
STORAGE_VALUE_TYPE(Corvane::Core::DeviceVersion, Corvane::Core::DeviceVersionTypeId);
