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

void WriteIdAndRole(JSON::Value& target, const std::wstring& trunkId, TrunkRole role) {
  target[L"TrunkId"] = trunkId;
  target[L"Role"] = CorvaneCommon::TrunkRoleToString(role);
}

// A missing "Role" is Unknown; a name the table lacks is the table's fallback, Master.
void ReadIdAndRole(const JSON::Value& source, std::wstring& trunkId, TrunkRole& role) {
  trunkId = source.GetWStringOr(L"TrunkId", L"");
  role = CorvaneCommon::TrunkRoleFromString(
      source.GetWStringOr(L"Role", CorvaneCommon::TrunkRoleToString(TrunkRole::Unknown)));
}

void ReadRefIfPresent(const JSON::Value& source, std::wstring_view key, IntercomAbonentRef& ref) {
  if (const JSON::Value* item = FindMember(source, key)) ref.FromJson(*item);
}

}  // namespace

void JsonMsgTrunkProxyConnections::ConnectionInfo::ToJson(JSON::Value& target) const {
  target[L"TrunkAboIoNum"] = static_cast<unsigned int>(TrunkAboIoNum);
  ProxyAbonentInfo.ToJson(target[L"ProxyAbonentInfo"]);
  WriteList(target, L"PartnerRefs", PartnerRefs);
}

bool JsonMsgTrunkProxyConnections::ConnectionInfo::FromJson(const JSON::Value& source) {
  TrunkAboIoNum = source.GetUInt32Or(L"TrunkAboIoNum", 0);
  if (const JSON::Value* info = FindMember(source, L"ProxyAbonentInfo")) ProxyAbonentInfo.FromJson(*info);
  ReadList(source, L"PartnerRefs", PartnerRefs);
  return true;
}

void JsonMsgTrunkProxyConnectionsUpdate::DeletedConnectionInfo::ToJson(JSON::Value& target) const {
  target[L"TrunkAboIoNum"] = static_cast<unsigned int>(TrunkAboIoNum);
  ProxyAbonentRef.ToJson(target[L"ProxyAbonentRef"]);
  WriteList(target, L"PartnerRefs", PartnerRefs);
}

bool JsonMsgTrunkProxyConnectionsUpdate::DeletedConnectionInfo::FromJson(const JSON::Value& source) {
  TrunkAboIoNum = source.GetUInt32Or(L"TrunkAboIoNum", 0);
  ReadRefIfPresent(source, L"ProxyAbonentRef", ProxyAbonentRef);
  ReadList(source, L"PartnerRefs", PartnerRefs);
  return true;
}

void JsonMsgTrunkConfig::AbonentConfig::ToJson(JSON::Value& target) const {
  target[L"AudioIoNum"] = static_cast<unsigned int>(AudioIoNum);
  target[L"Title"] = Title;
  LinkedAboRef.ToJson(target[L"LinkedAboRef"]);
}

bool JsonMsgTrunkConfig::AbonentConfig::FromJson(const JSON::Value& source) {
  AudioIoNum = source.GetUInt32Or(L"AudioIoNum", 0);
  Title = source.GetWStringOr(L"Title", L"");
  ReadRefIfPresent(source, L"LinkedAboRef", LinkedAboRef);
  return true;
}

ErrInfo JsonMsgReqTrunkConfig::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  WriteIdAndRole(target, TrunkId, Role);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgReqTrunkConfig::Serialize");
}

ErrInfo JsonMsgReqTrunkConfig::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  ReadIdAndRole(source, TrunkId, Role);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgReqTrunkConfig::Deserialize");
}

ErrInfo JsonMsgReqTrunkProxyConnections::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  WriteIdAndRole(target, TrunkId, Role);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgReqTrunkProxyConnections::Serialize");
}

ErrInfo JsonMsgReqTrunkProxyConnections::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  ReadIdAndRole(source, TrunkId, Role);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgReqTrunkProxyConnections::Deserialize");
}

ErrInfo JsonMsgTrunkProxyConnections::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  WriteIdAndRole(target, TrunkId, Role);
  WriteList(target, L"Connections", Connections);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgTrunkProxyConnections::Serialize");
}

ErrInfo JsonMsgTrunkProxyConnections::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  ReadIdAndRole(source, TrunkId, Role);
  ReadList(source, L"Connections", Connections);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgTrunkProxyConnections::Deserialize");
}

ErrInfo JsonMsgTrunkProxyConnectionsUpdate::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsgTrunkProxyConnections::Serialize(target);
  if (!base.IsOk()) return base;
  WriteList(target, L"DeletedConnections", DeletedConnections);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgTrunkProxyConnectionsUpdate::Serialize");
}

ErrInfo JsonMsgTrunkProxyConnectionsUpdate::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsgTrunkProxyConnections::Deserialize(source);
  if (!base.IsOk()) return base;
  ReadList(source, L"DeletedConnections", DeletedConnections);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgTrunkProxyConnectionsUpdate::Deserialize");
}

ErrInfo JsonMsgTrunkConfig::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  WriteIdAndRole(target, TrunkId, Role);
  target[L"Title"] = Title;
  RtpAudioFormat.ToJson(target[L"RtpAudioFormat"]);
  target[L"StreamingProtocol"] = CorvaneCommon::StreamingProtocolToString(StreamingProtocol);
  target[L"RtpAudioDataLength"] = static_cast<unsigned int>(RtpAudioDataLength);
  ::Corvane::Core::RtpIoSyncParamsToJson(RtpIoSyncParams, target[L"RtpIoSyncParams"]);
  WriteList(target, L"Abonents", Abonents);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgTrunkConfig::Serialize");
}

ErrInfo JsonMsgTrunkConfig::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  ReadIdAndRole(source, TrunkId, Role);
  Title = source.GetWStringOr(L"Title", L"");

  RtpAudioFormat = media::AudioFormat();
  if (const JSON::Value* format = FindMember(source, L"RtpAudioFormat")) {
    RtpAudioFormat.FromJson(*format);
  } else {
    // The older form: a channel count and a codec name.
    const uint32_t channels = source.GetUInt32Or(L"AudioIoCount", 0);
    const media::AudioCodecType codec =
        media::AudioCodecTypeFromString(source.GetWStringOr(L"RtpAudioCodecType", L"PCM16Fixed"));
    RtpAudioFormat.Set(codec, 0, channels, media::CreateCodecParameters(codec));
  }

  StreamingProtocol =
      CorvaneCommon::StreamingProtocolFromString(source.GetOptionalWString(L"StreamingProtocol"))
          .value_or(CorvaneCommon::StreamingProtocol::RtpOverUdp);
  const uint32_t trunk = static_cast<uint32_t>(CorvaneCommon::DeviceType::Trunk);
  RtpAudioDataLength =
      source.GetUInt32Or(L"RtpAudioDataLength", CorvaneCommon::GetMinRtpPacketLengthMs(trunk));
  if (const JSON::Value* sync = FindMember(source, L"RtpIoSyncParams")) {
    ::Corvane::Core::RtpIoSyncParamsFromJson(RtpIoSyncParams, *sync);
  } else {
    RtpIoSyncParams = ::Corvane::Core::GetDefaultRtpIoSyncParams(CorvaneCommon::DeviceType::Trunk);
  }
  ReadList(source, L"Abonents", Abonents);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgTrunkConfig::Deserialize");
}

}  // namespace Network::Corvane
