/*
 * Converts the login, connect, server mode and connection state messages to and from JSON and
 * creates messages by name. Login and connect handle their keys by hand on top of
 * JsonMsgBasicSetup and, once everything is read, reject a message whose required values are
 * missing. Server mode and connection state only supply a table of fields, built on the first call
 * and shared by all messages of the type.
 */
#include "intercom/messages/core_messages.h"

#include "core/record_fields.h"
#include "intercom/json_record_helpers.h"
#include "json/unfit_items.h"
#include "json/value.h"
#include "message_fields.h"

namespace Corvane::Core {

// The target becomes an object even when neither value is set, and a value that isn't set gets no
// key, so the reader can tell "not given" from false.
void LoginCapabilities::ToJson(JSON::Value& target) const {
  target.MakeObject();
  if (RtpOverTcp) target[L"rtp-over-tcp"] = *RtpOverTcp;
  if (ServiceType) target[L"service-type"] = CorvaneCommon::OmnimedServiceTypeToString(*ServiceType);
}

// Reports success whatever the source holds; a value that isn't given just stays unset.
bool LoginCapabilities::FromJson(const JSON::Value& source) {
  RtpOverTcp = source.TryGetBool(L"rtp-over-tcp");
  // Reset first, since the assignment below runs only when the text is there: a record read a
  // second time would otherwise keep its old type.
  ServiceType.reset();
  if (auto type = source.GetOptionalWString(L"service-type"))
    ServiceType = CorvaneCommon::OmnimedServiceTypeFromString(*type);
  return true;
}

}  // namespace Corvane::Core

namespace Network::Corvane::Core {

namespace {

// The item under key as the sender gave it; "missing" without one.
std::wstring GivenText(const JSON::Value& source, const wchar_t* key) {
  const JSON::Value* item = source.FindItem(key);
  return item ? JSON::GivenText(*item) : std::wstring(L"missing");
}

}  // namespace

ErrInfo JsonMsgBasicLogin::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsgBasicSetup::Serialize(target);
  if (!base.IsOk()) return base;
  target[L"peer-type"] = CorvaneCommon::DeviceTypeToString(PeerType);
  target[L"peer-id"] = PeerId;
  target[L"guid"] = Guid;
  target[L"rtp-addr"] = RtpAddr;
  target[L"rtp-addr2"] = RtpAddr2;
  target[L"rtp-port"] = AsUnsigned(RtpPort);
  target[L"tcp-addr-server-a"] = TcpAddrServerA;
  target[L"tcp-addr-server-a2"] = TcpAddrServerA2;
  target[L"tcp-port-server-a"] = AsUnsigned(TcpPortServerA);
  target[L"tcp-addr-server-b"] = TcpAddrServerB;
  target[L"tcp-addr-server-b2"] = TcpAddrServerB2;
  target[L"tcp-port-server-b"] = AsUnsigned(TcpPortServerB);
  // Written only when set. The reader goes by the presence of the key, so an empty object here
  // would come back as capabilities that were given.
  if (Capabilities) Capabilities->ToJson(target[L"capabilities"]);
  target[L"num-chans"] = AsUnsigned(NumChans);
  target[L"login"] = Login;
  target[L"password"] = Password;
  target[L"protocol-version"] = AsUnsigned(ProtocolVersion);
  target[L"rtp-sync-protocol-version"] = AsUnsigned(RtpSyncProtocolVersion);
  // Left out when unset, but Deserialize stores an empty text for a missing key. A login that was
  // read therefore has both addresses set and writes them as "" when it is serialized again.
  if (MacAddr) target[L"mac-addr"] = *MacAddr;
  if (MacAddr2) target[L"mac-addr2"] = *MacAddr2;
  return ERR_INFO_HERE("Network::Corvane::Core::JsonMsgBasicLogin::Serialize");
}

ErrInfo JsonMsgBasicLogin::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsgBasicSetup::Deserialize(source);
  if (!base.IsOk()) return base;
  const auto peerType = source.GetOptionalWString(L"peer-type");
  // A missing type becomes None, which the check at the end turns into an error.
  PeerType = peerType ? CorvaneCommon::DeviceTypeFromString(*peerType) : CorvaneCommon::DeviceType::None;
  PeerId = source.GetWStringOr(L"peer-id", L"");
  Guid = source.GetWStringOr(L"guid", L"");
  RtpAddr = source.GetWStringOr(L"rtp-addr", L"");
  RtpAddr2 = source.GetWStringOr(L"rtp-addr2", L"");
  RtpPort = source.GetInt32Or(L"rtp-port", 0);
  TcpAddrServerA = source.GetWStringOr(L"tcp-addr-server-a", L"");
  TcpAddrServerA2 = source.GetWStringOr(L"tcp-addr-server-a2", L"");
  TcpPortServerA = source.GetInt32Or(L"tcp-port-server-a", 0);
  TcpAddrServerB = source.GetWStringOr(L"tcp-addr-server-b", L"");
  TcpAddrServerB2 = source.GetWStringOr(L"tcp-addr-server-b2", L"");
  TcpPortServerB = source.GetInt32Or(L"tcp-port-server-b", 0);
  // Dropped before the key is looked up, so a reused message does not keep the capabilities of an
  // earlier login.
  Capabilities.reset();
  if (const JSON::Value* caps = CorvaneCommon::FindMember(source, L"capabilities")) {
    Capabilities.emplace();
    Capabilities->FromJson(*caps);
  }
  NumChans = source.GetInt32Or(L"num-chans", 0);
  Login = source.GetWStringOr(L"login", L"");
  Password = source.GetWStringOr(L"password", L"");
  ProtocolVersion = source.GetInt32Or(L"protocol-version", 0);
  RtpSyncProtocolVersion = source.GetInt32Or(L"rtp-sync-protocol-version", 0);
  MacAddr = source.GetWStringOr(L"mac-addr", L"");
  MacAddr2 = source.GetWStringOr(L"mac-addr2", L"");
  ErrInfo result = ERR_INFO_HERE("Network::Corvane::Core::JsonMsgBasicLogin::Deserialize");
  // Checked after all fields are filled, so a rejected message still holds what was read. A
  // missing "num-chans" reads as 0 and fails here, while an empty login or password passes.
  if (PeerId.empty() || PeerType == CorvaneCommon::DeviceType::None || NumChans == 0)
    result.SetErrorText(L"wrong 'login' message!");
  return result;
}

ErrInfo JsonMsgBasicConnect::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsgBasicSetup::Serialize(target);
  if (!base.IsOk()) return base;
  target[L"rtp-port"] = AsUnsigned(RtpPort);
  target[L"redund-role"] = RedundRole;
  return ERR_INFO_HERE("Network::Corvane::Core::JsonMsgBasicConnect::Serialize");
}

// Needs a port and a sampling rate that are both non-zero; the rate is read by the basic setup. On
// failure the message keeps its values, and the error text lists the fields at fault that no
// reader's note covers.
ErrInfo JsonMsgBasicConnect::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsgBasicSetup::Deserialize(source);
  if (!base.IsOk()) return base;
  // A port beyond 16 bits names no port, as a missing one; its note names the port's own range.
  const auto readPort = [&] { return Storage::detail::GetUInt16Or(source, L"rtp-port", 0); };
  // The same lambda does this read and the trial read further down, so both apply the same 16-bit
  // limit.
  RtpPort = readPort();
  RedundRole = source.GetUInt32Or(L"redund-role", 0);
  ErrInfo result = ERR_INFO_HERE("Network::Corvane::Core::JsonMsgBasicConnect::Deserialize");
  if (RtpPort != 0 && SamplingRate != 0) return result;
  // The line that reports it names each field at fault once: one its reader could not take by the
  // reader's note, which says what the field takes; any other here, as the server gave it.
  const auto noted = [](const auto& read) {
    // Without a collection under way no note will reach the report, so false makes the caller name
    // the field in the error text itself.
    if (!JSON::CollectingUnfitItems()) return false;
    JSON::UnfitItems items;
    // The read is repeated only to learn whether it leaves a note. It notes into the local items,
    // so the fault is not recorded a second time among the outer ones.
    const JSON::UnfitItems::Collect quiet(items);
    read();
    return !items.Empty();
  };
  std::wstring wrong;
  // Adds one field to the text, with a space before the first and a comma before the next. With
  // both keys missing and no notes collected, the result is "wrong 'connect' message! rtp-port
  // missing, sampling-rate missing".
  const auto name = [&](const wchar_t* key) {
    wrong += (wrong.empty() ? L" " : L", ") + std::wstring(key) + L" " + GivenText(source, key);
  };
  if (RtpPort == 0 && !noted(readPort)) name(L"rtp-port");
  // Read again as the basic setup reads it.
  if (SamplingRate == 0 && !noted([&] { source.GetUInt32Or(L"sampling-rate", 0); })) name(L"sampling-rate");
  // When notes cover every fault, nothing was added and the plain sentence stands alone.
  result.SetErrorText(L"wrong 'connect' message!" + wrong);
  return result;
}

const Storage::RecordFields<JsonMsgServerMode>& JsonMsgServerMode::Fields() {
  using M = JsonMsgServerMode;
  static const Storage::RecordFields<M> fields{
      Storage::OrEmpty(L"Mode", &M::Mode),
      Storage::OrEmpty(L"RedundancyRole", &M::RedundancyRole),
  };
  return fields;
}

// The states are written through WriteUnsigned, as the receiver's side of these numbers is
// unsigned on the wire.
const Storage::RecordFields<JsonMsgConnectState>& JsonMsgConnectState::Fields() {
  using M = JsonMsgConnectState;
  using CorvaneCommon::Items::WriteUnsigned;
  static const Storage::RecordFields<M> fields{
      Storage::OrEmpty(L"ConnectionStateA1", &M::ConnectionStateA1).Writes(WriteUnsigned),
      Storage::OrEmpty(L"ConnectionStateA2", &M::ConnectionStateA2).Writes(WriteUnsigned),
      Storage::OrEmpty(L"ConnectionStateB1", &M::ConnectionStateB1).Writes(WriteUnsigned),
      Storage::OrEmpty(L"ConnectionStateB2", &M::ConnectionStateB2).Writes(WriteUnsigned),
  };
  return fields;
}

// Names are compared exactly, including case, and an unknown one gives null, which the caller has
// to test for. "setup" creates the class that login and connect derive from.
std::unique_ptr<JsonMsg> JsonMsgFactoryCorvaneCore::Create(const std::wstring& name) {
  if (name == L"login") return std::make_unique<JsonMsgBasicLogin>();
  if (name == L"connect") return std::make_unique<JsonMsgBasicConnect>();
  if (name == L"setup") return std::make_unique<JsonMsgBasicSetup>();
  if (name == L"server_mode") return std::make_unique<JsonMsgServerMode>();
  return nullptr;
}

}  // namespace Network::Corvane::Core
