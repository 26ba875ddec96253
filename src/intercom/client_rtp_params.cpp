/*
 * Converts the RTP parameters of a client to and from JSON and tells whether they are complete
 * enough to use. Server addresses belong to the send transport and client addresses to the receive
 * transport, in both directions. Reading fills the members one after another, so a failure part
 * way leaves the earlier ones already changed.
 */
#include "intercom/client_rtp_params.h"

#include "intercom/core_client_records.h"
#include "intercom/json_record_helpers.h"
#include "intercom/rtp_io_sync_rules.h"
#include "json/value.h"

namespace Corvane::Core {

namespace {

std::wstring AddressText(const Network::SockAddr& addr) { return addr.IsAddrSet() ? addr.ToString() : L""; }

void ReadAddress(const JSON::Value& source, const wchar_t* key, Network::SockAddr& addr) {
  const std::wstring text = source.GetWStringOr(key, L"");
  addr.Clear();
  if (text.empty() || text.find(L':') == std::wstring::npos) return;
  if (!addr.SetFromString(text)) addr.Clear();
}

}  // namespace

bool ClientRtpParams::IsIncomplete() const {
  // TCP audio is not judged by its transports; for RTP both directions must be valid.
  if (UseTcp) return false;
  return !(RecvTransport.IsValid() && SendTransport.IsValid());
}

void ClientRtpParams::ToJson(JSON::Value& target) const {
  target[L"ServerIpAddress1"] = AddressText(SendTransport.IpAddress1);
  target[L"ServerIpAddress2"] = AddressText(SendTransport.IpAddress2);
  target[L"ClientIpAddress1"] = AddressText(RecvTransport.IpAddress1);
  target[L"ClientIpAddress2"] = AddressText(RecvTransport.IpAddress2);
  RtpQueueParams queue;
  queue.RecvDelay = RecvDelay;
  queue.RecvDelayMax = RecvDelayMax;
  queue.ToJson(target[L"RtpQueueParams"]);
  RtpFormat.ToJson(target[L"RtpFormat"]);
  if (RtpAudioDataLength) target[L"RtpAudioDataLength"] = *RtpAudioDataLength;
  target[L"UseTcp"] = UseTcp;
  target[L"TcpAudioSendPipeId"] = SendTransport.PipeId;
  target[L"TcpAudioRecvPipeId"] = RecvTransport.PipeId;
  // Only the written copy is normalised, the member keeps its value. A pair of Channels and None
  // therefore reads back as Channels and Bez6.
  RtpIoSyncParamsToJson(NormalizeRtpIoSyncParams(RtpIoSyncParams), target[L"RtpIoSyncParams"]);
  target[L"RtpSyncProtocolVersion"] = RtpSyncProtocolVersion;
}

bool ClientRtpParams::FromJson(const JSON::Value& source) {
  ReadAddress(source, L"ServerIpAddress1", SendTransport.IpAddress1);
  ReadAddress(source, L"ServerIpAddress2", SendTransport.IpAddress2);
  ReadAddress(source, L"ClientIpAddress1", RecvTransport.IpAddress1);
  ReadAddress(source, L"ClientIpAddress2", RecvTransport.IpAddress2);
  UseTcp = source.GetBoolOr(L"UseTcp", false);
  SendTransport.PipeId = source.GetWStringOr(L"TcpAudioSendPipeId", L"");
  RecvTransport.PipeId = source.GetWStringOr(L"TcpAudioRecvPipeId", L"");
  RtpQueueParams queue;
  const JSON::Value* item = CorvaneCommon::FindMember(source, L"RtpQueueParams");
  // A missing member is read as an empty object, so the queue's own JSON defaults apply instead of
  // the values already in this record.
  if (!queue.FromJson(item ? *item : JSON::Object())) return false;
  RecvDelay = queue.RecvDelay;
  RecvDelayMax = queue.RecvDelayMax;
  item = CorvaneCommon::FindMember(source, L"RtpIoSyncParams");
  if (!RtpIoSyncParamsFromJson(RtpIoSyncParams, item ? *item : JSON::Object())) return false;
  RtpFormat.FromJson(source[L"RtpFormat"]);
  // Without the reset, a reused record would keep its old length when the key is absent.
  RtpAudioDataLength.reset();
  if ((item = CorvaneCommon::FindMember(source, L"RtpAudioDataLength")))
    RtpAudioDataLength = item->GetUInt32();
  RtpSyncProtocolVersion = static_cast<uint32_t>(source.GetInt32Or(L"RtpSyncProtocolVersion", 0));
  return true;
}

}  // namespace Corvane::Core
