#pragma once
// How a device's audio side announces itself, reports its buffers and is reset or updated.
// Negative integers go out as their unsigned 32-bit counterparts.

#include <cstdint>
#include <optional>
#include <string>

#include "intercom/core_client_records.h"
#include "intercom/messages/tabled_msg.h"
#include "json_transport/json_msg.h"

namespace Network::Corvane {

class JsonMsgAudioLogin : public TabledMsg<JsonMsgAudioLogin> {
 public:
  JsonMsgAudioLogin() : TabledMsg(L"audio-login") {}
  static const Storage::RecordFields<JsonMsgAudioLogin>& Fields();

  std::wstring StreamId;
  uint32_t Channels = 1;  // a missing "Channels" keeps the value
  int32_t OverriddenRecvDelay = 0;
  int32_t OverriddenRecvDelayMax = 0;
};

class JsonMsgVuLogin : public TabledMsg<JsonMsgVuLogin> {
 public:
  JsonMsgVuLogin() : TabledMsg(L"vu-login") {}
  static const Storage::RecordFields<JsonMsgVuLogin>& Fields();

  std::wstring StreamId;
};

class JsonMsgAudioConnect : public TabledMsg<JsonMsgAudioConnect> {
 public:
  JsonMsgAudioConnect() : TabledMsg(L"audio-connect") {}
  static const Storage::RecordFields<JsonMsgAudioConnect>& Fields();

  int32_t RecvDelayMax = 0;
  int32_t RecvDelay = 0;
  int32_t SamplingRate = 0;
  uint32_t Channels = 0;  // a missing "Channels" keeps the value
  int32_t RtpAudioPacketLengthMs = 10;
  ::Corvane::Core::StretchBufferParams StretchBufParams;  // a missing one reads as a new record
};

class JsonMsgStatistics : public JsonMsg {
 public:
  JsonMsgStatistics() : JsonMsg(L"statistics") {}
  // Writes only the members that are set.
  ErrInfo Serialize(JSON::Value& target) const override;
  // Reads the three members before the envelope: they are replaced even when the envelope fails.
  ErrInfo Deserialize(const JSON::Value& source) override;

  std::optional<uint64_t> MinRtpBufferFullness;
  std::optional<float> AvgRtpBufferFullness;
  std::optional<uint64_t> MaxRtpBufferFullness;
};

class JsonMsgReset : public JsonMsg {
 public:
  JsonMsgReset() : JsonMsg(L"reset") {}
};

class JsonMsgBootloader : public JsonMsg {
 public:
  JsonMsgBootloader() : JsonMsg(L"bootloader") {}
  // Writes only the members that are set.
  ErrInfo Serialize(JSON::Value& target) const override;
  // A present "DeviceReady" that is no number or literal, and a "FlashPort" integer outside
  // 0..4294967295, throw JSON::Exception.
  ErrInfo Deserialize(const JSON::Value& source) override;

  std::optional<bool> DeviceReady;
  std::optional<std::wstring> FlashAddr;
  std::optional<uint32_t> FlashPort;
};

class JsonMsgRestNotificationsReady : public JsonMsg {
 public:
  JsonMsgRestNotificationsReady() : JsonMsg(L"rest-notifications-ready") {}
};

}  // namespace Network::Corvane
