#include "intercom/common_records.h"

namespace CorvaneCommon {

void ClientRedundancyState::ToJson(JSON::Value& target) const {
  target[L"CurrentServer"] = CurrentServer == 1 ? L"B" : L"A";
  target[L"ServerState"] = Redundancy::ServerStateToString(ServerState);
  target[L"NetworkIdx"] = NetworkIdx;
}

bool ClientRedundancyState::FromJson(const JSON::Value& source) {
  CurrentServer = source.GetWStringOr(L"CurrentServer", L"A") == L"B" ? 1 : 0;
  ServerState = Redundancy::ServerStateFromString(
      source.GetWStringOr(L"ServerState", Redundancy::ServerStateToString(Redundancy::ServerStateInactive)));
  // Read with the width it is written with.
  NetworkIdx = source.GetUInt64Or(L"NetworkIdx", 0);
  return true;
}

void DeviceBoardInfo::ToJson(JSON::Value& target) const {
  target[L"Serial"] = Serial;
  target[L"Type"] = Vq534BoardTypeToString(Type);
  target[L"Presence"] = Presence;
  target[L"FirmwareVersion"] = FirmwareVersion;
  target[L"RFPI"] = RFPI;
  target[L"DectRegMode"] = DectRegistrationModeToString(DectRegMode);
}

bool DeviceBoardInfo::FromJson(const JSON::Value& source) {
  Serial = source.GetWStringOr(L"Serial", L"");
  Type = Vq534BoardTypeFromString(source.GetWStringOr(L"Type", Vq534BoardTypeToString(Vq534BoardType::None)));
  Presence = source.GetBoolOr(L"Presence", false);
  FirmwareVersion = source.GetWStringOr(L"FirmwareVersion", L"");
  RFPI = source.GetWStringOr(L"RFPI", L"");
  DectRegMode = DectRegistrationModeFromString(
      source.GetWStringOr(L"DectRegMode", DectRegistrationModeToString(DectRegistrationMode::Unknown)));
  return true;
}

bool Vq534MicBoardSpecific::FromJson(const JSON::Value& source) {
  Gain = source.GetInt32Or(L"Gain", 5);
  GainAdjustingMode = Vq534MicBoardGainAdjustingModeFromString(source.GetWStringOr(
      L"GainAdjustingMode",
      Vq534MicBoardGainAdjustingModeToString(Vq534MicBoardGainAdjustingMode::ImmediateGainUpdate)));
  ReadIntArray(source, L"GpoList", GpoList);
  return true;
}

const std::wstring& GetProductName() {
  static const std::wstring name = L"Corvane";
  return name;
}

}  // namespace CorvaneCommon
