#pragma once
// "setup": the audio settings a device or client and its server agree on. Also the base of the
// core "login" and "connect" messages.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "intercom/rtp_enums.h"
#include "json_transport/json_msg.h"
#include "media/audio_codec_type.h"
#include "media/codec_parameters.h"
#include "rtp/rtp_io_sync_params.h"

namespace Network::Corvane {

// prefix followed by the index in decimal.
std::wstring MakeIndexedKey(const std::wstring& prefix, size_t index);
// "max-chans" as read: 0 when missing, not an integer or negative; never more than the items of
// source, so that reading costs what the message holds (a count cut to that is noted as unfit).
size_t ReadMaxChans(const JSON::Value& source);
// Writes "max-chans" as count unless the target already holds a larger one, so that neither part
// of a message loses its per-index data.
void WriteMaxChans(JSON::Value& target, size_t count);

namespace Core {

class JsonMsgBasicSetup : public JsonMsg {
 public:
  JsonMsgBasicSetup() : JsonMsgBasicSetup(L"setup") {}
  explicit JsonMsgBasicSetup(std::wstring name) : JsonMsg(std::move(name)) {}

  ErrInfo Serialize(JSON::Value& target) const override;
  ErrInfo Deserialize(const JSON::Value& source) override;

  uint32_t SamplingRate = 0;
  std::optional<CorvaneCommon::StreamingProtocol> StreamingProtocol;
  std::optional<bool> DisablePacketPipe;
  std::optional<uint32_t> ChanMask;
  std::wstring DeviceName;
  std::optional<float> NominalLevel;
  std::optional<float> LevelOverflow;
  std::optional<float> SilenceAudioThr;
  std::optional<uint32_t> SilenceCountThr;
  std::optional<uint32_t> RtpDelay;
  std::optional<uint32_t> RtpDelayMax;
  std::wstring Errors;
  std::optional<bool> Enabled;
  std::optional<uint32_t> StretchBufferType;  // a StretchBufferType value as a number
  std::optional<::Corvane::Core::RtpIoSyncParams> RtpIoSyncProfile;
  std::optional<bool> UseOwnRtpQueueParams;
  std::optional<uint32_t> RtpAudioDataLength;
  std::optional<media::AudioCodecType> RtpAudioCodecType;
  // Read beside a compressed codec type that has settings, when "rtp-audio-codec-params" is present;
  // null when the message leaves them out.
  std::shared_ptr<media::CodecParameters> RtpAudioCodecParams;
  std::wstring BuildVer;
  std::wstring BuildDate;
  std::wstring HwFirmware;
  std::wstring FpFirmware;

  // Per channel.
  std::vector<std::optional<float>> GainIn;
  std::vector<std::optional<float>> GainOut;
  std::vector<bool> MuteIn;
  std::vector<bool> MuteOut;
  std::vector<std::optional<std::wstring>> ChanId;
  std::vector<std::optional<std::wstring>> ChanName;
  std::vector<std::optional<uint32_t>> TestMode;
  std::vector<std::optional<bool>> ChanEnabled;
};

}  // namespace Core
}  // namespace Network::Corvane
