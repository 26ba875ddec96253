/*
 * Converts connection, version, stretch buffer and queue settings to and from JSON through one
 * field table per record, which its ToJson and FromJson both use. The queue settings nest the
 * stretch buffer record, so reading them runs that record's table as well. Alongside are the
 * builders for the two pipe names and two tests on device types.
 */
#include "intercom/core_client_records.h"

#include "core/record_fields.h"
#include "intercom/json_record_helpers.h"
#include "json/value.h"

namespace Corvane::Core {

using Storage::Fresh;
using Storage::Member;

const Storage::RecordFields<ConnectionInfo>& ConnectionInfo::Fields() {
  using S = ConnectionInfo;
  static const Storage::RecordFields<S> fields{
      Fresh(L"SelfIpAddr1", &S::SelfIpAddr1),
      Fresh(L"SelfIpAddr2", &S::SelfIpAddr2),
      Fresh(L"SelfRtpPort", &S::SelfRtpPort),
      Fresh(L"ServerIpAddrA1", &S::ServerIpAddrA1),
      Fresh(L"ServerIpAddrA2", &S::ServerIpAddrA2),
      Fresh(L"ServerTcpPortA", &S::ServerTcpPortA),
      Fresh(L"ServerIpAddrB1", &S::ServerIpAddrB1),
      Fresh(L"ServerIpAddrB2", &S::ServerIpAddrB2),
      Fresh(L"ServerTcpPortB", &S::ServerTcpPortB),
      Member(L"ServerSecureTcpA", &S::ServerSecureTcpA),
      Member(L"ServerSecureTcpB", &S::ServerSecureTcpB),
  };
  return fields;
}

const Storage::RecordFields<DeviceVersion>& DeviceVersion::Fields() {
  using S = DeviceVersion;
  static const Storage::RecordFields<S> fields{
      Fresh(L"BuildVersion", &S::BuildVersion),
      Fresh(L"BuildDate", &S::BuildDate),
      Fresh(L"HwFirmware", &S::HwFirmware),
      Fresh(L"FpFirmware", &S::FpFirmware),
  };
  return fields;
}

const Storage::RecordFields<StretchBufferParams>& StretchBufferParams::Fields() {
  using S = StretchBufferParams;
  static const Storage::RecordFields<S> fields{Fresh(L"Type", &S::Type), Fresh(L"Args", &S::Args)};
  return fields;
}

// The two delays keep their held values when missing, but a missing "StretchBufferParams" resets
// the nested record. Reading {"RecvDelay":20} over delays of 77 and 33 gives 77 and 20 with a
// default stretch buffer.
const Storage::RecordFields<RtpQueueParams>& RtpQueueParams::Fields() {
  using S = RtpQueueParams;
  static const Storage::RecordFields<S> fields{
      Member(L"RecvDelayMax", &S::RecvDelayMax),
      Member(L"RecvDelay", &S::RecvDelay),
      Member(L"StretchBufferParams", &S::StretchBuffer).Item(CorvaneCommon::Items::RecordOrEmpty<StretchBufferParams>()),
  };
  return fields;
}

void ConnectionInfo::ToJson(JSON::Value& target) const { Fields().Write(*this, target); }
bool ConnectionInfo::FromJson(const JSON::Value& source) { return Fields().Read(source, *this); }

void DeviceVersion::ToJson(JSON::Value& target) const { Fields().Write(*this, target); }
bool DeviceVersion::FromJson(const JSON::Value& source) { return Fields().Read(source, *this); }

void StretchBufferParams::ToJson(JSON::Value& target) const { Fields().Write(*this, target); }
bool StretchBufferParams::FromJson(const JSON::Value& source) { return Fields().Read(source, *this); }

void RtpQueueParams::ToJson(JSON::Value& target) const { Fields().Write(*this, target); }
bool RtpQueueParams::FromJson(const JSON::Value& source) { return Fields().Read(source, *this); }

// Both ends of the pipe must build the name from the same base, as the suffix is all that is added
// here.
std::wstring MakeFromTcpPipeName(const std::wstring& base) { return base + L".from_tcp"; }

// One name per role, such as base.to_tcp.A for role 0 and base.to_tcp.B for 1. Another number,
// such as 7, also gives A, so it shares the pipe of role 0.
std::wstring MakeToTcpPipeName(const std::wstring& base, int role) {
  return base + L".to_tcp." + Redundancy::RoleToString(role);
}

// The kind is compared as a number, so values outside the enum are handled too: -1 and 3 are
// refused, 0 to 2 accepted, and for Omnimed devices only.
bool IsOmnimedBasicService(CorvaneCommon::DeviceType type, CorvaneCommon::OmnimedServiceType kind) {
  const int32_t k = static_cast<int32_t>(kind);
  return type == CorvaneCommon::DeviceType::Omnimed && k >= 0 && k <= 2;
}

bool IsVirtualOrDectDevice(CorvaneCommon::DeviceType type) {
  return type == CorvaneCommon::DeviceType::Virtual || type == CorvaneCommon::DeviceType::DECT;
}

}  // namespace Corvane::Core
