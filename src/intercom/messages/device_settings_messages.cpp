/*
 * Holds the field tables of the device settings, RTP endpoint and user authorization messages.
 * Each table is a function-local static, built on the first Fields() call and then shared. Most
 * members are optionals that write no key while empty and become empty when a read finds nothing
 * usable. The exceptions are the endpoint's addresses and port, which are written even when unset,
 * and its sampling rate, which has a reader of its own.
 */
#include "intercom/messages/device_settings_messages.h"

#include "intercom/json_record_helpers.h"
#include "json/value.h"

namespace Network::Corvane {

using CorvaneCommon::Items::Optional;
using Storage::Member;
using Storage::OrEmpty;

const Storage::RecordFields<JsonMsgIntercomDeviceSettings>& JsonMsgIntercomDeviceSettings::Fields() {
  using M = JsonMsgIntercomDeviceSettings;
  // A flag set to false is still written, because what drops a key is an empty optional. A timeout
  // of 4294967296 does not fit and reads as empty without failing the message.
  static const Storage::RecordFields<M> fields{
      Member(L"allow-channel-wise-speaker-gain", &M::AllowChannelWiseSpeakerGain).Item(Optional<bool>()),
      Member(L"allow-channel-wise-mic-gain", &M::AllowChannelWiseMicGain).Item(Optional<bool>()),
      Member(L"allow-off-partner", &M::AllowOffPartner).Item(Optional<bool>()),
      Member(L"free-channel-inactivity-timeout-sec", &M::FreeChannelInactivityTimeoutSec).Item(Optional<uint32_t>()),
      Member(L"enable-audio-logging", &M::EnableAudioLogging).Item(Optional<bool>()),
      Member(L"write-audio-logs-to-root-folder", &M::WriteAudioLogsToRootFolder).Item(Optional<bool>()),
      Member(L"server-1-audio-log-path", &M::Server1AudioLogPath).Item(Optional<std::wstring>()),
      Member(L"server-2-audio-log-path", &M::Server2AudioLogPath).Item(Optional<std::wstring>()),
      Member(L"disable-auto-gain-control", &M::DisableAutoGainControl).Item(Optional<bool>()),
  };
  return fields;
}

const Storage::RecordFields<JsonMsgSetRtpEndpoint>& JsonMsgSetRtpEndpoint::Fields() {
  using M = JsonMsgSetRtpEndpoint;
  static const Storage::RecordFields<M> fields{
      OrEmpty(L"rtp-addr0", &M::RtpAddr0),
      OrEmpty(L"rtp-addr1", &M::RtpAddr1),
      OrEmpty(L"rtp-port", &M::RtpPort),
      Member(L"sampling-rate", &M::SamplingRate)
          .Item(Optional<uint32_t>())
          .Reads([](const JSON::Value& source, M& m) {
            // Reset first, so that a reused message does not keep the rate of an earlier read when
            // the key is absent or unfit.
            m.SamplingRate.reset();
            const JSON::Value* rate = CorvaneCommon::FindMember(source, L"sampling-rate");
            // The real 48000.0 is not of type Integer and leaves the rate empty. An integer
            // outside 32 unsigned bits, such as -1, makes GetUInt32 throw, which is stricter than
            // the timeout above.
            if (rate && rate->GetType() == JSON::ValueType::Integer) m.SamplingRate = rate->GetUInt32();
          }),
  };
  return fields;
}

const Storage::RecordFields<JsonMsgUserAuthorization>& JsonMsgUserAuthorization::Fields() {
  using M = JsonMsgUserAuthorization;
  static const Storage::RecordFields<M> fields{
      Member(L"Login", &M::Login).Item(Optional<std::wstring>()),
      Member(L"Password", &M::Password).Item(Optional<std::wstring>()),
      Member(L"NewPassword", &M::NewPassword).Item(Optional<std::wstring>()),
      Member(L"NeedAuthorize", &M::NeedAuthorize).Item(Optional<bool>()),
      Member(L"NeedChangePassword", &M::NeedChangePassword).Item(Optional<bool>()),
      Member(L"AuthorizationalResult", &M::AuthorizationalResult).Item(Optional<bool>()),
      Member(L"Error", &M::Error).Item(Optional<std::wstring>()),
      Member(L"ShowLastLiteral", &M::ShowLastLiteral).Item(Optional<bool>()),
      Member(L"HideLiterals", &M::HideLiterals).Item(Optional<bool>()),
  };
  return fields;
}

}  // namespace Network::Corvane
