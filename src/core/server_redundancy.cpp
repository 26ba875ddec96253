/*
 * Converts the redundancy settings and the server's operation state to JSON and back. Each record
 * has its own table of entries, and its ToJson and FromJson hand the work to that table. Modes,
 * roles and running states pass through pairs of functions that turn numbers into names and names
 * into numbers.
 */
#include "core/server_redundancy.h"

#include "core/record_fields.h"
#include "json/value.h"

namespace Redundancy {

namespace {
const std::wstring kStopped = L"Stopped", kSelection = L"Selection", kStandby = L"Standby",
                   kActive = L"Active", kFailure = L"Failure", kInvalid = L"Invalid";
}  // namespace

// A number outside the five states gives "Invalid", which does not survive a round trip:
// RunningStateFromString turns it into RunningFailure.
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

// The match is exact and case-sensitive. Other text, empty or "active" included, counts as
// RunningFailure.
int RunningStateFromString(const std::wstring& text) {
  if (text == kStopped) return RunningStopped;
  if (text == kSelection) return RunningSelection;
  if (text == kStandby) return RunningStandby;
  if (text == kActive) return RunningActive;
  return RunningFailure;
}

namespace {

using Storage::Member;
using Storage::OrEmpty;

// RedundancySecureTCP is a plain Member, so a missing or mistyped item keeps the value already
// held.
const Storage::RecordFields<ServerRedundancyConfig>& ConfigFields() {
  using C = ServerRedundancyConfig;
  static const Storage::RecordFields<C> fields{
      OrEmpty(L"RedundancyIpAddrA0", &C::RedundancyIpAddrA0),
      OrEmpty(L"RedundancyIpAddrA1", &C::RedundancyIpAddrA1),
      OrEmpty(L"RedundancyIpAddrB0", &C::RedundancyIpAddrB0),
      OrEmpty(L"RedundancyIpAddrB1", &C::RedundancyIpAddrB1),
      Storage::Fresh(L"RedundancyServerPort", &C::RedundancyServerPort),
      Member(L"RedundancySecureTCP", &C::RedundancySecureTCP),
      Member(L"RedundancyRole", &C::RedundancyRole).Item(Storage::NamedBy<int>(RoleToString, RoleFromString)),
      Member(L"OperationMode", &C::OperationMode)
          .Item(Storage::NamedBy<int>(OperationModeToString, OperationModeFromString)),
  };
  return fields;
}

const Storage::RecordFields<ServerOperationState>& StateFields() {
  using S = ServerOperationState;
  static const Storage::RecordFields<S> fields{
      Member(L"RunningState", &S::RunningState)
          .Item(Storage::NamedBy<int>(RunningStateToString, RunningStateFromString)),
      OrEmpty(L"Generation", &S::Generation),
      // Zero unless the text is a whole identifier.
      Member(L"ConfigGUID", &S::ConfigGUID)
          .Item(
              [](const cmn::Guid& guid, JSON::Value& object, const std::wstring& key) {
                wchar_t text[40];
                object[key] = cmn::GuidToText(guid, text);
              },
              [](const JSON::Value& source, const std::wstring& key, cmn::Guid& guid) {
                const std::wstring text = source.GetWStringOr(key, L"");
                // Clearing first drops the identifier held before. The result of ParseGuid is not
                // looked at, so the zero stands only if rejected text leaves guid untouched.
                guid = cmn::Guid{};
                cmn::ParseGuid(text.c_str(), &guid);
              }),
  };
  return fields;
}

}  // namespace

void ServerRedundancyConfig::ToJson(JSON::Value& target) const {
  // Drops what the caller's value held, so no items from earlier use remain beside the ones
  // written.
  target.Clear();
  ConfigFields().Write(*this, target);
}

bool ServerRedundancyConfig::FromJson(const JSON::Value& source) {
  return ConfigFields().Read(source, *this);
}

void ServerOperationState::ToJson(JSON::Value& target) const {
  target.Clear();
  StateFields().Write(*this, target);
}

bool ServerOperationState::FromJson(const JSON::Value& source) { return StateFields().Read(source, *this); }

}  // namespace Redundancy
