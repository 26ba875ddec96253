#include "desktop/desktop_records.h"

#include "core/stored_value.h"
#include "intercom/rtp_io_sync_rules.h"

namespace CrvDesktop {

namespace {

void ReadText(const JSON::Value& source, const wchar_t* key, std::wstring& field) {
  field = source.GetWStringOr(key, field);
}

void ReadUInt(const JSON::Value& source, const wchar_t* key, uint32_t& field) {
  field = source.GetUInt32Or(key, field);
}

void ReadFloat(const JSON::Value& source, const wchar_t* key, float& field) {
  field = source.GetFloatOr(key, field);
}

void ReadBool(const JSON::Value& source, const wchar_t* key, bool& field) {
  field = source.GetBoolOr(key, field);
}

}  // namespace

Corvane::Core::RtpIoSyncParams DesktopDefaultRtpIoSyncParams() {
  Corvane::Core::RtpIoSyncParams params;
  params.Scheme = static_cast<int32_t>(Corvane::Core::RtpIoSyncScheme::NoSync);
  params.ResamplerType = static_cast<int32_t>(Corvane::Core::RtpIoSyncResamplerType::None);
  return params;
}

void DesktopConnectionState::ToJson(JSON::Value& target) const {
  target[L"ConnectedToServer"] = ConnectedToServer;
  target[L"ActiveServer"] = Redundancy::RoleToString(ActiveServer);
  target[L"ActiveServerIpAddr1"] = ActiveServerIpAddr1;
  target[L"ActiveServerIpAddr2"] = ActiveServerIpAddr2;
  target[L"ActiveServerRtpPort"] = ActiveServerRtpPort;
  target[L"ClientIpAddr1"] = ClientIpAddr1;
  target[L"ClientIpAddr2"] = ClientIpAddr2;
  target[L"ClientRtpPort"] = ClientRtpPort;
  target[L"SamplingRate"] = SamplingRate;
  target[L"OutputGain"] = static_cast<double>(OutputGain);
  target[L"InputGain"] = static_cast<double>(InputGain);
  target[L"NominalLevel"] = static_cast<double>(NominalLevel);
  target[L"OverflowLevel"] = static_cast<double>(OverflowLevel);
  target[L"SilenceAudioThreshold"] = static_cast<double>(SilenceAudioThreshold);
  target[L"SilenceCountThreshold"] = SilenceCountThreshold;
  target[L"Enabled"] = Enabled;
  target[L"AbonentEnabled"] = AbonentEnabled;
  target[L"StreamingProtocol"] = CorvaneCommon::StreamingProtocolToString(StreamingProtocol);
  Corvane::Core::RtpIoSyncParamsToJson(RtpIoSyncParams, target[L"RtpIoSyncParams"]);
}

bool DesktopConnectionState::FromJson(const JSON::Value& source) {
  ConnectedToServer = source.GetBoolOr(L"ConnectedToServer", false);
  if (auto role = source.GetOptionalWString(L"ActiveServer"))
    ActiveServer = Redundancy::RoleFromString(*role);
  ReadText(source, L"ActiveServerIpAddr1", ActiveServerIpAddr1);
  ReadText(source, L"ActiveServerIpAddr2", ActiveServerIpAddr2);
  ReadUInt(source, L"ActiveServerRtpPort", ActiveServerRtpPort);
  ReadText(source, L"ClientIpAddr1", ClientIpAddr1);
  ReadText(source, L"ClientIpAddr2", ClientIpAddr2);
  ReadUInt(source, L"ClientRtpPort", ClientRtpPort);
  ReadUInt(source, L"SamplingRate", SamplingRate);
  ReadFloat(source, L"OutputGain", OutputGain);
  ReadFloat(source, L"InputGain", InputGain);
  ReadFloat(source, L"NominalLevel", NominalLevel);
  ReadFloat(source, L"OverflowLevel", OverflowLevel);
  ReadFloat(source, L"SilenceAudioThreshold", SilenceAudioThreshold);
  ReadUInt(source, L"SilenceCountThreshold", SilenceCountThreshold);
  Enabled = source.GetBoolOr(L"Enabled", false);
  AbonentEnabled = source.GetBoolOr(L"AbonentEnabled", false);
  StreamingProtocol =
      CorvaneCommon::StreamingProtocolFromString(source.GetOptionalWString(L"StreamingProtocol"))
          .value_or(CorvaneCommon::StreamingProtocol::RtpOverUdp);
  const JSON::Value* sync = source.FindItem(L"RtpIoSyncParams");
  if (sync && sync->GetType() == JSON::ValueType::Object)
    Corvane::Core::RtpIoSyncParamsFromJson(RtpIoSyncParams, *sync);
  else
    RtpIoSyncParams = DesktopDefaultRtpIoSyncParams();
  return true;
}

void DesktopDebugData::ToJson(JSON::Value& target) const {
  target[L"LoopBackAudio"] = LoopBackAudio;
  target[L"LogAudioInput"] = LogAudioInput;
  target[L"LogAudioOutput"] = LogAudioOutput;
  target[L"AudioLogPath"] = AudioLogPath;
  target[L"AudioLogFormat"] = media::AudioCodecTypeToString(AudioLogFormat);
}

bool DesktopDebugData::FromJson(const JSON::Value& source) {
  ReadBool(source, L"LoopBackAudio", LoopBackAudio);
  ReadBool(source, L"LogAudioInput", LogAudioInput);
  ReadBool(source, L"LogAudioOutput", LogAudioOutput);
  AudioLogPath = source.GetWStringOr(L"AudioLogPath", std::wstring());
  AudioLogFormat = media::AudioCodecTypeFromString(source.GetWStringOr(L"AudioLogFormat", L"MP3"));
  return true;
}

void UserPreferences::ToJson(JSON::Value& target) const {
  InputAudioDevice.ToJson(target[L"InputAudioDevice"]);
  OutputAudioDevice.ToJson(target[L"OutputAudioDevice"]);
  target[L"Language"] = CorvaneCommon::UiLanguageToString(Language);
  target[L"AbonentLogin"] = AbonentLogin;
}

bool UserPreferences::FromJson(const JSON::Value& source) {
  JSON::Value empty;
  empty.MakeObject();
  const JSON::Value* input = source.FindItem(L"InputAudioDevice");
  InputAudioDevice.FromJson(input ? *input : empty);
  const JSON::Value* output = source.FindItem(L"OutputAudioDevice");
  OutputAudioDevice.FromJson(output ? *output : empty);
  Language = CorvaneCommon::UiLanguageFromString(source.GetOptionalWString(L"Language"))
                 .value_or(CorvaneCommon::UiLanguage::en);
  AbonentLogin = source.GetWStringOr(L"AbonentLogin", std::wstring());
  return true;
}

void AbonentsLocalData::ToJson(JSON::Value& target) const {
  JSON::Value& list = target[L"AbonentsData"];
  list.MakeArray();
  list.ResizeArray(Abonents.size());
  size_t i = 0;
  for (const auto& [id, info] : Abonents) {
    JSON::Value& element = list[i++];
    element[L"ConnectionId"] = id;
    JSON::Value& local = element[L"LocalInfo"];
    local[L"OrderIdx"] = static_cast<int>(info.OrderIdx);
    local[L"IsFavorite"] = info.IsFavorite;
  }
}

bool AbonentsLocalData::FromJson(const JSON::Value& source) {
  const JSON::Value* list = source.FindItem(L"AbonentsData");
  if (!list) return true;
  if (list->GetType() != JSON::ValueType::Array) return false;
  for (size_t i = 0; i < list->ArraySize(); ++i) {
    const JSON::Value& element = (*list)[i];
    if (element.GetType() != JSON::ValueType::Object) continue;
    const std::wstring id = element.GetWStringOr(L"ConnectionId", std::wstring());
    if (id.empty()) continue;
    // One broken element is skipped; the rest of the table still loads.
    const JSON::Value* local = element.FindItem(L"LocalInfo");
    if (!local || local->GetType() != JSON::ValueType::Object) continue;
    Abonents[id] =
        AbonentLocalInfo{local->GetInt32Or(L"OrderIdx", 0), local->GetBoolOr(L"IsFavorite", false)};
  }
  return true;
}

void AppWindowProperties::ToJson(JSON::Value& target) const {
  target[L"X"] = static_cast<int>(X);
  target[L"Y"] = static_cast<int>(Y);
  target[L"Width"] = static_cast<int>(Width);
  target[L"Height"] = static_cast<int>(Height);
  target[L"Fullscreen"] = Fullscreen;
}

bool AppWindowProperties::FromJson(const JSON::Value& source) {
  X = source.GetInt32Or(L"X", X);
  Y = source.GetInt32Or(L"Y", Y);
  Width = source.GetInt32Or(L"Width", Width);
  Height = source.GetInt32Or(L"Height", Height);
  ReadBool(source, L"Fullscreen", Fullscreen);
  return true;
}

void AudioConfig::ToJson(JSON::Value& target) const {
  target[L"InputMuted"] = InputMuted;
  target[L"OutputMuted"] = OutputMuted;
  target[L"LoudOutputEnabled"] = LoudOutputEnabled;
}

bool AudioConfig::FromJson(const JSON::Value& source) {
  ReadBool(source, L"InputMuted", InputMuted);
  ReadBool(source, L"OutputMuted", OutputMuted);
  ReadBool(source, L"LoudOutputEnabled", LoudOutputEnabled);
  return true;
}

void DeviceState::ToJson(JSON::Value& target) const { target[L"guid"] = guid; }

bool DeviceState::FromJson(const JSON::Value& source) {
  guid = source.GetWStringOr(L"guid", std::wstring());
  return true;
}

}  // namespace CrvDesktop
