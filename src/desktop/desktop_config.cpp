#include "desktop/desktop_config.h"

#include "base/guid.h"
#include "base/process_log.h"
#include "desktop/build_version_info.h"
#include "intercom/device_enums.h"
#include "json/value.h"
#include "rtp/rtp_param_rules.h"

namespace CrvDesktop {

namespace {

using Media::AudioProcessing::AudioProcEngine;
using Media::AudioProcessing::AudioProcEngineFromString;
using Media::AudioProcessing::AudioProcEngineToString;
using Media::AudioProcessing::AudioProcModeFromString;
using Media::AudioProcessing::AudioProcModeToString;

constexpr uint32_t kDesktopDeviceType = static_cast<uint32_t>(CorvaneCommon::DeviceType::Desktop);

void SetProcessorChannels(Media::AudioProcessing::AudioProcessorInfo& info, uint32_t channels) {
  info.nearEndFormat.SetNumChans(channels);
  info.farEndFormat.SetNumChans(channels);
  info.outputFormat.SetNumChans(channels);
}

void SetDefaultRtpFormat(media::AudioFormat& format, uint32_t channels) {
  format.Set(media::PCM16Fixed, 16000, channels, nullptr);
}

void ReadText(const JSON::Value& source, const wchar_t* key, std::wstring& field) {
  field = source.GetWStringOr(key, field);
}

void ReadBool(const JSON::Value& source, const wchar_t* key, bool& field) {
  field = source.GetBoolOr(key, field);
}

void ReadUInt(const JSON::Value& source, const wchar_t* key, uint32_t& field) {
  field = source.GetUInt32Or(key, field);
}

// A port that is present but no number (a quoted "15352", say) is refused with one line, not
// silently replaced by the default.
void ReadPort(const JSON::Value& source, const wchar_t* key, uint32_t defaultPort, uint32_t& field) {
  field = defaultPort;
  const JSON::Value* item = source.FindItem(key);
  if (!item) return;
  constexpr uint32_t kNone = 0xFFFFFFFFu;
  const uint32_t port = source.GetUInt32Or(key, kNone);
  if (port != kNone) {
    field = port;
    return;
  }
  if (auto log = cmn::GetProcessLog())
    log->Write(0, L"DesktopConfig: " + std::wstring(key) + L" " + item->ToString() +
                      L" is no port number, refused; the default " + std::to_wstring(defaultPort) + L" is used");
}

}  // namespace

void SipNumberInfo::ToJson(JSON::Value& target) const {
  target[L"Number"] = Number;
  target[L"Comment"] = Comment;
}

bool SipNumberInfo::FromJson(const JSON::Value& source) {
  Number = source.GetWStringOr(L"Number", std::wstring());
  Comment = source.GetWStringOr(L"Comment", std::wstring());
  return true;
}

void DesktopConfig::ResetToDefaults() {
  ClientUniq.clear();
  ClientName.clear();
  AbonentUniq.clear();
  AbonentName.clear();
  ServerSecureTCP = true;
  ServerIpAddrA1.clear();
  ServerIpAddrA2.clear();
  ServerJsonPortA = DefaultJsonPort(ServerSecureTCP);
  ServerIpAddrB1.clear();
  ServerIpAddrB2.clear();
  ServerJsonPortB = DefaultJsonPort(ServerSecureTCP);
  AutoSelfIpEnabled = false;
  DesktopIpAddr1.clear();
  DesktopIpAddr2.clear();
  DesktopIpMask1 = L"255.255.255.0";
  DesktopIpMask2 = L"255.255.255.0";
  DesktopRtpPort = 6799;
  UseOwnRtpQueueParams = false;
  RtpQueueParams.RecvDelayMax = 30;
  RtpQueueParams.RecvDelay = 15;
  SetDefaultRtpFormat(RtpAudioFormat, 2);
  RecordQueueSizeMs = 50;
  PlaybackQueueSizeMs = 50;

  auto& p = AudioProcessorInfo;
  p.EchoCancellerEnabled = true;
  p.EchoCancellerMobileMode = false;
  p.HighPassFilterEnabled = false;
  p.EchoDetectorEnabled = false;
  p.NoiseSuppressionEnabled = false;
  p.NoiseSuppressionLvl = Media::AudioProcessing::NoiseSuppressionLevel::Moderate;
  p.GainControllerEnabled = false;
  p.TransientSuppressionEnabled = false;
  p.SilenceDetectorEnabled = true;
  p.EchoDelay = 0;
  SetProcessorChannels(p, RtpAudioFormat.GetNumChans());

  MobileDeviceToken.clear();
  IsApnsProduction.reset();
  AbonentsLayout.CellWidth = 350;
  AbonentsLayout.CellHeight = 150;
  AllowChannelWiseSpeakerGain = false;
  AllowChannelWiseMicGain = false;
  AllowOffPartner = false;
  UseAboCellAsButton = false;
  SipNumbers.clear();
  EnableAudioLogging = false;
  WriteAudioLogsToRootFolder = false;
  AudioLogSharePath.clear();
  Server1AudioLogPath.clear();
  Server2AudioLogPath.clear();
  DisableAutoGainControl = true;
  FreeChannelInactivityTimeoutSec = 600;
  OpenDialerOnStartup = false;
  DialerWindowBehavior = CorvaneCommon::WindowBehavior::Ordinary;
}

void DesktopConfig::InitNew(const std::wstring& clientName, const std::wstring& abonentName) {
  ResetToDefaults();
  ClientUniq = CorvaneCommon::NewShortUniqueId();
  ClientName = clientName;
  AbonentUniq = ClientUniq + L".00";
  AbonentName = abonentName;
  SetDefaultRtpFormat(RtpAudioFormat, 2);
  AudioProcEngine = AudioProcEngine::WebRTC3;
  auto& p = AudioProcessorInfo;
  SetProcessorChannels(p, RtpAudioFormat.GetNumChans());
  p.TransientSuppressionEnabled = false;
  p.SilenceDetectorEnabled = true;
  p.EchoDetectorEnabled = false;
  p.EchoCancellerEnabled = true;
  p.GainControllerEnabled = false;
  p.NoiseSuppressionEnabled = false;
  p.HighPassFilterEnabled = false;
  RtpSyncProtocolVersion = 1;
  RtpQueueParams.RecvDelay = 15;
  RtpQueueParams.RecvDelayMax = 30;
  RtpAudioDataLength = 10;
  const BuildVersionInfo build = GetBuildVersionInfo();
  Version.BuildVersion = build.Version;
  Version.BuildDate = build.Date;
}

void DesktopConfig::ToJson(JSON::Value& target) const {
  target.Clear();
  Version.ToJson(target[L"Version"]);
  target[L"ClientUniq"] = ClientUniq;
  target[L"ClientName"] = ClientName;
  target[L"AbonentUniq"] = AbonentUniq;
  target[L"AbonentName"] = AbonentName;
  target[L"ServerSecureTCP"] = ServerSecureTCP;
  target[L"ServerIpAddrA1"] = ServerIpAddrA1;
  target[L"ServerIpAddrA2"] = ServerIpAddrA2;
  target[L"ServerJsonPortA"] = ServerJsonPortA;
  target[L"ServerIpAddrB1"] = ServerIpAddrB1;
  target[L"ServerIpAddrB2"] = ServerIpAddrB2;
  target[L"ServerJsonPortB"] = ServerJsonPortB;
  target[L"AutoSelfIpEnabled"] = AutoSelfIpEnabled;
  target[L"DesktopIpAddr1"] = DesktopIpAddr1;
  target[L"DesktopIpAddr2"] = DesktopIpAddr2;
  target[L"DesktopIpMask1"] = DesktopIpMask1;
  target[L"DesktopIpMask2"] = DesktopIpMask2;
  target[L"DesktopRtpPort"] = DesktopRtpPort;
  target[L"RecordQueueSizeMs"] = RecordQueueSizeMs;
  target[L"PlaybackQueueSizeMs"] = PlaybackQueueSizeMs;
  RtpAudioFormat.ToJson(target[L"RtpAudioFormat"]);
  AudioProcessorInfo.ToJson(target[L"AudioProcessorInfo"]);
  target[L"AudioProcEngine"] = AudioProcEngineToString(AudioProcEngine);
  target[L"AudioProcMode"] = AudioProcModeToString(AudioProcMode);
  target[L"MobileDeviceToken"] = MobileDeviceToken;
  if (IsApnsProduction) target[L"IsApnsProduction"] = *IsApnsProduction;
  target[L"UseOwnRtpQueueParams"] = UseOwnRtpQueueParams;
  RtpQueueParams.ToJson(target[L"RtpQueueParams"]);
  target[L"RtpAudioDataLength"] = RtpAudioDataLength;
  target[L"RtpSyncProtocolVersion"] = RtpSyncProtocolVersion;
  target[L"AllowChannelWiseSpeakerGain"] = AllowChannelWiseSpeakerGain;
  target[L"AllowChannelWiseMicGain"] = AllowChannelWiseMicGain;
  target[L"AllowOffPartner"] = AllowOffPartner;
  target[L"UseAboCellAsButton"] = UseAboCellAsButton;
  target[L"FreeChannelInactivityTimeoutSec"] = FreeChannelInactivityTimeoutSec;
  target.SetArray<SipNumberInfo>(L"SipNumbers", SipNumbers,
                                 [](JSON::Value& element, const SipNumberInfo& n) { n.ToJson(element); });
  target[L"EnableAudioLogging"] = EnableAudioLogging;
  target[L"WriteAudioLogsToRootFolder"] = WriteAudioLogsToRootFolder;
  target[L"AudioLogSharePath"] = AudioLogSharePath;
  target[L"Server1AudioLogPath"] = Server1AudioLogPath;
  target[L"Server2AudioLogPath"] = Server2AudioLogPath;
  target[L"DisableAutoGainControl"] = DisableAutoGainControl;
  target[L"OpenDialerOnStartup"] = OpenDialerOnStartup;
  target[L"DialerWindowBehavior"] = CorvaneCommon::WindowBehaviorToString(DialerWindowBehavior);
  JSON::Value& layout = target[L"AbonentsLayout"];
  layout[L"Columns"] = AbonentsLayout.Columns;
  layout[L"Rows"] = AbonentsLayout.Rows;
  layout[L"CellWidth"] = AbonentsLayout.CellWidth;
  layout[L"CellHeight"] = AbonentsLayout.CellHeight;
}

bool DesktopConfig::RepairJsonPorts() {
  const uint32_t wrongPort = ServerSecureTCP ? kJsonPortPlain : kJsonPortSecure;
  if (ServerJsonPortA != wrongPort && ServerJsonPortB != wrongPort) return false;
  ServerJsonPortA = ServerJsonPortB = DefaultJsonPort(ServerSecureTCP);
  return true;
}

bool DesktopConfig::FromJson(const JSON::Value& source) {
  if (const JSON::Value* version = source.FindItem(L"Version")) Version.FromJson(*version);
  ReadText(source, L"ClientUniq", ClientUniq);
  ReadText(source, L"ClientName", ClientName);
  ReadText(source, L"AbonentUniq", AbonentUniq);
  ReadText(source, L"AbonentName", AbonentName);
  ReadBool(source, L"ServerSecureTCP", ServerSecureTCP);
  ReadText(source, L"ServerIpAddrA1", ServerIpAddrA1);
  ReadText(source, L"ServerIpAddrA2", ServerIpAddrA2);
  ReadPort(source, L"ServerJsonPortA", DefaultJsonPort(ServerSecureTCP), ServerJsonPortA);
  ReadText(source, L"ServerIpAddrB1", ServerIpAddrB1);
  ReadText(source, L"ServerIpAddrB2", ServerIpAddrB2);
  ReadPort(source, L"ServerJsonPortB", DefaultJsonPort(ServerSecureTCP), ServerJsonPortB);
  ReadBool(source, L"AutoSelfIpEnabled", AutoSelfIpEnabled);
  ReadText(source, L"DesktopIpAddr1", DesktopIpAddr1);
  ReadText(source, L"DesktopIpAddr2", DesktopIpAddr2);
  ReadText(source, L"DesktopIpMask1", DesktopIpMask1);
  ReadText(source, L"DesktopIpMask2", DesktopIpMask2);
  ReadUInt(source, L"DesktopRtpPort", DesktopRtpPort);
  ReadUInt(source, L"RecordQueueSizeMs", RecordQueueSizeMs);
  ReadUInt(source, L"PlaybackQueueSizeMs", PlaybackQueueSizeMs);

  if (const JSON::Value* info = source.FindItem(L"AudioProcessorInfo")) AudioProcessorInfo.FromJson(*info);
  if (const JSON::Value* format = source.FindItem(L"RtpAudioFormat"))
    RtpAudioFormat.FromJson(*format);
  else
    SetDefaultRtpFormat(RtpAudioFormat, source.GetUInt32Or(L"Channels", 2));
  SetProcessorChannels(AudioProcessorInfo, RtpAudioFormat.GetNumChans());

  AudioProcEngine = AudioProcEngineFromString(source.GetWStringOr(L"AudioProcEngine", L"WebRTC3"));
  AudioProcMode = AudioProcModeFromString(source.GetWStringOr(L"AudioProcMode", L"Sync"));
  ReadText(source, L"MobileDeviceToken", MobileDeviceToken);
  IsApnsProduction = source.GetOptionalBoolOr(L"IsApnsProduction", std::nullopt);
  ReadBool(source, L"UseOwnRtpQueueParams", UseOwnRtpQueueParams);
  if (const JSON::Value* queue = source.FindItem(L"RtpQueueParams")) {
    RtpQueueParams.FromJson(*queue);
  } else {
    RtpQueueParams.RecvDelayMax = 30;
    RtpQueueParams.RecvDelay = 15;
  }
  RtpAudioDataLength = source.GetUInt32Or(L"RtpAudioDataLength", 10);
  RtpSyncProtocolVersion = source.GetUInt32Or(L"RtpSyncProtocolVersion", 1);
  ReadBool(source, L"AllowChannelWiseSpeakerGain", AllowChannelWiseSpeakerGain);
  ReadBool(source, L"AllowChannelWiseMicGain", AllowChannelWiseMicGain);
  ReadBool(source, L"AllowOffPartner", AllowOffPartner);
  ReadBool(source, L"UseAboCellAsButton", UseAboCellAsButton);
  ReadUInt(source, L"FreeChannelInactivityTimeoutSec", FreeChannelInactivityTimeoutSec);
  // A list that is not an array reads as empty rather than losing the whole record.
  SipNumbers.clear();
  if (!source.GetArray<SipNumberInfo>(L"SipNumbers", SipNumbers, [](const JSON::Value& element) {
        SipNumberInfo n;
        if (element.GetType() == JSON::ValueType::Object) n.FromJson(element);
        return n;
      }))
    SipNumbers.clear();
  ReadBool(source, L"EnableAudioLogging", EnableAudioLogging);
  ReadBool(source, L"WriteAudioLogsToRootFolder", WriteAudioLogsToRootFolder);
  ReadText(source, L"AudioLogSharePath", AudioLogSharePath);
  ReadText(source, L"Server1AudioLogPath", Server1AudioLogPath);
  ReadText(source, L"Server2AudioLogPath", Server2AudioLogPath);
  ReadBool(source, L"DisableAutoGainControl", DisableAutoGainControl);
  ReadBool(source, L"OpenDialerOnStartup", OpenDialerOnStartup);
  DialerWindowBehavior =
      CorvaneCommon::WindowBehaviorFromString(source.GetOptionalWString(L"DialerWindowBehavior"))
          .value_or(CorvaneCommon::WindowBehavior::Ordinary);
  if (const JSON::Value* layout = source.FindItem(L"AbonentsLayout")) {
    const AbonentsLayoutInfo defaults;
    AbonentsLayout.Columns = layout->GetUInt32Or(L"Columns", defaults.Columns);
    // Slots are numbered row by row, so a table without columns cannot be laid out.
    if (AbonentsLayout.Columns == 0) AbonentsLayout.Columns = defaults.Columns;
    AbonentsLayout.Rows = layout->GetUInt32Or(L"Rows", defaults.Rows);
    AbonentsLayout.CellWidth = layout->GetUInt32Or(L"CellWidth", defaults.CellWidth);
    AbonentsLayout.CellHeight = layout->GetUInt32Or(L"CellHeight", defaults.CellHeight);
  } else {
    AbonentsLayout.CellWidth = 350;
    AbonentsLayout.CellHeight = 150;
  }
  return true;
}

uint32_t DesktopConfig::ValidateRtpParams() {
  uint32_t bits = 0;
  if (auto length = CorvaneCommon::ValidateRtpPacketLength(RtpAudioDataLength, kDesktopDeviceType)) {
    RtpAudioDataLength = length->lengthMs;
    bits |= length->errors;
  }
  if (!UseOwnRtpQueueParams) {
    if (auto queue =
            CorvaneCommon::ValidateRtpQueueParams(RtpQueueParams, RtpAudioDataLength, kDesktopDeviceType)) {
      UseOwnRtpQueueParams = true;
      bits |= queue->errors;
    }
    if (!UseOwnRtpQueueParams) return bits;
  }
  if (auto queue =
          CorvaneCommon::ValidateRtpQueueParams(RtpQueueParams, RtpAudioDataLength, kDesktopDeviceType)) {
    RtpQueueParams = queue->params;
    bits |= queue->errors;
  }
  return bits;
}

bool DesktopConfig::operator==(const DesktopConfig& o) const {
  return ClientUniq == o.ClientUniq && ClientName == o.ClientName && AbonentUniq == o.AbonentUniq &&
         AbonentName == o.AbonentName && !IsNetworkConfigChanged(*this, o) &&
         UseOwnRtpQueueParams == o.UseOwnRtpQueueParams && RtpQueueParams == o.RtpQueueParams &&
         RtpAudioDataLength == o.RtpAudioDataLength && RtpAudioFormat == o.RtpAudioFormat &&
         RecordQueueSizeMs == o.RecordQueueSizeMs && PlaybackQueueSizeMs == o.PlaybackQueueSizeMs &&
         AudioProcessorInfo == o.AudioProcessorInfo && AudioProcEngine == o.AudioProcEngine &&
         AudioProcMode == o.AudioProcMode && MobileDeviceToken == o.MobileDeviceToken &&
         IsApnsProduction == o.IsApnsProduction && AbonentsLayout == o.AbonentsLayout &&
         AllowChannelWiseSpeakerGain == o.AllowChannelWiseSpeakerGain &&
         AllowChannelWiseMicGain == o.AllowChannelWiseMicGain && AllowOffPartner == o.AllowOffPartner &&
         UseAboCellAsButton == o.UseAboCellAsButton && SipNumbers == o.SipNumbers &&
         EnableAudioLogging == o.EnableAudioLogging &&
         WriteAudioLogsToRootFolder == o.WriteAudioLogsToRootFolder &&
         AudioLogSharePath == o.AudioLogSharePath && Server1AudioLogPath == o.Server1AudioLogPath &&
         Server2AudioLogPath == o.Server2AudioLogPath && DisableAutoGainControl == o.DisableAutoGainControl &&
         FreeChannelInactivityTimeoutSec == o.FreeChannelInactivityTimeoutSec &&
         OpenDialerOnStartup == o.OpenDialerOnStartup && DialerWindowBehavior == o.DialerWindowBehavior;
}

DesktopNetworkSettings DesktopConfig::NetworkSettings() const {
  return {ServerSecureTCP, ServerIpAddrA1, ServerIpAddrA2, ServerJsonPortA, ServerIpAddrB1,
          ServerIpAddrB2, ServerJsonPortB, AutoSelfIpEnabled, DesktopIpAddr1, DesktopIpAddr2,
          DesktopIpMask1, DesktopIpMask2, DesktopRtpPort};
}

bool IsNetworkConfigChanged(const DesktopConfig& a, const DesktopConfig& b) {
  return a.NetworkSettings() != b.NetworkSettings();
}

}  // namespace CrvDesktop
