// The exact stored text of each desktop record, with every field set and with its defaults: a
// record is stored byte for byte as pinned, and a record read from the pinned text stores it again.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "base_testing/temp_folder.h"
#include "core/key_storage.h"
#include "core/key_storage_filer.h"
#include "core/stored_value.h"
#include "desktop/desktop_config.h"
#include "desktop/desktop_records.h"

namespace {

using namespace CrvDesktop;
using Media::AudioProcessing::AudioProcEngine;
using Media::AudioProcessing::AudioProcMode;
using Media::AudioProcessing::NoiseSuppressionLevel;

// The stored fields set below get values other than the member defaults pinned further down, so a
// field lost on writing or reading changes the text. A field added to DesktopConfig needs a line
// here and a key in the first pinned text.
DesktopConfig FullConfig() {
  DesktopConfig c;
  // Positional, and all four are strings, so a swap still compiles. The order is BuildVersion,
  // BuildDate, HwFirmware, FpFirmware, while the pinned text lists the same keys alphabetically.
  c.Version = {L"1.2.3.4", L"2026-12-15", L"hw-1", L"fp-2"};
  c.ClientUniq = L"#0A1B2C3D";
  c.ClientName = L"Пульт 1";
  c.AbonentUniq = L"#0A1B2C3D.00";
  // The inner quotes must come out as \" in the text and turn back into plain quotes on reading.
  c.AbonentName = L"Operator \"A\"";
  c.ServerSecureTCP = true;
  // The four server addresses and the two ports all differ, so mixing up A with B, or network 1
  // with network 2, changes the text.
  c.ServerIpAddrA1 = L"192.168.1.1";
  c.ServerIpAddrA2 = L"10.0.0.1";
  c.ServerJsonPortA = 4001;
  c.ServerIpAddrB1 = L"192.168.1.2";
  c.ServerIpAddrB2 = L"10.0.0.2";
  c.ServerJsonPortB = 4002;
  c.AutoSelfIpEnabled = true;
  c.DesktopIpAddr1 = L"192.168.1.20";
  c.DesktopIpAddr2 = L"10.0.0.20";
  c.DesktopIpMask1 = L"255.255.0.0";
  c.DesktopIpMask2 = L"255.0.0.0";
  c.DesktopRtpPort = 7000;
  // This flag does not decide what is stored: the default text has it false and still carries
  // RtpQueueParams, with 15 and 30.
  c.UseOwnRtpQueueParams = true;
  c.RtpQueueParams.RecvDelayMax = 120;
  c.RtpQueueParams.RecvDelay = 60;
  // Stored as the name "Soxr", under the key StretchBufferParams rather than the member's name
  // StretchBuffer.
  c.RtpQueueParams.StretchBuffer.Type = CorvaneCommon::StretchBufferType::Soxr;
  c.RtpQueueParams.StretchBuffer.Args = L"q=2";
  c.RtpAudioDataLength = 20;
  // The arguments are codec, sample rate and channel count; they are stored as CodecType
  // PCM16Fixed, SampleFreq 48000 and NumChans 1.
  c.RtpAudioFormat.Set(media::PCM16Fixed, 48000, 1);
  c.RtpSyncProtocolVersion = 2;
  c.RecordQueueSizeMs = 80;
  c.PlaybackQueueSizeMs = 90;
  // These flat members are stored as nested objects, one per processing step.
  // EchoCancellerMobileMode, for example, becomes MobileMode inside EchoCanceller.
  // ResetIntervalSeconds and DetectionPeriodMs are not set here and show up in the text as 0 and
  // 1000.
  auto& p = c.AudioProcessorInfo;
  // The pinned text has no key for these three formats, yet the record read back must still
  // compare equal to this one with each set to one channel.
  p.nearEndFormat.SetNumChans(1);
  p.farEndFormat.SetNumChans(1);
  p.outputFormat.SetNumChans(1);
  // Stored inside EchoCanceller. The member default is 10 and a reset gives 0, so 7 can be neither
  // of them.
  p.EchoDelay = 7;
  p.HighPassFilterEnabled = true;
  p.EchoDetectorEnabled = false;
  p.EchoCancellerEnabled = false;
  p.EchoCancellerMobileMode = true;
  p.NoiseSuppressionEnabled = true;
  p.NoiseSuppressionLvl = NoiseSuppressionLevel::VeryHigh;
  p.GainControllerEnabled = true;
  p.TransientSuppressionEnabled = true;
  p.SilenceDetectorEnabled = false;
  c.AudioProcEngine = AudioProcEngine::Bypass;
  c.AudioProcMode = AudioProcMode::Async;
  c.MobileDeviceToken = L"tok-1";
  // The IsApnsProduction key appears in this record's text alone. In the default, reset and new
  // texts, where nothing here assigns it, the key is left out instead of being written as false.
  c.IsApnsProduction = true;
  // Columns, rows, cell width, cell height. Four different numbers, so a swapped pair is seen.
  c.AbonentsLayout = {6, 5, 200, 100};
  c.AllowChannelWiseSpeakerGain = true;
  c.AllowChannelWiseMicGain = true;
  c.AllowOffPartner = true;
  c.UseAboCellAsButton = true;
  // Stored as an array in this order. The second entry shows that an empty comment is written as
  // "" and not dropped.
  c.SipNumbers = {{L"100", L"front desk"}, {L"200", L""}};
  c.EnableAudioLogging = true;
  c.WriteAudioLogsToRootFolder = true;
  // Slashes are stored escaped, as \/srv\/logs. A JSON reader takes both forms, but the
  // byte-for-byte comparison accepts just this one.
  c.AudioLogSharePath = L"/srv/logs";
  c.Server1AudioLogPath = L"/srv/a";
  c.Server2AudioLogPath = L"/srv/b";
  // The member default is true, so here false is the value that proves the field was stored.
  c.DisableAutoGainControl = false;
  c.FreeChannelInactivityTimeoutSec = 30;
  c.OpenDialerOnStartup = true;
  c.DialerWindowBehavior = CorvaneCommon::WindowBehavior::StaysOnTop;
  return c;
}

// Not the same as a default-constructed record, which is why both are pinned. Resetting gives, for
// instance, RTP port 6799 instead of 0, JSON ports 15352 instead of 0, queues of 50 instead of 0,
// secure TCP on, and 16000 Hz PCM16Fixed with two channels instead of an undefined format.
DesktopConfig ResetConfig() {
  DesktopConfig c;
  c.ResetToDefaults();
  return c;
}

// A brand-new configuration with its identity and build fixed.
DesktopConfig NewConfig() {
  DesktopConfig c;
  // The arguments become ClientName and AbonentName. Apart from them and the fields assigned
  // below, the pinned text differs from the reset one in AudioProcEngine alone, which is WebRTC3
  // instead of None.
  c.InitNew(L"Desk", L"Operator");
  // Assigned after InitNew, so that whatever it puts into these fields cannot reach the pinned
  // text, which has to be the same on every run.
  c.ClientUniq = L"#00000001";
  c.AbonentUniq = L"#00000001.00";
  c.Version = {L"1.0.0.0", L"2026-01-01", L"", L""};
  return c;
}

// Each field differs from its default, which is false, zero, an empty string or the first name of
// a choice such as RtpOverUdp. The server's and client's addresses and ports differ too, so
// crossing them changes the text.
DesktopConnectionState FullConnectionState() {
  DesktopConnectionState s;
  s.ConnectedToServer = true;
  // Stored as the letter "B"; a default state is pinned with "A".
  s.ActiveServer = 1;
  s.ActiveServerIpAddr1 = L"192.168.1.2";
  s.ActiveServerIpAddr2 = L"10.0.0.2";
  s.ActiveServerRtpPort = 6800;
  s.ClientIpAddr1 = L"192.168.1.20";
  s.ClientIpAddr2 = L"10.0.0.20";
  s.ClientRtpPort = 6799;
  s.SamplingRate = 48000;
  // The levels and gains here are exact binary fractions, so float to text and back loses nothing
  // and the text stays short. A value such as 0.1f has no exact form, and its pinned digits would
  // depend on how the number is widened and printed.
  s.OutputGain = -3.5f;
  s.InputGain = 1.25f;
  s.NominalLevel = -18.0f;
  s.OverflowLevel = -1.5f;
  s.SilenceAudioThreshold = 0.25f;
  s.SilenceCountThreshold = 40;
  s.Enabled = true;
  s.AbonentEnabled = true;
  s.StreamingProtocol = CorvaneCommon::StreamingProtocol::RtpOverTcp;
  // Given as plain numbers but stored as names, ResamplerType "Soxr" and Scheme "PtpOff", so
  // renumbering either list changes the stored record.
  s.RtpIoSyncParams = {2, 7};
  return s;
}

// The three flags default to false and the format to MP3, so each assignment here is visible in
// the text.
DesktopDebugData FullDebugData() {
  DesktopDebugData d;
  d.LoopBackAudio = true;
  d.LogAudioInput = true;
  d.LogAudioOutput = true;
  d.AudioLogPath = L"/var/rec";
  d.AudioLogFormat = media::OPUS;
  return d;
}

UserPreferences FullPreferences() {
  UserPreferences u;
  // Name, type, driver. The default device is named "Default" with the Platform driver, so the
  // ASIO value shows that the driver is really stored.
  u.InputAudioDevice = {L"USB Mic", media::AudioDeviceType::Capture, media::AudioDeviceDriverType::ASIO};
  // The colon and comma belong to the device name and must pass through the JSON string unchanged.
  u.OutputAudioDevice = {L"hw:1,0", media::AudioDeviceType::Playback, media::AudioDeviceDriverType::Platform};
  u.Language = CorvaneCommon::UiLanguage::ru;
  u.AbonentLogin = L"op";
  return u;
}

AbonentsLocalData FullLocalData() {
  AbonentsLocalData l;
  // Added before "conn-a" on purpose for the check: the pinned array lists conn-a first, so the
  // stored order follows the connection id and not the order of insertion. The pair is OrderIdx,
  // then IsFavorite.
  l.Abonents[L"conn-b"] = {2, false};
  // A negative OrderIdx has to keep its sign in the text and on reading.
  l.Abonents[L"conn-a"] = {-1, true};
  return l;
}

// The stored type name is "DesktopDeviceState", not the C++ name DeviceState. Files already
// written carry that name, so renaming the class must not change it.
DeviceState FullDeviceState() {
  DeviceState d;
  d.guid = L"ABCDEF01-0000-0000-0000-000000000000";
  return d;
}

// One record and the exact text it must be stored as. The tests below walk the whole table or look
// an entry up by its name.
struct Pinned {
  // Shown when a check fails, and also the key by which the second test finds the entry. It must
  // be unique, as the first match is taken, and a changed name must be changed in that test too.
  const char* what;
  // Builds the record when called, inside a running test. A ready-made value would be created
  // during static initialization, in no fixed order relative to the type registrations in other
  // source files.
  std::function<Storage::ValuePtr()> value;
  const char* text;
};

// Adjacent raw strings join into one line without any added space or line break. The keys of every
// object are in byte order, so capitals come before small letters: AudioProcMode stands before
// AudioProcessorInfo. The "pin" delimiter lets quotes and backslashes stand as they are stored.
// The entry built from FullConfig must stay first, because the file test refers to it by index.
const Pinned kPinned[] = {
    {"DesktopConfig, every field", [] { return Storage::MakeValue(FullConfig()); },
     R"pin({"key":"Pinned0","type":"DesktopConfig","value":{"AbonentName":"Operator \"A\"",)pin"
     R"pin("AbonentUniq":"#0A1B2C3D.00","AbonentsLayout":{"CellHeight":100,"CellWidth":200,)pin"
     R"pin("Columns":6,"Rows":5},"AllowChannelWiseMicGain":true,"AllowChannelWiseSpeakerGain":true,)pin"
     R"pin("AllowOffPartner":true,"AudioLogSharePath":"\/srv\/logs","AudioProcEngine":"Bypass",)pin"
     R"pin("AudioProcMode":"Async","AudioProcessorInfo":{"EchoCanceller":{"EchoDelay":7,)pin"
     R"pin("Enabled":false,"MobileMode":true},"EchoDetector":{"Enabled":false},)pin"
     R"pin("GainController":{"Enabled":true},"HighPassFilter":{"Enabled":true},)pin"
     R"pin("NoiseSuppression":{"Enabled":true,"Level":"VeryHigh"},"ResetIntervalSeconds":0,)pin"
     R"pin("SilenceDetector":{"DetectionPeriodMs":1000,"Enabled":false},)pin"
     R"pin("TransientSuppression":{"Enabled":true}},"AutoSelfIpEnabled":true,"ClientName":"Пульт 1",)pin"
     R"pin("ClientUniq":"#0A1B2C3D","DesktopIpAddr1":"192.168.1.20","DesktopIpAddr2":"10.0.0.20",)pin"
     R"pin("DesktopIpMask1":"255.255.0.0","DesktopIpMask2":"255.0.0.0","DesktopRtpPort":7000,)pin"
     R"pin("DialerWindowBehavior":"StaysOnTop","DisableAutoGainControl":false,)pin"
     R"pin("EnableAudioLogging":true,"FreeChannelInactivityTimeoutSec":30,"IsApnsProduction":true,)pin"
     R"pin("MobileDeviceToken":"tok-1","OpenDialerOnStartup":true,"PlaybackQueueSizeMs":90,)pin"
     R"pin("RecordQueueSizeMs":80,"RtpAudioDataLength":20,"RtpAudioFormat":{"CodecType":"PCM16Fixed",)pin"
     R"pin("NumChans":1,"SampleFreq":48000},"RtpQueueParams":{"RecvDelay":60,"RecvDelayMax":120,)pin"
     R"pin("StretchBufferParams":{"Args":"q=2","Type":"Soxr"}},"RtpSyncProtocolVersion":2,)pin"
     R"pin("Server1AudioLogPath":"\/srv\/a","Server2AudioLogPath":"\/srv\/b",)pin"
     R"pin("ServerIpAddrA1":"192.168.1.1","ServerIpAddrA2":"10.0.0.1","ServerIpAddrB1":"192.168.1.2",)pin"
     R"pin("ServerIpAddrB2":"10.0.0.2","ServerJsonPortA":4001,"ServerJsonPortB":4002,)pin"
     R"pin("ServerSecureTCP":true,"SipNumbers":[{"Comment":"front desk","Number":"100"},)pin"
     R"pin({"Comment":"","Number":"200"}],"UseAboCellAsButton":true,"UseOwnRtpQueueParams":true,)pin"
     R"pin("Version":{"BuildDate":"2026-12-15","BuildVersion":"1.2.3.4","FpFirmware":"fp-2",)pin"
     R"pin("HwFirmware":"hw-1"},"WriteAudioLogsToRootFolder":true}})pin"},
    {"DesktopConfig, member defaults", [] { return Storage::MakeValue(DesktopConfig()); },
     R"pin({"key":"Pinned0","type":"DesktopConfig","value":{"AbonentName":"","AbonentUniq":"",)pin"
     R"pin("AbonentsLayout":{"CellHeight":150,"CellWidth":350,"Columns":4,"Rows":3},)pin"
     R"pin("AllowChannelWiseMicGain":false,"AllowChannelWiseSpeakerGain":false,)pin"
     R"pin("AllowOffPartner":false,"AudioLogSharePath":"","AudioProcEngine":"None",)pin"
     R"pin("AudioProcMode":"Sync","AudioProcessorInfo":{"EchoCanceller":{"EchoDelay":10,)pin"
     R"pin("Enabled":true,"MobileMode":false},"EchoDetector":{"Enabled":true},)pin"
     R"pin("GainController":{"Enabled":false},"HighPassFilter":{"Enabled":false},)pin"
     R"pin("NoiseSuppression":{"Enabled":false,"Level":"Low"},"ResetIntervalSeconds":0,)pin"
     R"pin("SilenceDetector":{"DetectionPeriodMs":1000,"Enabled":true},)pin"
     R"pin("TransientSuppression":{"Enabled":false}},"AutoSelfIpEnabled":false,"ClientName":"",)pin"
     R"pin("ClientUniq":"","DesktopIpAddr1":"","DesktopIpAddr2":"","DesktopIpMask1":"",)pin"
     R"pin("DesktopIpMask2":"","DesktopRtpPort":0,"DialerWindowBehavior":"Ordinary",)pin"
     R"pin("DisableAutoGainControl":true,"EnableAudioLogging":false,)pin"
     R"pin("FreeChannelInactivityTimeoutSec":600,"MobileDeviceToken":"","OpenDialerOnStartup":false,)pin"
     R"pin("PlaybackQueueSizeMs":0,"RecordQueueSizeMs":0,"RtpAudioDataLength":10,)pin"
     R"pin("RtpAudioFormat":{"CodecType":"Undefined","NumChans":0,"SampleFreq":0},)pin"
     R"pin("RtpQueueParams":{"RecvDelay":15,"RecvDelayMax":30,"StretchBufferParams":{"Args":"",)pin"
     R"pin("Type":"Default"}},"RtpSyncProtocolVersion":1,"Server1AudioLogPath":"",)pin"
     R"pin("Server2AudioLogPath":"","ServerIpAddrA1":"","ServerIpAddrA2":"","ServerIpAddrB1":"",)pin"
     R"pin("ServerIpAddrB2":"","ServerJsonPortA":0,"ServerJsonPortB":0,"ServerSecureTCP":false,)pin"
     R"pin("SipNumbers":[],"UseAboCellAsButton":false,"UseOwnRtpQueueParams":false,)pin"
     R"pin("Version":{"BuildDate":"","BuildVersion":"","FpFirmware":"","HwFirmware":""},)pin"
     R"pin("WriteAudioLogsToRootFolder":false}})pin"},
    {"DesktopConfig, reset to defaults", [] { return Storage::MakeValue(ResetConfig()); },
     R"pin({"key":"Pinned0","type":"DesktopConfig","value":{"AbonentName":"","AbonentUniq":"",)pin"
     R"pin("AbonentsLayout":{"CellHeight":150,"CellWidth":350,"Columns":4,"Rows":3},)pin"
     R"pin("AllowChannelWiseMicGain":false,"AllowChannelWiseSpeakerGain":false,)pin"
     R"pin("AllowOffPartner":false,"AudioLogSharePath":"","AudioProcEngine":"None",)pin"
     R"pin("AudioProcMode":"Sync","AudioProcessorInfo":{"EchoCanceller":{"EchoDelay":0,)pin"
     R"pin("Enabled":true,"MobileMode":false},"EchoDetector":{"Enabled":false},)pin"
     R"pin("GainController":{"Enabled":false},"HighPassFilter":{"Enabled":false},)pin"
     R"pin("NoiseSuppression":{"Enabled":false,"Level":"Moderate"},"ResetIntervalSeconds":0,)pin"
     R"pin("SilenceDetector":{"DetectionPeriodMs":1000,"Enabled":true},)pin"
     R"pin("TransientSuppression":{"Enabled":false}},"AutoSelfIpEnabled":false,"ClientName":"",)pin"
     R"pin("ClientUniq":"","DesktopIpAddr1":"","DesktopIpAddr2":"","DesktopIpMask1":"255.255.255.0",)pin"
     R"pin("DesktopIpMask2":"255.255.255.0","DesktopRtpPort":6799,"DialerWindowBehavior":"Ordinary",)pin"
     R"pin("DisableAutoGainControl":true,"EnableAudioLogging":false,)pin"
     R"pin("FreeChannelInactivityTimeoutSec":600,"MobileDeviceToken":"","OpenDialerOnStartup":false,)pin"
     R"pin("PlaybackQueueSizeMs":50,"RecordQueueSizeMs":50,"RtpAudioDataLength":10,)pin"
     R"pin("RtpAudioFormat":{"CodecType":"PCM16Fixed","NumChans":2,"SampleFreq":16000},)pin"
     R"pin("RtpQueueParams":{"RecvDelay":15,"RecvDelayMax":30,"StretchBufferParams":{"Args":"",)pin"
     R"pin("Type":"Default"}},"RtpSyncProtocolVersion":1,"Server1AudioLogPath":"",)pin"
     R"pin("Server2AudioLogPath":"","ServerIpAddrA1":"","ServerIpAddrA2":"","ServerIpAddrB1":"",)pin"
     R"pin("ServerIpAddrB2":"","ServerJsonPortA":15352,"ServerJsonPortB":15352,)pin"
     R"pin("ServerSecureTCP":true,"SipNumbers":[],"UseAboCellAsButton":false,)pin"
     R"pin("UseOwnRtpQueueParams":false,"Version":{"BuildDate":"","BuildVersion":"","FpFirmware":"",)pin"
     R"pin("HwFirmware":""},"WriteAudioLogsToRootFolder":false}})pin"},
    {"DesktopConfig, new", [] { return Storage::MakeValue(NewConfig()); },
     R"pin({"key":"Pinned0","type":"DesktopConfig","value":{"AbonentName":"Operator",)pin"
     R"pin("AbonentUniq":"#00000001.00","AbonentsLayout":{"CellHeight":150,"CellWidth":350,)pin"
     R"pin("Columns":4,"Rows":3},"AllowChannelWiseMicGain":false,"AllowChannelWiseSpeakerGain":false,)pin"
     R"pin("AllowOffPartner":false,"AudioLogSharePath":"","AudioProcEngine":"WebRTC3",)pin"
     R"pin("AudioProcMode":"Sync","AudioProcessorInfo":{"EchoCanceller":{"EchoDelay":0,)pin"
     R"pin("Enabled":true,"MobileMode":false},"EchoDetector":{"Enabled":false},)pin"
     R"pin("GainController":{"Enabled":false},"HighPassFilter":{"Enabled":false},)pin"
     R"pin("NoiseSuppression":{"Enabled":false,"Level":"Moderate"},"ResetIntervalSeconds":0,)pin"
     R"pin("SilenceDetector":{"DetectionPeriodMs":1000,"Enabled":true},)pin"
     R"pin("TransientSuppression":{"Enabled":false}},"AutoSelfIpEnabled":false,"ClientName":"Desk",)pin"
     R"pin("ClientUniq":"#00000001","DesktopIpAddr1":"","DesktopIpAddr2":"",)pin"
     R"pin("DesktopIpMask1":"255.255.255.0","DesktopIpMask2":"255.255.255.0","DesktopRtpPort":6799,)pin"
     R"pin("DialerWindowBehavior":"Ordinary","DisableAutoGainControl":true,)pin"
     R"pin("EnableAudioLogging":false,"FreeChannelInactivityTimeoutSec":600,"MobileDeviceToken":"",)pin"
     R"pin("OpenDialerOnStartup":false,"PlaybackQueueSizeMs":50,"RecordQueueSizeMs":50,)pin"
     R"pin("RtpAudioDataLength":10,"RtpAudioFormat":{"CodecType":"PCM16Fixed","NumChans":2,)pin"
     R"pin("SampleFreq":16000},"RtpQueueParams":{"RecvDelay":15,"RecvDelayMax":30,)pin"
     R"pin("StretchBufferParams":{"Args":"","Type":"Default"}},"RtpSyncProtocolVersion":1,)pin"
     R"pin("Server1AudioLogPath":"","Server2AudioLogPath":"","ServerIpAddrA1":"","ServerIpAddrA2":"",)pin"
     R"pin("ServerIpAddrB1":"","ServerIpAddrB2":"","ServerJsonPortA":15352,"ServerJsonPortB":15352,)pin"
     R"pin("ServerSecureTCP":true,"SipNumbers":[],"UseAboCellAsButton":false,)pin"
     R"pin("UseOwnRtpQueueParams":false,"Version":{"BuildDate":"2026-01-01","BuildVersion":"1.0.0.0",)pin"
     R"pin("FpFirmware":"","HwFirmware":""},"WriteAudioLogsToRootFolder":false}})pin"},
    {"DesktopConnectionState, every field", [] { return Storage::MakeValue(FullConnectionState()); },
     R"pin({"key":"Pinned0","type":"DesktopConnectionState","value":{"AbonentEnabled":true,)pin"
     R"pin("ActiveServer":"B","ActiveServerIpAddr1":"192.168.1.2","ActiveServerIpAddr2":"10.0.0.2",)pin"
     R"pin("ActiveServerRtpPort":6800,"ClientIpAddr1":"192.168.1.20","ClientIpAddr2":"10.0.0.20",)pin"
     R"pin("ClientRtpPort":6799,"ConnectedToServer":true,"Enabled":true,"InputGain":1.25,)pin"
     R"pin("NominalLevel":-18.0,"OutputGain":-3.5,"OverflowLevel":-1.5,)pin"
     R"pin("RtpIoSyncParams":{"ResamplerType":"Soxr","Scheme":"PtpOff"},"SamplingRate":48000,)pin"
     R"pin("SilenceAudioThreshold":0.25,"SilenceCountThreshold":40,"StreamingProtocol":"RtpOverTcp"}})pin"},
    {"DesktopConnectionState, defaults", [] { return Storage::MakeValue(DesktopConnectionState()); },
     R"pin({"key":"Pinned0","type":"DesktopConnectionState","value":{"AbonentEnabled":false,)pin"
     R"pin("ActiveServer":"A","ActiveServerIpAddr1":"","ActiveServerIpAddr2":"",)pin"
     R"pin("ActiveServerRtpPort":0,"ClientIpAddr1":"","ClientIpAddr2":"","ClientRtpPort":0,)pin"
     R"pin("ConnectedToServer":false,"Enabled":false,"InputGain":0.0,"NominalLevel":0.0,)pin"
     R"pin("OutputGain":0.0,"OverflowLevel":0.0,"RtpIoSyncParams":{"ResamplerType":"None",)pin"
     R"pin("Scheme":"NoSync"},"SamplingRate":0,"SilenceAudioThreshold":0.0,"SilenceCountThreshold":0,)pin"
     R"pin("StreamingProtocol":"RtpOverUdp"}})pin"},
    {"DesktopDebugData, every field", [] { return Storage::MakeValue(FullDebugData()); },
     R"pin({"key":"Pinned0","type":"DesktopDebugData","value":{"AudioLogFormat":"OPUS",)pin"
     R"pin("AudioLogPath":"\/var\/rec","LogAudioInput":true,"LogAudioOutput":true,)pin"
     R"pin("LoopBackAudio":true}})pin"},
    {"DesktopDebugData, defaults", [] { return Storage::MakeValue(DesktopDebugData()); },
     R"pin({"key":"Pinned0","type":"DesktopDebugData","value":{"AudioLogFormat":"MP3",)pin"
     R"pin("AudioLogPath":"","LogAudioInput":false,"LogAudioOutput":false,"LoopBackAudio":false}})pin"},
    {"UserPreferences, every field", [] { return Storage::MakeValue(FullPreferences()); },
     R"pin({"key":"Pinned0","type":"UserPreferences","value":{"AbonentLogin":"op",)pin"
     R"pin("InputAudioDevice":{"DriverType":"ASIO","Name":"USB Mic","Type":"Capture"},)pin"
     R"pin("Language":"ru","OutputAudioDevice":{"DriverType":"Platform","Name":"hw:1,0",)pin"
     R"pin("Type":"Playback"}}})pin"},
    {"UserPreferences, defaults", [] { return Storage::MakeValue(UserPreferences()); },
     R"pin({"key":"Pinned0","type":"UserPreferences","value":{"AbonentLogin":"",)pin"
     R"pin("InputAudioDevice":{"DriverType":"Platform","Name":"Default","Type":"Capture"},)pin"
     R"pin("Language":"en","OutputAudioDevice":{"DriverType":"Platform","Name":"Default",)pin"
     R"pin("Type":"Playback"}}})pin"},
    {"AbonentsLocalData, every field", [] { return Storage::MakeValue(FullLocalData()); },
     R"pin({"key":"Pinned0","type":"AbonentsLocalData",)pin"
     R"pin("value":{"AbonentsData":[{"ConnectionId":"conn-a","LocalInfo":{"IsFavorite":true,)pin"
     R"pin("OrderIdx":-1}},{"ConnectionId":"conn-b","LocalInfo":{"IsFavorite":false,"OrderIdx":2}}]}})pin"},
    {"AbonentsLocalData, defaults", [] { return Storage::MakeValue(AbonentsLocalData()); },
     R"pin({"key":"Pinned0","type":"AbonentsLocalData","value":{"AbonentsData":[]}})pin"},
    {"AppWindowProperties, every field",
     [] {
       // X, Y, width, height, fullscreen. The negative X checks that a window position left of the
       // origin is kept as a signed number.
       return Storage::MakeValue(AppWindowProperties{-20, 30, 1600, 900, true});
     },

     R"pin({"key":"Pinned0","type":"AppWindowProperties","value":{"Fullscreen":true,"Height":900,)pin"
     R"pin("Width":1600,"X":-20,"Y":30}})pin"},
    {"AppWindowProperties, defaults", [] { return Storage::MakeValue(AppWindowProperties()); },
     R"pin({"key":"Pinned0","type":"AppWindowProperties","value":{"Fullscreen":false,"Height":800,)pin"
     R"pin("Width":1200,"X":100,"Y":100}})pin"},
    {"AudioConfig, every field",
     [] {
       // The flags all default to false, so each true in the text must come from the record.
       return Storage::MakeValue(AudioConfig{true, true, true});
     },

     R"pin({"key":"Pinned0","type":"AudioConfig","value":{"InputMuted":true,"LoudOutputEnabled":true,)pin"
     R"pin("OutputMuted":true}})pin"},
    {"AudioConfig, defaults", [] { return Storage::MakeValue(AudioConfig()); },
     R"pin({"key":"Pinned0","type":"AudioConfig","value":{"InputMuted":false,)pin"
     R"pin("LoudOutputEnabled":false,"OutputMuted":false}})pin"},
    {"DeviceState, every field", [] { return Storage::MakeValue(FullDeviceState()); },
     R"pin({"key":"Pinned0","type":"DesktopDeviceState",)pin"
     R"pin("value":{"guid":"ABCDEF01-0000-0000-0000-000000000000"}})pin"},
    {"DeviceState, defaults", [] { return Storage::MakeValue(DeviceState()); },
     R"pin({"key":"Pinned0","type":"DesktopDeviceState","value":{"guid":""}})pin"},
};

// Must equal the "key" in every pinned text. It is also part of the file name that the last test
// opens.
const std::wstring kKey = L"Pinned0";

// Takes each entry through a full circle: record to text, text to a new record, and that record to
// text again. Both texts must equal the pinned one, so a fault in writing is told apart from a
// fault in reading.
TEST(StoredRecordTexts, EachRecordIsStoredAsItsPinnedTextAndReadBackToTheSameText) {
  for (const Pinned& p : kPinned) {
    // Adds the entry's name to failures inside the loop; without it a failed comparison would not
    // say which record it concerns.
    SCOPED_TRACE(p.what);
    const Storage::ValuePtr value = p.value();
    EXPECT_EQ(value->ToRecordText(&kKey), p.text);
    std::wstring key;
    // The returned pointer is owned from here on, so it is freed at the end of each round. The key
    // is filled from the text as well.
    std::unique_ptr<Storage::ValueBase> read(Storage::ValueFromRecordText(p.text, &key));
    // Stops the test at once, since the lines below dereference the pointer.
    ASSERT_TRUE(read);
    EXPECT_EQ(read->TypeId(), value->TypeId());
    EXPECT_EQ(key, kKey);
    // A field that is written but not read would hold its default in the new record, and this
    // second text would show it. The entries with every field set are the ones that reveal this.
    EXPECT_EQ(read->ToRecordText(&kKey), p.text);
  }
}

// Compares records instead of texts. This catches a field that is missing from both writing and
// reading, wherever the record's comparison covers it, because the text alone would look
// consistent.
TEST(StoredRecordTexts, ReadingThePinnedTextGivesTheRecord) {
  // Finds an entry by its exact name and parses its text. No key is asked for here, hence the
  // nullptr.
  const auto read = [](const char* what) {
    for (const Pinned& p : kPinned)
      if (std::string(p.what) == what)
        return std::unique_ptr<Storage::ValueBase>(Storage::ValueFromRecordText(p.text, nullptr));
    // A misspelled name fails the test by that name and yields null, which the helper below
    // handles.
    ADD_FAILURE() << what;
    return std::unique_ptr<Storage::ValueBase>();
  };
  // The second argument serves only to deduce the record type T. It is passed as a null pointer
  // and never dereferenced.
  const auto as = [](const std::unique_ptr<Storage::ValueBase>& v, auto* type) {
    using T = std::remove_pointer_t<decltype(type)>;
    // Casting a null pointer gives null, so a failed read and a record of the wrong type both end
    // in the check below.
    auto* typed = dynamic_cast<Storage::Value<T>*>(v.get());
    EXPECT_TRUE(typed);
    // An empty record after a failure lets the test go on and report the remaining comparisons
    // instead of crashing.
    return typed ? typed->Record() : T();
  };
  const DesktopConfig config = as(read("DesktopConfig, every field"), (DesktopConfig*)nullptr);
  EXPECT_EQ(config, FullConfig());
  // Compared on its own, like the protocol version below, so these two are checked whether or not
  // the equality of DesktopConfig takes them in.
  EXPECT_EQ(config.Version, FullConfig().Version);
  EXPECT_EQ(config.RtpSyncProtocolVersion, 2u);
  // The reset and new records are compared as well, because their values differ from what a
  // default-constructed target holds before reading. ServerJsonPortA, for one, must change from 0
  // to 15352.
  EXPECT_EQ(as(read("DesktopConfig, reset to defaults"), (DesktopConfig*)nullptr), ResetConfig());
  EXPECT_EQ(as(read("DesktopConfig, new"), (DesktopConfig*)nullptr), NewConfig());
  EXPECT_EQ(as(read("DesktopConnectionState, every field"), (DesktopConnectionState*)nullptr),
            FullConnectionState());
  // Compared field by field, covering all five fields that FullDebugData sets.
  const DesktopDebugData debug = as(read("DesktopDebugData, every field"), (DesktopDebugData*)nullptr);
  EXPECT_TRUE(debug.LoopBackAudio && debug.LogAudioInput && debug.LogAudioOutput);
  EXPECT_EQ(debug.AudioLogPath, L"/var/rec");
  EXPECT_EQ(debug.AudioLogFormat, media::OPUS);
  EXPECT_EQ(as(read("UserPreferences, every field"), (UserPreferences*)nullptr), FullPreferences());
  EXPECT_EQ(as(read("AbonentsLocalData, every field"), (AbonentsLocalData*)nullptr), FullLocalData());
  EXPECT_EQ(as(read("AppWindowProperties, every field"), (AppWindowProperties*)nullptr),
            (AppWindowProperties{-20, 30, 1600, 900, true}));
  EXPECT_EQ(as(read("AudioConfig, every field"), (AudioConfig*)nullptr), (AudioConfig{true, true, true}));
  EXPECT_EQ(as(read("DeviceState, every field"), (DeviceState*)nullptr).guid, FullDeviceState().guid);
}

// The pinned text is what lands in the record's file.
TEST(StoredRecordTexts, TheFileHoldsThePinnedText) {
  // Declared first and so destroyed last: the folder outlives the storage and the filer that work
  // in it.
  testing_support::TempFolder dir;
  auto storage = Storage::KeyStorage::Create();
  auto filer = Storage::KeyStorageFiler::Create();
  const int64_t index = filer->AddStorage(storage, dir.wpath().c_str(), dir.WFile("backup").c_str(),
                                          dir.WFile("storage-edit").c_str(), storage);
  // A negative index means that adding failed. The check also makes the cast to uint64_t further
  // down harmless.
  ASSERT_GE(index, 0);
  ASSERT_TRUE(filer->ReloadStorage(0));
  // Storing the value is all the test does to cause a file; the filer that was given this storage
  // writes it.
  storage->SetValue(kKey, Storage::MakeValue(FullConfig()), Storage::MakeOperationInfo(L"test"));
  // Writing goes through a queue. Without this wait the file could be opened before it exists or
  // while it is half written.
  ASSERT_TRUE(filer->WaitWriteQueueEmpty());
  // Detached before reading, so the filer no longer works on this storage while the file is
  // compared.
  filer->RemoveStorage(uint64_t(index));
  // The name is made of the record type, a hyphen and the key. Binary mode keeps line ends
  // untranslated, so the comparison covers the exact bytes.
  std::ifstream in(dir.File("DesktopConfig-Pinned0.json"), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // Index 0 is the FullConfig entry, the same record that was stored above. If the file could not
  // be opened, the text is empty and the comparison fails.
  EXPECT_EQ(text.str(), kPinned[0].text);
}

}  // namespace
