/*
 * Maps the trunk messages and the records nested in them to JSON. Most types describe their
 * members in a static field table, which their reading and writing share. JsonMsgTrunkConfig
 * instead writes and reads its own members by hand, because it also accepts an older audio format
 * and takes defaults from the trunk device type. Its keys therefore have to be kept in step
 * between Serialize and Deserialize, with no table to tie them together.
 */
#include "intercom/messages/trunk_messages.h"

#include "intercom/json_record_helpers.h"
#include "intercom/rtp_io_sync_rules.h"
#include "json/value.h"
#include "message_fields.h"
#include "rtp/rtp_param_rules.h"

namespace Network::Corvane {

using CorvaneCommon::FindMember;
using CorvaneCommon::IntercomAbonentRef;
using CorvaneCommon::TrunkRole;

namespace {

// The role is sent by name, so the numeric values of TrunkRole stay out of the JSON. ReadIdAndRole
// is the counterpart and must use the same two keys.
void WriteIdAndRole(JSON::Value& target, const std::wstring& trunkId, TrunkRole role) {
  target[L"TrunkId"] = trunkId;
  target[L"Role"] = CorvaneCommon::TrunkRoleToString(role);
}

// A missing "Role" is Unknown; a name the table lacks is the table's fallback, Master.
void ReadIdAndRole(const JSON::Value& source, std::wstring& trunkId, TrunkRole& role) {
  trunkId = source.GetWStringOr(L"TrunkId", L"");
  // The default takes a detour through text: Unknown is turned into its name and looked up again.
  // This works only while the name table holds Unknown; without that entry, a missing role would
  // end up as Master.
  role = CorvaneCommon::TrunkRoleFromString(
      source.GetWStringOr(L"Role", CorvaneCommon::TrunkRoleToString(TrunkRole::Unknown)));
}

}  // namespace

using CorvaneCommon::Items::KeptRecord;
using CorvaneCommon::Items::List;
using Storage::Fresh;
using Storage::Member;
using Storage::OrEmpty;

const Storage::RecordFields<JsonMsgTrunkProxyConnections::ConnectionInfo>&
JsonMsgTrunkProxyConnections::ConnectionInfo::Fields() {
  using S = ConnectionInfo;
  static const Storage::RecordFields<S> fields{
      Fresh(L"TrunkAboIoNum", &S::TrunkAboIoNum),
      Member(L"ProxyAbonentInfo", &S::ProxyAbonentInfo).Item(KeptRecord<CorvaneCommon::AbonentStateInfo>()),
      Member(L"PartnerRefs", &S::PartnerRefs).Item(List<IntercomAbonentRef>()),
  };
  return fields;
}

// Writing here and reading in FromJson use the same table, so a row added to Fields() takes effect
// in both directions.
void JsonMsgTrunkProxyConnections::ConnectionInfo::ToJson(JSON::Value& target) const {
  Fields().Write(*this, target);
}

bool JsonMsgTrunkProxyConnections::ConnectionInfo::FromJson(const JSON::Value& source) {
  return Fields().Read(source, *this);
}

const Storage::RecordFields<JsonMsgTrunkProxyConnectionsUpdate::DeletedConnectionInfo>&
JsonMsgTrunkProxyConnectionsUpdate::DeletedConnectionInfo::Fields() {
  using S = DeletedConnectionInfo;
  // A removed connection names its proxy by reference under "ProxyAbonentRef", where
  // ConnectionInfo carries the full state under "ProxyAbonentInfo". The two records are not
  // interchangeable in JSON.
  static const Storage::RecordFields<S> fields{
      Fresh(L"TrunkAboIoNum", &S::TrunkAboIoNum),
      Member(L"ProxyAbonentRef", &S::ProxyAbonentRef).Item(KeptRecord<IntercomAbonentRef>()),
      Member(L"PartnerRefs", &S::PartnerRefs).Item(List<IntercomAbonentRef>()),
  };
  return fields;
}

void JsonMsgTrunkProxyConnectionsUpdate::DeletedConnectionInfo::ToJson(JSON::Value& target) const {
  Fields().Write(*this, target);
}

bool JsonMsgTrunkProxyConnectionsUpdate::DeletedConnectionInfo::FromJson(const JSON::Value& source) {
  return Fields().Read(source, *this);
}

const Storage::RecordFields<JsonMsgTrunkConfig::AbonentConfig>& JsonMsgTrunkConfig::AbonentConfig::Fields() {
  using S = AbonentConfig;
  // Describes one entry of the "Abonents" list that JsonMsgTrunkConfig writes and reads by hand;
  // the entries themselves still go through this table.
  static const Storage::RecordFields<S> fields{
      Fresh(L"AudioIoNum", &S::AudioIoNum),
      Fresh(L"Title", &S::Title),
      Member(L"LinkedAboRef", &S::LinkedAboRef).Item(KeptRecord<IntercomAbonentRef>()),
  };
  return fields;
}

void JsonMsgTrunkConfig::AbonentConfig::ToJson(JSON::Value& target) const { Fields().Write(*this, target); }

bool JsonMsgTrunkConfig::AbonentConfig::FromJson(const JSON::Value& source) {
  return Fields().Read(source, *this);
}

const Storage::RecordFields<JsonMsgReqTrunkConfig>& JsonMsgReqTrunkConfig::Fields() {
  using M = JsonMsgReqTrunkConfig;
  // A missing role gives Unknown, the same result that ReadIdAndRole produces for
  // JsonMsgTrunkConfig.
  static const Storage::RecordFields<M> fields{
      OrEmpty(L"TrunkId", &M::TrunkId),
      Member(L"Role", &M::Role).WhenMissing(TrunkRole::Unknown),
  };
  return fields;
}

const Storage::RecordFields<JsonMsgReqTrunkProxyConnections>& JsonMsgReqTrunkProxyConnections::Fields() {
  using M = JsonMsgReqTrunkProxyConnections;
  // Repeats the key names and the role default of JsonMsgReqTrunkConfig. A change to how a trunk
  // is identified has to reach these tables as well as WriteIdAndRole and ReadIdAndRole.
  static const Storage::RecordFields<M> fields{
      OrEmpty(L"TrunkId", &M::TrunkId),
      Member(L"Role", &M::Role).WhenMissing(TrunkRole::Unknown),
  };
  return fields;
}

const Storage::RecordFields<JsonMsgTrunkProxyConnections>& JsonMsgTrunkProxyConnections::Fields() {
  using M = JsonMsgTrunkProxyConnections;
  static const Storage::RecordFields<M> fields{
      OrEmpty(L"TrunkId", &M::TrunkId),
      Member(L"Role", &M::Role).WhenMissing(TrunkRole::Unknown),
      Member(L"Connections", &M::Connections).Item(List<ConnectionInfo>()),
  };
  return fields;
}

const Storage::RecordFields<JsonMsgTrunkProxyConnectionsUpdate>& JsonMsgTrunkProxyConnectionsUpdate::Fields() {
  using M = JsonMsgTrunkProxyConnectionsUpdate;
  static const Storage::RecordFields<M> fields{
      Member(L"DeletedConnections", &M::DeletedConnections).Item(List<DeletedConnectionInfo>()),
  };
  return fields;
}

ErrInfo JsonMsgTrunkConfig::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  // When the base part fails, its error is passed on and no trunk member is added to the target.
  if (!base.IsOk()) return base;
  WriteIdAndRole(target, TrunkId, Role);
  target[L"Title"] = Title;
  // Only the full format is written. The older keys "AudioIoCount" and "RtpAudioCodecType" are
  // understood by Deserialize but not produced here.
  RtpAudioFormat.ToJson(target[L"RtpAudioFormat"]);
  target[L"StreamingProtocol"] = CorvaneCommon::StreamingProtocolToString(StreamingProtocol);
  target[L"RtpAudioDataLength"] = static_cast<unsigned int>(RtpAudioDataLength);
  ::Corvane::Core::RtpIoSyncParamsToJson(RtpIoSyncParams, target[L"RtpIoSyncParams"]);
  WriteList(target, L"Abonents", Abonents);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgTrunkConfig::Serialize");
}

ErrInfo JsonMsgTrunkConfig::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  // Returns before any trunk member is assigned, so a failure in the base leaves the trunk
  // settings as they were.
  if (!base.IsOk()) return base;
  ReadIdAndRole(source, TrunkId, Role);
  Title = source.GetWStringOr(L"Title", L"");

  // Resets the format first, so that nothing from an earlier read carries over into the one parsed
  // below.
  RtpAudioFormat = media::AudioFormat();
  // The full format wins: when it is present, the older keys are not looked at, even if the sender
  // included them.
  if (const JSON::Value* format = FindMember(source, L"RtpAudioFormat")) {
    RtpAudioFormat.FromJson(*format);
  } else {
    // The older form: a channel count and a codec name.
    const uint32_t channels = source.GetUInt32Or(L"AudioIoCount", 0);
    // For example, "AudioIoCount":8 with no codec name gives eight channels of PCM16Fixed; with
    // neither key, the codec is the same and the count is 0.
    const media::AudioCodecType codec =
        media::AudioCodecTypeFromString(source.GetWStringOr(L"RtpAudioCodecType", L"PCM16Fixed"));
    RtpAudioFormat.Set(codec, 0, channels, media::CreateCodecParameters(codec));
  }

  // Falls back to RtpOverUdp whenever the lookup yields no protocol. The role works differently:
  // there a missing name and an unknown one give two different results.
  StreamingProtocol =
      CorvaneCommon::StreamingProtocolFromString(source.GetOptionalWString(L"StreamingProtocol"))
          .value_or(CorvaneCommon::StreamingProtocol::RtpOverUdp);
  // The packet length lookup is given the device type as a plain number, while the sync defaults
  // further down take the enum itself.
  const uint32_t trunk = static_cast<uint32_t>(CorvaneCommon::DeviceType::Trunk);
  RtpAudioDataLength =
      source.GetUInt32Or(L"RtpAudioDataLength", CorvaneCommon::GetMinRtpPacketLengthMs(trunk));
  if (const JSON::Value* sync = FindMember(source, L"RtpIoSyncParams")) {
    ::Corvane::Core::RtpIoSyncParamsFromJson(RtpIoSyncParams, *sync);
  } else {
    // Without the key, the settings are replaced by the trunk defaults rather than kept from an
    // earlier read.
    RtpIoSyncParams = ::Corvane::Core::GetDefaultRtpIoSyncParams(CorvaneCommon::DeviceType::Trunk);
  }
  ReadList(source, L"Abonents", Abonents);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgTrunkConfig::Deserialize");
}

}  // namespace Network::Corvane
