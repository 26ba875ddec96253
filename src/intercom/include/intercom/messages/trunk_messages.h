#pragma once
// A trunk device: its configuration and the proxy connections it carries, with their requests.

#include <cstdint>
#include <string>
#include <vector>

#include "intercom/abonent_info.h"
#include "intercom/abonent_ref.h"
#include "intercom/device_enums.h"
#include "intercom/rtp_enums.h"
#include "intercom/messages/tabled_msg.h"
#include "json_transport/json_msg.h"
#include "media/audio_format.h"
#include "rtp/rtp_io_sync_params.h"

namespace Network::Corvane {

class JsonMsgReqTrunkConfig : public TabledMsg<JsonMsgReqTrunkConfig> {
 public:
  JsonMsgReqTrunkConfig() : TabledMsg(L"req-trunk-config") {}
  static const Storage::RecordFields<JsonMsgReqTrunkConfig>& Fields();

  std::wstring TrunkId;
  // A missing "Role" reads as Unknown, a name the table lacks as Master.
  CorvaneCommon::TrunkRole Role = CorvaneCommon::TrunkRole::Unknown;
};

class JsonMsgReqTrunkProxyConnections : public TabledMsg<JsonMsgReqTrunkProxyConnections> {
 public:
  JsonMsgReqTrunkProxyConnections() : TabledMsg(L"req-trunk-prx-connections") {}
  static const Storage::RecordFields<JsonMsgReqTrunkProxyConnections>& Fields();

  std::wstring TrunkId;
  CorvaneCommon::TrunkRole Role = CorvaneCommon::TrunkRole::Unknown;
};

class JsonMsgTrunkProxyConnections : public TabledMsg<JsonMsgTrunkProxyConnections> {
 public:
  struct ConnectionInfo {
    uint32_t TrunkAboIoNum = 0;
    CorvaneCommon::AbonentStateInfo ProxyAbonentInfo;  // read only when present
    std::vector<CorvaneCommon::IntercomAbonentRef> PartnerRefs;

    static const Storage::RecordFields<ConnectionInfo>& Fields();
    void ToJson(JSON::Value& target) const;
    bool FromJson(const JSON::Value& source);
    bool operator==(const ConnectionInfo&) const = default;
  };

  JsonMsgTrunkProxyConnections() : TabledMsg(L"trunk-prx-connections") {}
  static const Storage::RecordFields<JsonMsgTrunkProxyConnections>& Fields();

  std::wstring TrunkId;
  CorvaneCommon::TrunkRole Role = CorvaneCommon::TrunkRole::Unknown;
  std::vector<ConnectionInfo> Connections;

 protected:
  explicit JsonMsgTrunkProxyConnections(std::wstring name) : TabledMsg(std::move(name)) {}
};

class JsonMsgTrunkProxyConnectionsUpdate
    : public TabledMsg<JsonMsgTrunkProxyConnectionsUpdate, JsonMsgTrunkProxyConnections> {
 public:
  struct DeletedConnectionInfo {
    uint32_t TrunkAboIoNum = 0;
    CorvaneCommon::IntercomAbonentRef ProxyAbonentRef;  // read only when present
    std::vector<CorvaneCommon::IntercomAbonentRef> PartnerRefs;

    static const Storage::RecordFields<DeletedConnectionInfo>& Fields();
    void ToJson(JSON::Value& target) const;
    bool FromJson(const JSON::Value& source);
    bool operator==(const DeletedConnectionInfo&) const = default;
  };

  JsonMsgTrunkProxyConnectionsUpdate() : TabledMsg(L"trunk-prx-connections-update") {}
  static const Storage::RecordFields<JsonMsgTrunkProxyConnectionsUpdate>& Fields();

  std::vector<DeletedConnectionInfo> DeletedConnections;
};

class JsonMsgTrunkConfig : public JsonMsg {
 public:
  // One abonent wired to an audio input/output of the trunk.
  struct AbonentConfig {
    uint32_t AudioIoNum = 0;
    std::wstring Title;
    CorvaneCommon::IntercomAbonentRef LinkedAboRef;  // read only when present

    static const Storage::RecordFields<AbonentConfig>& Fields();
    void ToJson(JSON::Value& target) const;
    bool FromJson(const JSON::Value& source);
    bool operator==(const AbonentConfig&) const = default;
  };

  JsonMsgTrunkConfig() : JsonMsg(L"trunk-config") {}
  ErrInfo Serialize(JSON::Value& target) const override;
  // Without "RtpAudioFormat" the format is built from "AudioIoCount" (channels, 0) and
  // "RtpAudioCodecType" ("PCM16Fixed") at sample rate 0. The packet length and the sync pair fall
  // back to what a trunk device uses.
  ErrInfo Deserialize(const JSON::Value& source) override;

  std::wstring TrunkId;
  CorvaneCommon::TrunkRole Role = CorvaneCommon::TrunkRole::Unknown;
  std::wstring Title;
  media::AudioFormat RtpAudioFormat;
  CorvaneCommon::StreamingProtocol StreamingProtocol = CorvaneCommon::StreamingProtocol::RtpOverUdp;
  uint32_t RtpAudioDataLength = 1;  // ms of audio per RTP packet
  ::Corvane::Core::RtpIoSyncParams RtpIoSyncParams;
  std::vector<AbonentConfig> Abonents;
};

}  // namespace Network::Corvane
