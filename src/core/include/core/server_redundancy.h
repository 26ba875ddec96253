#pragma once
// Stored records of a redundant server pair. Registered so that stored files of these types load
// and are written back; nothing in this client creates or reads them otherwise.

#include "base/guid.h"
#include "core/stored_value.h"

#include <cstdint>
#include <string>

namespace JSON {
class Value;
}

namespace Redundancy {

inline constexpr const wchar_t* ServerRedundancyConfigTypeId = L"ServerRedundancyConfig";
inline constexpr const wchar_t* ServerOperationStateTypeId = L"ServerOperationState";

enum RunningState : int {
  RunningStopped = 0,
  RunningSelection = 1,
  RunningStandby = 2,
  RunningActive = 3,
  RunningFailure = 4,
};

// "Invalid" outside 0..4.
const std::wstring& RunningStateToString(int state);
// "Stopped", "Selection", "Standby", "Active"; anything else reads as Failure.
int RunningStateFromString(const std::wstring& text);

struct ServerRedundancyConfig {
  std::wstring RedundancyIpAddrA0 = L"127.0.0.1";
  std::wstring RedundancyIpAddrA1 = L"127.0.0.3";
  std::wstring RedundancyIpAddrB0 = L"127.0.0.2";
  std::wstring RedundancyIpAddrB1 = L"127.0.0.4";
  int32_t RedundancyServerPort = 15355;
  bool RedundancySecureTCP = true;
  int RedundancyRole = RoleA;
  int OperationMode = OperationModeStandalone;

  void ToJson(JSON::Value& target) const;
  bool FromJson(const JSON::Value& source);
  bool operator==(const ServerRedundancyConfig&) const = default;
};

struct ServerOperationState {
  int RunningState = RunningStopped;
  cmn::Guid ConfigGUID{};
  int64_t Generation = 0;

  void ToJson(JSON::Value& target) const;
  bool FromJson(const JSON::Value& source);
};

}  // namespace Redundancy

STORAGE_VALUE_TYPE(Redundancy::ServerRedundancyConfig, Redundancy::ServerRedundancyConfigTypeId);
STORAGE_VALUE_TYPE(Redundancy::ServerOperationState, Redundancy::ServerOperationStateTypeId);
