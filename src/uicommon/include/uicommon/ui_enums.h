/*
 * Fixes one set of enum numbers for QML and C++ alike. Q_NAMESPACE gives the namespace a
 * meta-object, and the Q_ENUM_NS after an enum adds that enum's keys and values to it, so a page
 * can name a value and code can turn a number into its key text through QMetaEnum. The bridge
 * passes several of these values as plain ints in variant lists and signal arguments, where no
 * type check notices a renumbered key. A value-initialised enum holds zero, which is a neutral
 * value in some of these enums and a real choice in others.
 */
#pragma once
// The user interface's vocabulary: scoped enums with a meta-object of their own, so that QML and the
// choice lists read keys and values at run time. Several number their values unlike the core enums;
// core_ui_enum_maps.h joins the two sides.

#include <QtCore/qobject.h>

namespace CorvaneCommon {
namespace Ui {
// moc must process this header: it generates the namespace's staticMetaObject, which the Q_ENUM_NS
// lines below rely on. Only one header may carry the macro for this namespace, because a second
// one would define the same object twice.
Q_NAMESPACE
// QML registration (the common QML module's) names the namespace `Enums`; keys only under their enum.
Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")
Q_CLASSINFO("QML.Element", "Enums")

// Connection and intercom states.
enum class DeviceConnectionState : int { NotConfigured = 0, Disconnected = 1, Connected = 2 };
// Has to stand after its enum and in the namespace that holds Q_NAMESPACE. It also lets
// QMetaEnum::fromType find the enum from its C++ type.
Q_ENUM_NS(DeviceConnectionState)
enum class IntercomConnectionState : int { Undefined = 0, Off = 1, Listen = 2, Speak = 3, Dialog = 4, Tap = 5 };
// Undefined and Off are separate values, so a test against zero matches Undefined and misses Off.
Q_ENUM_NS(IntercomConnectionState)
enum class IntercomNetworkStatus : int { NetDisconnected = 0, NetConnected = 1 };
Q_ENUM_NS(IntercomNetworkStatus)
enum class IntercomPartnerCaps : int { WithControl = 0, WithoutControl = 1 };
Q_ENUM_NS(IntercomPartnerCaps)
enum class IntercomConnectionType : int { PartnerConnection = 0, GroupConnection = 1 };
Q_ENUM_NS(IntercomConnectionType)
enum class IntercomConnectionSubtype : int {
  None = 0, Multiabonent = 1, MultiabonentReferenced = 2, Selector = 3, Proxy = 4
};
Q_ENUM_NS(IntercomConnectionSubtype)
enum class IntercomCommutationType : int { Admin = 0, Intercom = 1 };
Q_ENUM_NS(IntercomCommutationType)
// A bit set: Dialog is all four bits.
enum class AbonentVoiceState : int {
  // LocalTalk with RemoteListen is 1 + 8 = 9, which has no key of its own, so looking up its key
  // text gives null. A scoped enum has no built-in | operator either: combine and test the bits
  // after a cast to int.
  Off = 0, LocalTalk = 1, RemoteTalk = 2, LocalListen = 4, RemoteListen = 8, Dialog = 15
};
Q_ENUM_NS(AbonentVoiceState)
enum class EConnectionSpecialAbility : unsigned {
  // Consecutive numbers, not bits: OffAir is 3 but is no union of CallPreDefinedNumber 1 and OnAir
  // 2.
  NoAbility = 0, CallPreDefinedNumber = 1, OnAir = 2, OffAir = 3, HangUp = 4, CallAnyNumber = 5,
  AllowingOffPartner = 6, DialAdditionalNumber = 7, SetSpeakControlMode = 8
};
Q_ENUM_NS(EConnectionSpecialAbility)

// Intercom operation modes. OffTapDialog precedes OffListenDialog (the core has them the other way).
enum class IntercomOperationMode : unsigned {
  // Converting by cast instead of through the enum map would make 6 and 7 trade meanings without
  // any error. The forced modes fill the unbroken range 12 to 16.
  Undefined = 0, Any = 1, Vox = 2, ListenTap = 3, ListenDialog = 4, ListenTapDialog = 5, OffTapDialog = 6,
  OffListenDialog = 7, OffListen = 8, OffSpeak = 9, OffDialog = 10, OffTap = 11, ForcedOff = 12,
  ForcedListen = 13, ForcedTap = 14, ForcedSpeak = 15, ForcedDialog = 16, IndependentDialog = 17,
  IndependentTapDialog = 18
};
Q_ENUM_NS(IntercomOperationMode)
enum class IntercomRole : int {
  // The InGroup roles fill the range 7 to 11 without a gap.
  Default = 0, Master = 1, Program = 2, ReplicationMaster = 3, TelephoneHybridAir = 4, Assistant = 5,
  Reporter = 6, InGroupSource = 7, InGroupDestination = 8, InGroupExternal = 9, InGroupOut = 10,
  InGroupMaster = 11
};
Q_ENUM_NS(IntercomRole)
enum class IntercomTapMode : int { TapIn = 0, TapOut = 1, TapAbonent = 2, TapDeviceIn = 3, TapDevice = 4 };
Q_ENUM_NS(IntercomTapMode)
enum class ServiceTapMode : int { Disabled = 0, TapIn = 1, TapOut = 2, TapAbonent = 3, TapDevice = 4 };
// Not interchangeable with IntercomTapMode: Disabled takes 0 here, so TapIn moves from 0 to 1,
// TapOut from 1 to 2 and TapAbonent from 2 to 3. TapDevice is 4 in both because TapDeviceIn has no
// counterpart here.
Q_ENUM_NS(ServiceTapMode)
enum class IntercomVoxMode : int {
  // The value is twice the place of the first state (Off, Listen, Tap) plus 1 when the second
  // state is Dialog: ListenDialog is 2 x 1 + 1 = 3, TapSpeak is 2 x 2 + 0 = 4.
  OffSpeak = 0, OffDialog = 1, ListenSpeak = 2, ListenDialog = 3, TapSpeak = 4, TapDialog = 5
};
Q_ENUM_NS(IntercomVoxMode)
enum class IntercomSpeakControlMode : int { Auto = 0, Click = 1, Hold = 2, Unavailable = 3 };
Q_ENUM_NS(IntercomSpeakControlMode)
enum class IntercomStateControlMode : int { Classic = 0, Cycle = 1 };
Q_ENUM_NS(IntercomStateControlMode)
enum class CommutatorTapControlMode : unsigned { Auto = 0, Click = 1, Hold = 2 };
// Numbers 0 to 2 agree with IntercomSpeakControlMode, but its Unavailable, 3, has no key here.
Q_ENUM_NS(CommutatorTapControlMode)
enum class IntercomIoMode : int { Io = 0, In = 1, Out = 2 };
Q_ENUM_NS(IntercomIoMode)
enum class PflType : unsigned {
  // Related kinds are not neighbours: ServerListen and ServerDialog are 4 and 5, while ServerSpeak
  // is 8. Compare with named values, not with a range.
  Off = 0, Listen = 1, Dialog = 2, AbonentListen = 3, ServerListen = 4, ServerDialog = 5, MixDialog = 6,
  Speak = 7, ServerSpeak = 8, MixSpeak = 9
};
Q_ENUM_NS(PflType)

// Abonents, cells, pages and indications.
enum class AbonentType : int { Abonent = 0, Group = 1 };
Q_ENUM_NS(AbonentType)
enum class AbonentCellType : int { Regular = 0, Enforced = 1, PreAssigned = 2 };
Q_ENUM_NS(AbonentCellType)
// Permanent and Temporary are swapped against the core.
enum class EFreeChannelSlotType : int { Permanent = 0, Temporary = 1, Invisible = 2 };
// Cast straight from the core's number, a permanent slot would come out as Temporary and a
// temporary one as Permanent.
Q_ENUM_NS(EFreeChannelSlotType)
enum class EPageSwitchingMode : unsigned { Cycle = 0, Shift = 1, Combined = 2 };
Q_ENUM_NS(EPageSwitchingMode)
enum class EVq5xxIsolatedPageMode : unsigned {
  None = 0, SwitchSelfConnectionStateToDefault = 1, SwitchPartnerIgnoringStateInConnections = 2
};
Q_ENUM_NS(EVq5xxIsolatedPageMode)
enum class EIncomingConnectionIndication : unsigned { FlashingScreen = 0, FlashingIcon = 1, Off = 2 };
// Off is 2 here, so a zero value means FlashingScreen rather than no indication.
Q_ENUM_NS(EIncomingConnectionIndication)
enum class SpecificIcon : int {
  // The icons from SipDisabled to SipConversation are the SipStatus value plus 2: Online 3 gives
  // SipOnline 5. Status None needs a case of its own, since 0 + 2 would be DectOff.
  None = 0, DectOn = 1, DectOff = 2, SipDisabled = 3, SipRegError = 4, SipOnline = 5, SipConnecting = 6,
  SipConversation = 7
};
Q_ENUM_NS(SpecificIcon)
// Level-meter and talk/listen icons, numbered 0 to 41 in this order (FFListening 34 before FBTalkingIdle 35).
enum class VuIconValue : unsigned {
  // Numbers come from position alone, so a key inserted in the middle renumbers those after it. No
  // single offset leads from the plain icons to the FB or FF ones: Listening 3 to FBListening 28
  // is 25 further, but TalkingIdle 9 to FBTalkingIdle 35 is 26. For FF the step is 31 for
  // Listening and 32 for the others.
  None, DialogueOutSignal, DialogueInSignal, Listening, ListeningIdle, ListeningTalking,
  ListeningTalkingIdle, Muted, Talking, TalkingIdle, MonoInIdle, MonoInNoSignal, MonoInSignal,
  MonoOutIdle, MonoOutNoSignal, MonoOutSignal, StereoInLeftIdleRightIdle, StereoInLeftIdleRightSignal,
  StereoInLeftSignalRightIdle, StereoInLeftSignalRightSignal, StereoOutLeftIdleRightIdle,
  StereoOutLeftIdleRightSignal, StereoOutLeftSignalRightIdle, StereoOutLeftSignalRightSignal,
  StereoIOInIdleOutSignal, StereoIOInIdleOutIdle, StereoIOInSignalOutIdle, StereoIOInSignalOutSignal,
  FBListening, FBListeningIdle, FBListeningTalking, FBListeningTalkingIdle, FBMuted, FBTalking,
  FFListening, FBTalkingIdle, FFListeningIdle, FFListeningTalking, FFListeningTalkingIdle, FFMuted,
  FFTalking, FFTalkingIdle
};
Q_ENUM_NS(VuIconValue)

// Devices. DeviceType has no key for three core models; VQ537 and Omnimed come after DECT.
enum class DeviceType : int {
  // The numbers do not follow the model names: a range test from VQ531 to VQ570T misses VQ537,
  // which is 23. Core rules need the mapped number, which the bridge's constructor gets from
  // deviceTypeMap().ToCore.
  None = 0, VQ534 = 1, Desktop = 2, VQ531 = 3, VQ532 = 4, VQ533 = 5, VQ533P = 6, VQ535 = 7, VQ538 = 8,
  VQ540 = 9, VQ542 = 10, VQ546 = 11, VQ546S = 12, VQ550 = 13, VQ554 = 14, VQ562 = 15, VQ570 = 16,
  VQ570T = 17, SipProxy = 18, Trunk = 19, Ingest = 20, Virtual = 21, DECT = 22, VQ537 = 23, Omnimed = 24
};
Q_ENUM_NS(DeviceType)
enum class Vq531Mode : unsigned { Default = 0, Program = 1 };
Q_ENUM_NS(Vq531Mode)
enum class Vq534BoardType : unsigned { None = 0, AES = 1, Analog = 2, Dante = 3, Dante_Ex = 4, DECT = 5, MIC = 6 };
// The bridge keeps its board slots as a list of these numbers and starts each slot at None; its
// test expects to read 0 there.
Q_ENUM_NS(Vq534BoardType)
enum class Vq534MicBoardGainAdjustingMode : unsigned { ImmediateGainUpdate = 0, ZeroCrossingGainUpdate = 1 };
Q_ENUM_NS(Vq534MicBoardGainAdjustingMode)
enum class Vq5xxDeviceClass : unsigned { Hardware = 0, Emulator = 1 };
Q_ENUM_NS(Vq5xxDeviceClass)
enum class Vq5xxVolumeOffState : unsigned { None = 0, Speaker = 1, Mic = 2, SpeakerMic = 3 };
// The values combine like bits: SpeakerMic 3 is Speaker 1 plus Mic 2.
Q_ENUM_NS(Vq5xxVolumeOffState)
enum class DeviceMode : unsigned { MicAndSpeaker = 0, Headset = 1 };
Q_ENUM_NS(DeviceMode)
enum class NominalLevel : unsigned { Plus6Db = 0, Minus10Db = 1 };
Q_ENUM_NS(NominalLevel)
enum class InputSelect : unsigned { LeftChannel = 0, RightChannel = 1, MixedChannels = 2 };
Q_ENUM_NS(InputSelect)
enum class DeviceMonitoredState : unsigned { NotMonitored = 0, Monitored = 1 };
Q_ENUM_NS(DeviceMonitoredState)
enum class SystemName : int { Undefined = 0, Windows = 1, Linux = 2, FreeBSD = 3, macOS = 4, iOS = 5, Android = 6 };
Q_ENUM_NS(SystemName)

// DECT.
enum class DectRegistrationMode : unsigned { Roaming = 0, Direct = 1, Undefined = 2 };
// Undefined is 2, so a zero-initialised mode reads as Roaming; set Undefined explicitly where the
// mode is not known.
Q_ENUM_NS(DectRegistrationMode)
enum class DectAbonentType : unsigned { Unit = 0, Router = 1 };
Q_ENUM_NS(DectAbonentType)
enum class DectCtrlType : unsigned { DECT_536 = 0, DECT_536N = 1, DECT_536N2 = 2 };
Q_ENUM_NS(DectCtrlType)
enum class DectClientStateParamId : quint8 {
  // The underlying type is one byte wide. The bridge widens to int when it sends
  // DectUnitDisappear, 3, as the first argument of its controller action signal.
  DectButtonRelease = 0, DectButtonPress = 1, DectUnitAppear = 2, DectUnitDisappear = 3, DectBaseInit = 4,
  DectUnitRegistered = 5, DectBaseReset = 6
};
Q_ENUM_NS(DectClientStateParamId)

// SIP and telephone hybrid.
enum class SipStatus : int { None = 0, Disabled = 1, SipRegError = 2, Online = 3, Connecting = 4, Conversation = 5 };
Q_ENUM_NS(SipStatus)
enum class SipCallState : int {
  Null = 0, Calling = 1, Incoming = 2, Early = 3, Connecting = 4, Confirmed = 5, Disconnected = 6
};
Q_ENUM_NS(SipCallState)
enum class SipCallDirection : int { Undefined = 0, Incoming = 1, Outgoing = 2 };
Q_ENUM_NS(SipCallDirection)
enum class CallActionOnBusyAbonent : unsigned { Join = 0, Reject = 1 };
Q_ENUM_NS(CallActionOnBusyAbonent)
// The IPv6 transports are the IPv4 ones plus IPV6_BEGIN.
enum class SipTransportType : int {
  // UDP6 is 128 + 1 = 129 and DTLS6 is 128 + 4 = 132, but the types from SCTP up have no IPv6 key:
  // 128 + 5 = 133 names nothing. IPV6_BEGIN is a key like the others, so a list built from the
  // meta-object contains it unless it is filtered out.
  UNSPECIFIED = 0, UDP = 1, TCP = 2, TLS = 3, DTLS = 4, SCTP = 5, LOOP = 6, DGRAM = 7, START_OTHER = 8,
  IPV6_BEGIN = 128, UDP6 = 129, TCP6 = 130, TLS6 = 131, DTLS6 = 132
};
Q_ENUM_NS(SipTransportType)
enum class TelHybridConferenceMode : int { Off = 0, On = 1 };
Q_ENUM_NS(TelHybridConferenceMode)
enum class TelephoneHybridCallAutoHangup : int { Off = 0, On = 1 };
Q_ENUM_NS(TelephoneHybridCallAutoHangup)
enum class TelephoneHybridAirSwitchMode : unsigned { Manual = 0, Auto = 1 };
Q_ENUM_NS(TelephoneHybridAirSwitchMode)

// Servers, redundancy, trunks and media services.
enum class ServerRedundancyRole : unsigned { A = 0, B = 1 };
Q_ENUM_NS(ServerRedundancyRole)
enum class ServerRedundancyState : unsigned { Inactive = 0, Standby = 1, Active = 2 };
Q_ENUM_NS(ServerRedundancyState)
enum class RedundancyConnectionState : unsigned { Disconnected = 0, ConnectSent = 1, WaitConnect = 2, Connected = 3 };
Q_ENUM_NS(RedundancyConnectionState)
enum class ServerRunningMode : unsigned { Offline = 0, Standalone = 1, Redundancy = 2 };
Q_ENUM_NS(ServerRunningMode)
enum class TrunkRole : unsigned { Master = 0, Partner = 1, Unknown = 2 };
// Unknown is the last value, so a zero-initialised role already reads as Master.
Q_ENUM_NS(TrunkRole)
enum class TrunkOperationMode : unsigned { Conference = 0, Proxy = 1 };
Q_ENUM_NS(TrunkOperationMode)
enum class OmnimedServiceType : unsigned {
  Undefined = 0, Logging = 1, Generator = 2, RtpProxy = 3, SharedMem = 4, AES67 = 5, SysAudio = 6,
  Corvane = 7, HttpStreamer = 8, VoiceRecognition = 9, Meter = 10
};
Q_ENUM_NS(OmnimedServiceType)

// Audio, codecs and streaming. AudioCodecType keeps the media library's numbers.
enum class AudioCodecType : unsigned {
  // The numbers have gaps, so a value is not a position in the key list: position 1 is PCM16Fixed,
  // whose value is 3. The linear PCM formats lie at 15 and below, the bound the validator states
  // for its PCM-only list; CompressedPCM, at 28, falls outside it despite its name.
  Undefined = 0, PCM16Fixed = 3, PCM24Fixed = 7, PCM32Fixed = 11, PCM32Float = 15, OPUS = 27, CompressedPCM = 28
};
Q_ENUM_NS(AudioCodecType)
enum class AudioIoMode : int { Default = 0, MonoIo = 1, MonoIn = 2, MonoOut = 3, StereoIo = 4, StereoIn = 5, StereoOut = 6 };
// Each stereo mode is its mono counterpart plus 3: MonoIn 2, StereoIn 5.
Q_ENUM_NS(AudioIoMode)
enum class AudioResamplerType : int {
  // ByPass is -1, which needs the signed underlying type and cannot index a table.
  // QMetaEnum::keyToValue also returns -1 for an unknown key, so its ok flag must be read to tell
  // the two apart. The same holds for RtpStreamState::Unknown and DbgLevel::NoLevel.
  ByPass = -1, Lin = 0, Bez2 = 1, Bez3 = 2, Chb44 = 3, Bez3f = 4, Bez6 = 5, Lg6 = 6, Soxr = 7
};
Q_ENUM_NS(AudioResamplerType)
enum class StretchBufferType : unsigned { Default = 0, DuplicateDelete = 1, Channels = 2, Soxr = 3, Bypass = 4 };
// Soxr and Bypass are 3 and 4 here but 7 and -1 in AudioResamplerType, which also spells the
// latter ByPass; that matters wherever keys are compared as text.
Q_ENUM_NS(StretchBufferType)
enum class StreamingProtocol : int { RtpOverUdp = 0, RtpOverTcp = 1 };
Q_ENUM_NS(StreamingProtocol)
enum class SourceTransmissionMode : int { Default = 0, ToAll = 1 };
Q_ENUM_NS(SourceTransmissionMode)
// MinVersion and MaxVersion are aliases of Legacy and CompressedLavx.
enum class RtpPayloadProtocolVersion : unsigned {
  // The aliases are keys too: the meta-object lists eight keys for six numbers, and looking up 0
  // gives Legacy, the first key declared with it. A newer version has to raise MaxVersion as well.
  Legacy = 0, LegacyCorrection = 1, MultiPcm = 2, Compressed = 3, CompressedPcm = 4, CompressedLavx = 5,
  MinVersion = 0, MaxVersion = 5
};
Q_ENUM_NS(RtpPayloadProtocolVersion)
enum class RtpStreamState : int { Unknown = -1, None = 0, Ok = 1, Error = 2 };
// Error is 2, so a test for a value above zero would accept a failed stream; compare with Ok.
Q_ENUM_NS(RtpStreamState)
// The Opus library's own application and bandwidth constants.
enum class OpusAppType : unsigned { Voip = 2048, Audio = 2049, RestrictedDelay = 2051 };
// No key is 0, so a value-initialised OpusAppType is not one the library accepts. The same goes
// for OpusBandwidth.
Q_ENUM_NS(OpusAppType)
enum class OpusFrameSize : int {
  // Positions, not durations: MS_20 is 3 and MS_2_5 is 0, so a length in milliseconds has to be
  // looked up from the value.
  MS_2_5 = 0, MS_5 = 1, MS_10 = 2, MS_20 = 3, MS_40 = 4, MS_60 = 5, MS_80 = 6, MS_100 = 7, MS_120 = 8
};
Q_ENUM_NS(OpusFrameSize)
enum class OpusBandwidth : int { NB = 1101, MB = 1102, WB = 1103, SWB = 1104, FB = 1105 };
// The numbers rise from narrowband to fullband without a gap, so two bandwidths can be compared by
// value.
Q_ENUM_NS(OpusBandwidth)
enum class NoiseReductionLevel : unsigned { Low = 0, Moderate = 1, High = 2, VeryHigh = 3 };
Q_ENUM_NS(NoiseReductionLevel)
enum class ETestMode : unsigned {
  // A plain sequence, although LoopAndTone 3 happens to equal Tone 1 plus Loop 2. The pattern
  // fails at once for the second tone: Loop 2 plus Tone2 5 is 7, which is ToneServer, while
  // LoopAndTone2 is 6.
  Off = 0, Tone = 1, Loop = 2, LoopAndTone = 3, LoopBack = 4, Tone2 = 5, LoopAndTone2 = 6, ToneServer = 7,
  Tone2Server = 8, ToneAll = 9, Tone2All = 10, MuteIn = 11, PlayAudioFile = 12
};
Q_ENUM_NS(ETestMode)
enum class AudioSpectrumAnalyzerWindowType : unsigned {
  // MaxType is one past the last window, FlatTop 9, and so equals the number of values before it.
  // It is registered as a key, so a choice list read from the meta-object has to skip it, and a
  // new window has to push it up.
  NotUsed = 0, Dirichlet = 1, Lanczos = 2, Hanning = 3, Hamming = 4, Blackman = 5, Nuttall = 6,
  BlackmanNuttall = 7, BlackmanHarris = 8, FlatTop = 9, MaxType = 10
};
Q_ENUM_NS(AudioSpectrumAnalyzerWindowType)

// Automation and audit.
enum class AutomatonType : int { Full = 0, ConditionOperated = 1 };
Q_ENUM_NS(AutomatonType)
enum class StateMachineField : int { EventTypes = 0, ActionTypes = 1, VariableTypes = 2 };
Q_ENUM_NS(StateMachineField)
enum class AutomationParameterType : int {
  // Some keys, such as IntercomConnectionState and SipStatus, are also the names of enums in this
  // namespace. They can coexist because the enums are scoped.
  Undefined = 0, DeviceId = 1, GpioPinNum = 2, AbonentId = 3, AutomationId = 4, IntercomConnectionState = 5,
  SipStatus = 6, ServerRole = 7, OnOff = 8, SwitchOperation = 9, Direction = 10, UiDeviceId = 11, Message = 12
};
Q_ENUM_NS(AutomationParameterType)
enum class CombinedVariableType : int {
  // Grouped by subject in unbroken ranges: device 0 to 10, abonent 11 to 13, connection 14 to 20,
  // abonent or channel within a connection 21 to 28, server 29. Unknown closes the list at 30, so
  // a zero value means DeviceEnabled, not an unknown variable.
  DeviceEnabled = 0, DeviceTitle = 1, DeviceConnectionState = 2, DeviceType = 3, DeviceMicGain = 4,
  DeviceSpeakerGain = 5, DeviceHeadsetMicGain = 6, DeviceHeadsetSpeakerGain = 7, DeviceGPI = 8, DeviceGPO = 9,
  DeviceLifetime = 10, AbonentEnabled = 11, AbonentTitle = 12, AbonentLifetime = 13, ConnectionTitle = 14,
  ConnectionCommutationType = 15, ConnectionBlockState = 16, ConnectionAutoMuteEnabled = 17,
  ConnectionActivityState = 18, ConnectionAuthor = 19, ConnectionLifetime = 20,
  InConnectionAbonentConnectState = 21, InConnectionAbonentOperationMode = 22, InConnectionAbonentRole = 23,
  InConnectionAbonentSlot = 24, InConnectionAbonentLifetime = 25, InConnectionAbonentPartnerName = 26,
  InConnectionChannelMicGain = 27, InConnectionChannelSpeakerGain = 28, ServerOperationState = 29, Unknown = 30
};
Q_ENUM_NS(CombinedVariableType)
enum class EAuditActionType : unsigned {
  // NotAuditEvent is the last value; zero is a real event, Authorization.
  Authorization = 0, Logout = 1, CreateUser = 2, DeleteUser = 3, ChangeUserRole = 4, ChangeUserName = 5,
  ChangeUserPassword = 6, ResetUserPassword = 7, AbonentEnableDBLogging = 8, LoginDoppelgangerVq5xx = 9,
  NotAuditEvent = 10
};
Q_ENUM_NS(EAuditActionType)

// Users and application. UserValue is a three-state boolean.
enum class UserRole : unsigned { Abonent = 0, Operator = 1, Coordinator = 2, Admin = 3 };
Q_ENUM_NS(UserRole)
enum class UserValue : unsigned { Undefined = 0, False = 1, True = 2 };
// Do not cast from bool: false would become Undefined and true, 1, would become False.
Q_ENUM_NS(UserValue)
enum class UiLanguage : unsigned { en_US = 0, ru_RU = 1 };
Q_ENUM_NS(UiLanguage)
enum class DbgLevel : int {
  NoLevel = -1, ErrorsOnly = 0, ObjsThreads = 1, ConnStatus = 2, Statistics = 3, ProcDetails = 4, Everything = 5
};
Q_ENUM_NS(DbgLevel)
enum class QtQuickBackend : unsigned { Default = 0, Software = 1, OpenGL = 2, Direct3D11 = 3, Direct3D12 = 4 };
Q_ENUM_NS(QtQuickBackend)
enum class WindowBehavior : unsigned { Ordinary = 0, Modal = 1, StaysOnTop = 2 };
Q_ENUM_NS(WindowBehavior)

// The comment categories of the operation-mode choice list; deliberately not in the meta-object.
enum class IntercomOperationModeComment : int {
  // MutableWithTap 3 is WithTap 1 plus Mutable 2, but the pattern ends there: TelephoneHybrid 5 is
  // not Forced 4 with a tap.
  NoComment = 0, WithTap = 1, Mutable = 2, MutableWithTap = 3, Forced = 4, TelephoneHybrid = 5
};

}  // namespace Ui
}  // namespace CorvaneCommon
