/*
 * Maps redundancy state and board records to and from JSON through field tables that pair each key
 * with a member. One table serves both Write and Read, so the two directions cannot drift apart.
 * Members that need text instead of their stored number carry their own pair of conversion
 * functions, and the microphone board settings are read by hand.
 */
#include "intercom/common_records.h"

#include "core/record_fields.h"

namespace CorvaneCommon {

using Storage::Fresh;
using Storage::Member;

const Storage::RecordFields<ClientRedundancyState>& ClientRedundancyState::Fields() {
  using S = ClientRedundancyState;
  // Built on the first call and shared afterwards; C++ makes the initialisation of a local static
  // thread-safe.
  static const Storage::RecordFields<S> fields{
      // Server B as "B", any other as "A".
      Member(L"CurrentServer", &S::CurrentServer)
          .Item([](const int32_t& server, JSON::Value& object,
                   const std::wstring& key) { object[key] = server == 1 ? L"B" : L"A"; },
                [](const JSON::Value& source, const std::wstring& key, int32_t& server) {
                  // The match is exact: "b", a missing key or a value that is not text gives
                  // server 0.
                  server = source.GetWStringOr(key, L"A") == L"B" ? 1 : 0;
                }),
      Member(L"ServerState", &S::ServerState)
          .Item([](const int32_t& state, JSON::Value& object,
                   const std::wstring& key) { object[key] = Redundancy::ServerStateToString(state); },
                [](const JSON::Value& source, const std::wstring& key, int32_t& state) {
                  // The fallback goes through the same text conversion, so a missing key reads as
                  // the inactive state.
                  state = Redundancy::ServerStateFromString(
                      source.GetWStringOr(key, Redundancy::ServerStateToString(Redundancy::ServerStateInactive)));
                }),
      // Read with the width it is written with.
      Fresh(L"NetworkIdx", &S::NetworkIdx),
  };
  return fields;
}

void ClientRedundancyState::ToJson(JSON::Value& target) const { Fields().Write(*this, target); }
bool ClientRedundancyState::FromJson(const JSON::Value& source) { return Fields().Read(source, *this); }

// A new member needs a line here, otherwise it is neither written nor read.
const Storage::RecordFields<DeviceBoardInfo>& DeviceBoardInfo::Fields() {
  using S = DeviceBoardInfo;
  static const Storage::RecordFields<S> fields{
      Fresh(L"Serial", &S::Serial),
      Fresh(L"Type", &S::Type),
      Fresh(L"Presence", &S::Presence),
      Fresh(L"FirmwareVersion", &S::FirmwareVersion),
      Fresh(L"RFPI", &S::RFPI),
      Fresh(L"DectRegMode", &S::DectRegMode),
  };
  return fields;
}

void DeviceBoardInfo::ToJson(JSON::Value& target) const { Fields().Write(*this, target); }
bool DeviceBoardInfo::FromJson(const JSON::Value& source) { return Fields().Read(source, *this); }

bool Vq534MicBoardSpecific::FromJson(const JSON::Value& source) {
  Gain = source.GetInt32Or(L"Gain", 5);
  GainAdjustingMode = Vq534MicBoardGainAdjustingModeFromString(source.GetWStringOr(
      L"GainAdjustingMode",
      Vq534MicBoardGainAdjustingModeToString(Vq534MicBoardGainAdjustingMode::ImmediateGainUpdate)));
  // The result is ignored on purpose of leniency: [1,2,"x",4] keeps 1 and 2, and the record still
  // counts as read.
  ReadIntArray(source, L"GpoList", GpoList);
  return true;
}

const std::wstring& GetProductName() {
  static const std::wstring name = L"Corvane";
  return name;
}

}  // namespace CorvaneCommon
