#include "intercom/core_client_records.h"

#include "intercom/json_record_helpers.h"
#include "json/value.h"

namespace Corvane::Core {

void ConnectionInfo::ToJson(JSON::Value& target) const {
  target[L"SelfIpAddr1"] = SelfIpAddr1;
  target[L"SelfIpAddr2"] = SelfIpAddr2;
  target[L"SelfRtpPort"] = SelfRtpPort;
  target[L"ServerIpAddrA1"] = ServerIpAddrA1;
  target[L"ServerIpAddrA2"] = ServerIpAddrA2;
  target[L"ServerTcpPortA"] = ServerTcpPortA;
  target[L"ServerIpAddrB1"] = ServerIpAddrB1;
  target[L"ServerIpAddrB2"] = ServerIpAddrB2;
  target[L"ServerTcpPortB"] = ServerTcpPortB;
  target[L"ServerSecureTcpA"] = ServerSecureTcpA;
  target[L"ServerSecureTcpB"] = ServerSecureTcpB;
}

bool ConnectionInfo::FromJson(const JSON::Value& source) {
  using CorvaneCommon::GetUInt16Or;
  SelfIpAddr1 = source.GetWStringOr(L"SelfIpAddr1", L"");
  SelfIpAddr2 = source.GetWStringOr(L"SelfIpAddr2", L"");
  SelfRtpPort = GetUInt16Or(source, L"SelfRtpPort", 0);
  ServerIpAddrA1 = source.GetWStringOr(L"ServerIpAddrA1", L"");
  ServerIpAddrA2 = source.GetWStringOr(L"ServerIpAddrA2", L"");
  ServerTcpPortA = GetUInt16Or(source, L"ServerTcpPortA", 0);
  ServerIpAddrB1 = source.GetWStringOr(L"ServerIpAddrB1", L"");
  ServerIpAddrB2 = source.GetWStringOr(L"ServerIpAddrB2", L"");
  ServerTcpPortB = GetUInt16Or(source, L"ServerTcpPortB", 0);
  ServerSecureTcpA = source.GetBoolOr(L"ServerSecureTcpA", ServerSecureTcpA);
  ServerSecureTcpB = source.GetBoolOr(L"ServerSecureTcpB", ServerSecureTcpB);
  return true;
}

void DeviceVersion::ToJson(JSON::Value& target) const {
  target[L"BuildVersion"] = BuildVersion;
  target[L"BuildDate"] = BuildDate;
  target[L"HwFirmware"] = HwFirmware;
  target[L"FpFirmware"] = FpFirmware;
}

bool DeviceVersion::FromJson(const JSON::Value& source) {
  BuildVersion = source.GetWStringOr(L"BuildVersion", L"");
  BuildDate = source.GetWStringOr(L"BuildDate", L"");
  HwFirmware = source.GetWStringOr(L"HwFirmware", L"");
  FpFirmware = source.GetWStringOr(L"FpFirmware", L"");
  return true;
}

void StretchBufferParams::ToJson(JSON::Value& target) const {
  target[L"Type"] = CorvaneCommon::StretchBufferTypeToString(Type);
  target[L"Args"] = Args;
}

bool StretchBufferParams::FromJson(const JSON::Value& source) {
  using CorvaneCommon::StretchBufferType;
  Type = CorvaneCommon::StretchBufferTypeFromString(
      source.GetWStringOr(L"Type", CorvaneCommon::StretchBufferTypeToString(StretchBufferType::Default)));
  Args = source.GetWStringOr(L"Args", L"");
  return true;
}

void RtpQueueParams::ToJson(JSON::Value& target) const {
  target[L"RecvDelayMax"] = RecvDelayMax;
  target[L"RecvDelay"] = RecvDelay;
  StretchBuffer.ToJson(target[L"StretchBufferParams"]);
}

bool RtpQueueParams::FromJson(const JSON::Value& source) {
  RecvDelayMax = source.GetUInt32Or(L"RecvDelayMax", RecvDelayMax);
  RecvDelay = source.GetUInt32Or(L"RecvDelay", RecvDelay);
  const JSON::Value* stretch = CorvaneCommon::FindMember(source, L"StretchBufferParams");
  return StretchBuffer.FromJson(stretch ? *stretch : JSON::Object());
}

std::wstring MakeFromTcpPipeName(const std::wstring& base) { return base + L".from_tcp"; }

std::wstring MakeToTcpPipeName(const std::wstring& base, int role) {
  return base + L".to_tcp." + Redundancy::RoleToString(role);
}

bool IsOmnimedBasicService(CorvaneCommon::DeviceType type, CorvaneCommon::OmnimedServiceType kind) {
  const int32_t k = static_cast<int32_t>(kind);
  return type == CorvaneCommon::DeviceType::Omnimed && k >= 0 && k <= 2;
}

bool IsVirtualOrDectDevice(CorvaneCommon::DeviceType type) {
  return type == CorvaneCommon::DeviceType::Virtual || type == CorvaneCommon::DeviceType::DECT;
}

}  // namespace Corvane::Core
