/*
 * Holds the conversion tables between the core, media and network enums and their UI counterparts,
 * plus one table of names. Each accessor builds its table in a function-local static on the first
 * call, which C++ makes thread-safe, and returns the same constant object from then on, so use
 * during static initialisation elsewhere finds it ready. In an EnumMap the two values after the
 * pair list are the fallbacks for values without a pair: the first is of the left-hand type, the
 * second of the right-hand type. A new enumerator therefore needs its own pair, or it silently
 * becomes the fallback.
 */
#include "uicommon/core_ui_enum_maps.h"

namespace CorvaneCommon::Ui {
namespace core = ::CorvaneCommon;

const EnumMap<core::AbonentCellType, AbonentCellType>& abonentCellTypeMap() {
  using C = core::AbonentCellType;
  using U = AbonentCellType;
  // Regular is both a pair and the fallback on either side, so a result of Regular may also stand
  // for a value without a pair.
  static const EnumMap<C, U> map(
      {{C::Regular, U::Regular}, {C::Enforced, U::Enforced}, {C::PreAssigned, U::PreAssigned}}, C::Regular,
      U::Regular);
  return map;
}

const EnumMap<core::AbonentType, AbonentType>& abonentTypeMap() {
  using C = core::AbonentType;
  using U = AbonentType;
  // A value without a pair is treated as a single Abonent, not as a Group.
  static const EnumMap<C, U> map({{C::Abonent, U::Abonent}, {C::Group, U::Group}}, C::Abonent, U::Abonent);
  return map;
}

const EnumMap<media::AudioCodecType, AudioCodecType>& audioCodecTypeMap() {
  using U = AudioCodecType;
  // The undefined codec has no pair of its own. It reaches Undefined, and comes back, through the
  // fallbacks, as does a codec that is missing from the list.
  static const EnumMap<media::AudioCodecType, U> map(
      {{media::PCM16Fixed, U::PCM16Fixed},
       {media::PCM24Fixed, U::PCM24Fixed},
       {media::PCM32Fixed, U::PCM32Fixed},
       {media::PCM32Float, U::PCM32Float},
       {media::OPUS, U::OPUS},
       {media::CompressedPCM, U::CompressedPCM}},
      media::AudioCodecUndefined, U::Undefined);
  return map;
}

// The core models Vq536, Vq536N and Vq536N2 have no UI key and turn into None.
const EnumMap<core::DeviceType, DeviceType>& deviceTypeMap() {
  using C = core::DeviceType;
  using U = DeviceType;
  // The conversion loses information for models without a pair: Vq536 becomes None, and converting
  // that None back gives C::None, not Vq536. Code that writes a device type back has to keep the
  // core value for such models.
  static const EnumMap<C, U> map({{C::None, U::None},         {C::Vq534, U::VQ534},     {C::Desktop, U::Desktop},
                                  {C::Vq531, U::VQ531},       {C::Vq532, U::VQ532},     {C::Vq533, U::VQ533},
                                  {C::Vq533P, U::VQ533P},     {C::Vq535, U::VQ535},     {C::Vq538, U::VQ538},
                                  {C::Vq540, U::VQ540},       {C::Vq542, U::VQ542},     {C::Vq546, U::VQ546},
                                  {C::Vq546S, U::VQ546S},     {C::Vq550, U::VQ550},     {C::Vq554, U::VQ554},
                                  {C::Vq562, U::VQ562},       {C::Vq570, U::VQ570},     {C::Vq570T, U::VQ570T},
                                  {C::SipProxy, U::SipProxy}, {C::Trunk, U::Trunk},     {C::Ingest, U::Ingest},
                                  {C::Virtual, U::Virtual},   {C::DECT, U::DECT},       {C::Vq537, U::VQ537},
                                  {C::Omnimed, U::Omnimed}},
                                 C::None, U::None);
  return map;
}

const EnumMap<core::EFreeChannelSlotType, EFreeChannelSlotType>& freeChannelSlotTypeMap() {
  using C = core::EFreeChannelSlotType;
  using U = EFreeChannelSlotType;
  // The fallbacks differ between the sides: a core value without a pair becomes Permanent, while a
  // UI value without one becomes Temporary. Converting an unlisted core value there and back
  // therefore yields C::Permanent.
  static const EnumMap<C, U> map(
      {{C::Temporary, U::Temporary}, {C::Permanent, U::Permanent}, {C::Invisible, U::Invisible}}, C::Temporary,
      U::Permanent);
  return map;
}

const EnumMap<core::IntercomCommutationType, IntercomCommutationType>& intercomCommutationTypeMap() {
  using C = core::IntercomCommutationType;
  using U = IntercomCommutationType;
  // Admin is the fallback in both directions.
  static const EnumMap<C, U> map({{C::Admin, U::Admin}, {C::Intercom, U::Intercom}}, C::Admin, U::Admin);
  return map;
}

const EnumMap<core::IntercomConnectionState, IntercomConnectionState>& intercomConnectionStateMap() {
  using C = core::IntercomConnectionState;
  using U = IntercomConnectionState;
  // Disabled and Undefined are linked only through the fallbacks, yet they convert into each
  // other. Any other core state without a pair also becomes Undefined and would come back as
  // Disabled.
  static const EnumMap<C, U> map({{C::Off, U::Off},
                                  {C::Listen, U::Listen},
                                  {C::Speak, U::Speak},
                                  {C::Dialog, U::Dialog},
                                  {C::Tap, U::Tap}},
                                 C::Disabled, U::Undefined);
  return map;
}

const EnumMap<core::IntercomNetworkStatus, IntercomNetworkStatus>& intercomNetworkStatusMap() {
  using C = core::IntercomNetworkStatus;
  using U = IntercomNetworkStatus;
  // A status without a pair counts as disconnected, so an unknown value does not appear as a
  // working connection.
  static const EnumMap<C, U> map({{C::NetDisconnected, U::NetDisconnected}, {C::NetConnected, U::NetConnected}},
                                 C::NetDisconnected, U::NetDisconnected);
  return map;
}

const EnumMap<core::IntercomPartnerCaps, IntercomPartnerCaps>& intercomPartnerCapsMap() {
  using C = core::IntercomPartnerCaps;
  using U = IntercomPartnerCaps;
  // Without a pair, a value is taken as WithControl on both sides.
  static const EnumMap<C, U> map({{C::WithControl, U::WithControl}, {C::WithoutControl, U::WithoutControl}},
                                 C::WithControl, U::WithControl);
  return map;
}

const EnumMap<Media::AudioProcessing::NoiseSuppressionLevel, NoiseReductionLevel>& noiseReductionLevelMap() {
  using C = Media::AudioProcessing::NoiseSuppressionLevel;
  using U = NoiseReductionLevel;
  // An unlisted level falls back to Low, the weakest of the four listed.
  static const EnumMap<C, U> map(
      {{C::Low, U::Low}, {C::Moderate, U::Moderate}, {C::High, U::High}, {C::VeryHigh, U::VeryHigh}}, C::Low,
      U::Low);
  return map;
}

// The last two pairs repeat the MinVersion and MaxVersion aliases and change nothing.
const EnumMap<Network::RtpPayloadProtocolVersion, RtpPayloadProtocolVersion>& rtpPayloadProtocolVersionMap() {
  using U = RtpPayloadProtocolVersion;
  // A version without a pair becomes Legacy, the same value MinVersion stands for, rather than the
  // newest one.
  static const EnumMap<Network::RtpPayloadProtocolVersion, U> map(
      {{Network::RtpProtocolLegacy, U::Legacy},
       {Network::RtpProtocolLegacyCorrection, U::LegacyCorrection},
       {Network::RtpProtocolMultiPcm, U::MultiPcm},
       {Network::RtpProtocolCompressed, U::Compressed},
       {Network::RtpProtocolCompressedPcm, U::CompressedPcm},
       {Network::RtpProtocolCompressedLavx, U::CompressedLavx},
       {Network::RtpProtocolLegacy, U::MinVersion},
       {Network::RtpProtocolCompressedLavx, U::MaxVersion}},
      Network::RtpProtocolLegacy, U::Legacy);
  return map;
}

const EnumMap<ServiceTapMode, IntercomTapMode>& serviceTapModeToTapModeMap() {
  using S = ServiceTapMode;
  using T = IntercomTapMode;
  // S::Disabled has no pair and turns into TapIn, the same result as S::TapIn. A caller that needs
  // to tell them apart has to test for Disabled before converting. In the other direction, a tap
  // mode without a pair becomes Disabled.
  static const EnumMap<S, T> map(
      {{S::TapIn, T::TapIn}, {S::TapOut, T::TapOut}, {S::TapAbonent, T::TapAbonent}, {S::TapDevice, T::TapDevice}},
      S::Disabled, T::TapIn);
  return map;
}

const EnumTextMap& sipCallDirectionNames() {
  // Unlike the enum pairs, this table links texts to plain integers, hence the casts, and it is
  // given no fallback. The texts are keys: changing their spelling changes what a lookup matches.
  static const EnumTextMap map({{L"Incoming", static_cast<int>(SipCallDirection::Incoming)},
                                {L"Outgoing", static_cast<int>(SipCallDirection::Outgoing)}});
  return map;
}

const EnumMap<core::SipCallState, SipCallState>& sipCallStateMap() {
  using C = core::SipCallState;
  using U = SipCallState;
  // The names differ for the idle state: the core's NONE corresponds to the UI's Null. The pair is
  // also the fallback, so an unlisted state looks like no call.
  static const EnumMap<C, U> map({{C::CALLING, U::Calling},
                                  {C::INCOMING, U::Incoming},
                                  {C::EARLY, U::Early},
                                  {C::CONNECTING, U::Connecting},
                                  {C::CONFIRMED, U::Confirmed},
                                  {C::DISCONNECTED, U::Disconnected},
                                  {C::NONE, U::Null}},
                                 C::NONE, U::Null);
  return map;
}

const EnumMap<core::SipStatus, SipStatus>& sipStatusMap() {
  using C = core::SipStatus;
  using U = SipStatus;
  // The fallbacks are not a pair here. A core status without a pair becomes None, but None
  // converts back to C::Disabled, which in turn is shown as U::Disabled, so None does not survive
  // a round trip.
  static const EnumMap<C, U> map({{C::Disabled, U::Disabled},
                                  {C::SipRegError, U::SipRegError},
                                  {C::Online, U::Online},
                                  {C::Connecting, U::Connecting},
                                  {C::Conversation, U::Conversation}},
                                 C::Disabled, U::None);
  return map;
}

const EnumMap<core::StreamingProtocol, StreamingProtocol>& streamingProtocolMap() {
  using C = core::StreamingProtocol;
  using U = StreamingProtocol;
  // UDP is the fallback, so TCP results only from its explicit pair.
  static const EnumMap<C, U> map({{C::RtpOverTcp, U::RtpOverTcp}, {C::RtpOverUdp, U::RtpOverUdp}}, C::RtpOverUdp,
                                 U::RtpOverUdp);
  return map;
}

const EnumMap<core::SystemName, SystemName>& systemNameMap() {
  using C = core::SystemName;
  using U = SystemName;
  // Undefined is listed and is also the fallback, so an unlisted system is reported as Undefined
  // instead of being taken for one of the named ones.
  static const EnumMap<C, U> map({{C::Windows, U::Windows},
                                  {C::Linux, U::Linux},
                                  {C::FreeBSD, U::FreeBSD},
                                  {C::macOS, U::macOS},
                                  {C::iOS, U::iOS},
                                  {C::Android, U::Android},
                                  {C::Undefined, U::Undefined}},
                                 C::Undefined, U::Undefined);
  return map;
}

const EnumMap<core::UiLanguage, UiLanguage>& uiLanguageMap() {
  using C = core::UiLanguage;
  using U = UiLanguage;
  // The core knows only the language, while the UI value also carries a region: en becomes en_US
  // and ru becomes ru_RU. A language without a pair is shown as en_US.
  static const EnumMap<C, U> map({{C::en, U::en_US}, {C::ru, U::ru_RU}}, C::en, U::en_US);
  return map;
}

const EnumMap<core::Vq5xxDeviceClass, Vq5xxDeviceClass>& vq5xxDeviceClassMap() {
  using C = core::Vq5xxDeviceClass;
  using U = Vq5xxDeviceClass;
  // A class without a pair counts as Hardware, so Emulator results only from its explicit pair.
  static const EnumMap<C, U> map({{C::Hardware, U::Hardware}, {C::Emulator, U::Emulator}}, C::Hardware,
                                 U::Hardware);
  return map;
}

const EnumMap<core::WindowBehavior, WindowBehavior>& windowBehaviorMap() {
  using C = core::WindowBehavior;
  using U = WindowBehavior;
  // A behavior without a pair becomes Ordinary, so an unknown value neither makes a window modal
  // nor keeps it on top.
  static const EnumMap<C, U> map(
      {{C::Ordinary, U::Ordinary}, {C::Modal, U::Modal}, {C::StaysOnTop, U::StaysOnTop}}, C::Ordinary, U::Ordinary);
  return map;
}

}  // namespace CorvaneCommon::Ui
