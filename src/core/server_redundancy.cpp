#include "core/server_redundancy.h"

#include "json/value.h"

namespace Redundancy {

namespace {
const std::wstring kStopped = L"Stopped", kSelection = L"Selection", kStandby = L"Standby",
                   kActive = L"Active", kFailure = L"Failure", kInvalid = L"Invalid";
}  // namespace

const std::wstring& RunningStateToString(int state) {
  switch (state) {
    case RunningStopped:
      return kStopped;
    case RunningSelection:
      return kSelection;
    case RunningStandby:
      return kStandby;
    case RunningActive:
      return kActive;
    case RunningFailure:
      return kFailure;
    default:
      return kInvalid;
  }
}

int RunningStateFromString(const std::wstring& text) {
  if (text == kStopped) return RunningStopped;
  if (text == kSelection) return RunningSelection;
  if (text == kStandby) return RunningStandby;
  if (text == kActive) return RunningActive;
  return RunningFailure;
}

void ServerRedundancyConfig::ToJson(JSON::Value& target) const {
  target.Clear();
  target[L"RedundancyIpAddrA0"] = RedundancyIpAddrA0;
  target[L"RedundancyIpAddrA1"] = RedundancyIpAddrA1;
  target[L"RedundancyIpAddrB0"] = RedundancyIpAddrB0;
  target[L"RedundancyIpAddrB1"] = RedundancyIpAddrB1;
  target[L"RedundancyServerPort"] = RedundancyServerPort;
  target[L"RedundancySecureTCP"] = RedundancySecureTCP;
  target[L"RedundancyRole"] = RoleToString(RedundancyRole);
  target[L"OperationMode"] = OperationModeToString(OperationMode);
}

bool ServerRedundancyConfig::FromJson(const JSON::Value& source) {
  RedundancyIpAddrA0 = source.GetWStringOr(L"RedundancyIpAddrA0", L"");
  RedundancyIpAddrA1 = source.GetWStringOr(L"RedundancyIpAddrA1", L"");
  RedundancyIpAddrB0 = source.GetWStringOr(L"RedundancyIpAddrB0", L"");
  RedundancyIpAddrB1 = source.GetWStringOr(L"RedundancyIpAddrB1", L"");
  RedundancyServerPort = source.GetInt32Or(L"RedundancyServerPort", 15355);
  RedundancySecureTCP = source.GetBoolOr(L"RedundancySecureTCP", RedundancySecureTCP);
  RedundancyRole = RoleFromString(source.GetWStringOr(L"RedundancyRole", L""));
  OperationMode = OperationModeFromString(source.GetWStringOr(L"OperationMode", L""));
  return true;
}

void ServerOperationState::ToJson(JSON::Value& target) const {
  target.Clear();
  target[L"RunningState"] = RunningStateToString(RunningState);
  wchar_t guid[40];
  target[L"ConfigGUID"] = cmn::GuidToText(ConfigGUID, guid);
  target[L"Generation"] = Generation;
}

bool ServerOperationState::FromJson(const JSON::Value& source) {
  RunningState = RunningStateFromString(source.GetWStringOr(L"RunningState", L""));
  Generation = source.GetInt64Or(L"Generation", 0);
  const std::wstring guid = source.GetWStringOr(L"ConfigGUID", L"");
  ConfigGUID = cmn::Guid{};
  cmn::ParseGuid(guid.c_str(), &ConfigGUID);
  return true;
}

}  // namespace Redundancy
