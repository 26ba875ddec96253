/*
 * Turns the UI enums into texts for the user and into lists of entries that hold a number and its
 * text. Each text method translates at the moment of the call, while the ready-made lists keep the
 * texts they were built with. The constructor builds those lists, and the event filter builds them
 * again when the application gets a language change, then emits a signal. That happens just for an
 * object on which followLanguageChanges has been called while the application exists. The methods
 * that take excluded or chosen values build a new list on each call, so they need no such refresh.
 */
#include "uicommon/enum_convert.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QThread>

#include <algorithm>

#include "uicommon/core_ui_enum_maps.h"

namespace CorvaneCommon::Ui {

namespace {

// Gives the list builder a set to test each enumerator against. Repeated values collapse into one,
// and an empty list becomes an empty set, which leaves nothing out.
template <typename E>
std::unordered_set<E> ToSet(const QList<E>& values) {
  return std::unordered_set<E>(values.begin(), values.end());
}

// Works on its own copy, so the list of the caller keeps its order. std::sort is not stable:
// entries whose texts differ in case alone have no fixed order among themselves.
QVariantList Sorted(QVariantList list) {
  std::sort(list.begin(), list.end(), &EnumConvert::lessByText);
  return list;
}

// Lists exactly the values it is given, in their order and with repeats, unlike the builder that
// walks an enum and skips excluded values. EnumTextOperation<E> holds a pointer to the text method
// for E, so the type of the values alone picks the method that is called on texts.
template <typename E>
QVariantList InGivenOrder(const EnumConvert& texts, const std::vector<E>& values) {
  QVariantList list;
  // The size of a std::vector is unsigned, while QList counts in the signed qsizetype.
  list.reserve(static_cast<qsizetype>(values.size()));
  for (E value : values)
    list.append(QVariantMap{{QStringLiteral("number"), static_cast<int>(value)},
                            {QStringLiteral("string"), (texts.*EnumTextOperation<E>::kOperation)(value)}});
  return list;
}

// A row that is no choice. Its number -1 and its empty text are fillers, so a reader of the list
// must tell it from a real mode by delegateRole, which is "item" for the modes.
QVariantMap SeparatorEntry() {
  return {{QStringLiteral("number"), -1},
          {QStringLiteral("string"), QString()},
          {QStringLiteral("delegateRole"), QStringLiteral("separator")}};
}

// The comment category of an operation mode in the choice list with comments.
IntercomOperationModeComment commentOfOperationMode(IntercomOperationMode mode) {
  using M = IntercomOperationMode;
  using C = IntercomOperationModeComment;
  // The default covers modes such as Vox, ListenTap, ListenDialog and the Independent ones.
  // Because of it the compiler does not point out a newly added mode here: it gets no comment
  // until it is given a case.
  switch (mode) {
    case M::ListenTapDialog: return C::WithTap;
    case M::OffListenDialog:
    case M::OffListen:
    case M::OffSpeak:
    case M::OffTap: return C::Mutable;
    case M::OffTapDialog: return C::MutableWithTap;
    case M::ForcedListen:
    case M::ForcedTap:
    case M::ForcedSpeak:
    case M::ForcedDialog: return C::Forced;
    // OffDialog stands apart from the other Off modes above, which count as mutable.
    case M::OffDialog: return C::TelephoneHybrid;
    default: return C::NoComment;
  }
}

}  // namespace

// The lists are ready as soon as the object exists, in the language of the translators installed
// at that time. The constructor does not install the event filter, so an object that must follow
// later changes also needs followLanguageChanges.
EnumConvert::EnumConvert() { buildLists(); }

// Call this from the thread of the application object, after that object has been created.
// Otherwise nothing is installed and the caller is not told. Qt keeps a filter object once in its
// list, so a second call does not double the signals.
void EnumConvert::followLanguageChanges() {
  QCoreApplication* app = QCoreApplication::instance();
  // Without an application there is nothing to watch. The thread test is here because Qt wants a
  // filter and the object it watches to live in the same thread.
  if (app && app->thread() == QThread::currentThread()) app->installEventFilter(this);
}

bool EnumConvert::eventFilter(QObject* watched, QEvent* event) {
  // A filter on the application object also sees the events of the other objects in the main
  // thread, and windows and widgets get a LanguageChange of their own. Without the test of
  // watched, one change of language would rebuild the lists and emit the signal many times.
  if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance()) {
    // The rebuild comes before the signal, so that a receiver that reads the lists in its slot
    // already finds the new texts.
    buildLists();
    emit languageChanged();
  }
  // The base class returns false, which lets the event travel on. Returning true would keep the
  // language change from the application itself.
  return QObject::eventFilter(watched, event);
}

// Replaces each ready-made list as a whole, because the translated texts are stored inside the
// entries. It serves both the first build and each language change, so a new list member needs its
// line here or it stays empty.
void EnumConvert::buildLists() {
  using detail::BuildEnumList;
  // The second argument holds the values to leave out, and empty braces leave out none. Passing
  // *this makes the texts come from this object, which already works while it is being
  // constructed.
  streamingProtocols_ = BuildEnumList<StreamingProtocol>(*this, {});
  sipSecondLineActions_ = BuildEnumList<CallActionOnBusyAbonent>(*this, {});
  dectCtrlTypes_ = BuildEnumList<DectCtrlType>(*this, {});
  // Undefined and Any have texts, so they can be displayed, but they are not offered as a choice.
  intercomOperationModes_ =
      BuildEnumList<IntercomOperationMode>(*this, {IntercomOperationMode::Undefined, IntercomOperationMode::Any});
  intercomRoles_ = BuildEnumList<IntercomRole>(*this, {});
  intercomTapModes_ = BuildEnumList<IntercomTapMode>(*this, {});
  serviceTapModes_ = BuildEnumList<ServiceTapMode>(*this, {});
  intercomVoxModes_ = BuildEnumList<IntercomVoxMode>(*this, {});
  freeChannelSlotTypes_ = BuildEnumList<EFreeChannelSlotType>(*this, {});
  intercomSpeakControlModes_ =
      BuildEnumList<IntercomSpeakControlMode>(*this, {IntercomSpeakControlMode::Unavailable});
  intercomStateControlModes_ = BuildEnumList<IntercomStateControlMode>(*this, {});
  languages_ = BuildEnumList<UiLanguage>(*this, {});
  noiseReductionLevels_ = BuildEnumList<NoiseReductionLevel>(*this, {});
  userRoles_ = BuildEnumList<UserRole>(*this, {});
  pageSwitchingModes_ = BuildEnumList<EPageSwitchingMode>(*this, {});
  isolatedPageModes_ = BuildEnumList<EVq5xxIsolatedPageMode>(*this, {});
  stretchBufferTypes_ = BuildEnumList<StretchBufferType>(*this, {});
  userValues_ = BuildEnumList<UserValue>(*this, {});
  // Undefined has no text in audioCodecTypeToStr and is left out here by name.
  encodings_ = BuildEnumList<AudioCodecType>(*this, {AudioCodecType::Undefined});
  sourceTransmissionModes_ = BuildEnumList<SourceTransmissionMode>(*this, {});
  telHybridConferenceModes_ = BuildEnumList<TelHybridConferenceMode>(*this, {});
  telHybridCallAutoHangups_ = BuildEnumList<TelephoneHybridCallAutoHangup>(*this, {});
  telHybridAirSwitchModes_ = BuildEnumList<TelephoneHybridAirSwitchMode>(*this, {});
  automationTypes_ = BuildEnumList<AutomatonType>(*this, {});
  audioResamplerTypes_ = BuildEnumList<AudioResamplerType>(*this, {});
  opusAppTypes_ = BuildEnumList<OpusAppType>(*this, {});
  opusFrameSizes_ = BuildEnumList<OpusFrameSize>(*this, {});
  opusBandwidths_ = BuildEnumList<OpusBandwidth>(*this, {});
  incomingConnectionIndications_ = BuildEnumList<EIncomingConnectionIndication>(*this, {});
  vq534BoardTypes_ = BuildEnumList<Vq534BoardType>(*this, {});
  // MaxType has no text in its text method either, so it is kept out of the choices.
  spectrumWindowTypes_ =
      BuildEnumList<AudioSpectrumAnalyzerWindowType>(*this, {AudioSpectrumAnalyzerWindowType::MaxType});
  // The role Unknown can still be shown through trunkRoleToStr, it just cannot be picked from this
  // list. The same goes for NoLevel in the debug levels below.
  trunkRoles_ = BuildEnumList<TrunkRole>(*this, {TrunkRole::Unknown});
  trunkOperationModes_ = BuildEnumList<TrunkOperationMode>(*this, {});
  dbgLevels_ = BuildEnumList<DbgLevel>(*this, {DbgLevel::NoLevel});
  micBoardGainModes_ = BuildEnumList<Vq534MicBoardGainAdjustingMode>(*this, {});
  commutatorTapControlModes_ = BuildEnumList<CommutatorTapControlMode>(*this, {});
  qtQuickBackends_ = BuildEnumList<QtQuickBackend>(*this, {});
  windowBehaviors_ = BuildEnumList<WindowBehavior>(*this, {});
}

EnumConvert::~EnumConvert() = default;

// The shared object is built on the first call, and C++ runs that construction once even if
// several threads arrive together. It is const and gets no event filter here, so its ready-made
// lists keep the language of that first call. Its text methods translate anew on each call.
const EnumConvert& globalEnumConvert() {
  static const EnumConvert instance;
  return instance;
}

// Orders two list entries by their lower-case texts, character code by character code and not by
// the rules of a language. Lower case matters: "Virtual device" comes before "VQ-531" because i is
// less than q, while with the case kept the capital Q would come before i. An entry without a text
// counts as empty and sorts first.
bool EnumConvert::lessByText(const QVariant& a, const QVariant& b) {
  const QString key = QStringLiteral("string");
  return a.toMap().value(key).toString().toLower() < b.toMap().value(key).toString().toLower();
}

QString EnumConvert::deviceConnectionStateToStr(DeviceConnectionState conn_state) const {
  // The switch has no default, so a compiler that warns about unhandled enumerators can point to a
  // state added later. Most text methods below are built this way.
  switch (conn_state) {
    case DeviceConnectionState::NotConfigured: return tr("Not configured");
    case DeviceConnectionState::Disconnected: return tr("Disconnected");
    case DeviceConnectionState::Connected: return tr("Connected");
  }
  // Reached when the enum holds a number without an enumerator, for example after a cast. The
  // caller gets an empty text and no error.
  return {};
}

QString EnumConvert::dectRegistrationModeToStr(DectRegistrationMode mode) const {
  switch (mode) {
    case DectRegistrationMode::Roaming: return tr("Roaming");
    case DectRegistrationMode::Direct: return tr("Direct");
    // Named although it has no text, so that the switch stays complete. The result is the empty
    // text below.
    case DectRegistrationMode::Undefined: break;
  }
  return {};
}

QString EnumConvert::abonentTypeToStr(AbonentType abo_type) const {
  switch (abo_type) {
    case AbonentType::Abonent: return tr("Abonent");
    case AbonentType::Group: return tr("Group");
  }
  return {};
}

QString EnumConvert::abonentCellTypeToStr(AbonentCellType abo_cell_type) const {
  switch (abo_cell_type) {
    case AbonentCellType::Regular: return tr("Regular");
    case AbonentCellType::Enforced: return tr("Enforced");
    case AbonentCellType::PreAssigned: return tr("PreAssigned");
  }
  return {};
}

QString EnumConvert::intercomConnectionStateToStr(IntercomConnectionState icom_conn_state) const {
  switch (icom_conn_state) {
    case IntercomConnectionState::Undefined: return tr("Undefined");
    case IntercomConnectionState::Off: return tr("Off");
    case IntercomConnectionState::Listen: return tr("Listen");
    case IntercomConnectionState::Speak: return tr("Speak");
    case IntercomConnectionState::Dialog: return tr("Dialog");
    case IntercomConnectionState::Tap: return tr("Tap");
  }
  return {};
}

QString EnumConvert::intercomIoModeToStr(IntercomIoMode icom_io_mode) const {
  // The words are not the names of the enumerators: In reads as Talk and Out as Listen.
  switch (icom_io_mode) {
    case IntercomIoMode::Io: return tr("Dialog");
    case IntercomIoMode::In: return tr("Talk");
    case IntercomIoMode::Out: return tr("Listen");
  }
  return {};
}

QString EnumConvert::intercomNetworkStatusToStr(IntercomNetworkStatus icom_net_status) const {
  switch (icom_net_status) {
    // The second argument of tr is a note that separates this catalogue entry from the plain
    // "Disconnected" used for devices, so the two can be translated differently. It is never
    // shown: without a translation the user sees "Disconnected".
    case IntercomNetworkStatus::NetDisconnected: return tr("Disconnected", "Not connected");
    case IntercomNetworkStatus::NetConnected: return tr("Connected");
  }
  return {};
}

QString EnumConvert::intercomPartnerCaptToStr(IntercomPartnerCaps icom_caps) const {
  switch (icom_caps) {
    case IntercomPartnerCaps::WithControl: return tr("With control");
    case IntercomPartnerCaps::WithoutControl: return tr("Without control");
  }
  return {};
}

QString EnumConvert::intercomOperationModeToStr(IntercomOperationMode op_mode) const {
  using M = IntercomOperationMode;
  // Eight of these modes read as Dialog, and the letters in brackets tell them apart. They go with
  // the categories of commentOfOperationMode: T is with tap, M mutable, MT both, F forced and TH
  // telephone hybrid. The Independent modes have letters but no category, so a change of letters
  // should be checked against both methods.
  switch (op_mode) {
    case M::Undefined: return tr("Undefined");
    case M::Any: return tr("Any");
    // Taken as it stands in each language, with no catalogue entry.
    case M::Vox: return QStringLiteral("VOX");
    case M::ListenTap: return tr("Tap");
    case M::ListenDialog: return tr("Dialog");
    case M::ListenTapDialog: return tr("Dialog (T)");
    case M::OffTapDialog: return tr("Dialog (MT)");
    case M::OffListenDialog: return tr("Dialog (M)");
    case M::OffListen: return tr("Listen (M)");
    case M::OffSpeak: return tr("Speak (M)");
    case M::OffDialog: return tr("Dialog (TH)");
    case M::OffTap: return tr("Tap (M)");
    // The one Forced mode without the letter F. It has no category either, and the list with
    // comments treats it separately.
    case M::ForcedOff: return tr("Off");
    case M::ForcedListen: return tr("Listen (F)");
    case M::ForcedTap: return tr("Tap (F)");
    case M::ForcedSpeak: return tr("Speak (F)");
    case M::ForcedDialog: return tr("Dialog (F)");
    case M::IndependentDialog: return tr("Dialog (I)");
    case M::IndependentTapDialog: return tr("Dialog (IT)");
  }
  return {};
}

QString EnumConvert::intercomOperationModeCommentToStr(IntercomOperationModeComment comm) const {
  using C = IntercomOperationModeComment;
  switch (comm) {
    // An empty text. The list with comments does not ask for it, because it appends a comment just
    // for categories from 1 to 5.
    case C::NoComment: break;
    case C::WithTap: return tr("with Tap");
    case C::Mutable: return tr("Mutable");
    case C::MutableWithTap: return tr("Mutable with Tap");
    case C::Forced: return tr("Forced");
    case C::TelephoneHybrid: return tr("Telephone Hybrid");
  }
  return {};
}

QString EnumConvert::intercomRoleToStr(IntercomRole role) const {
  using R = IntercomRole;
  switch (role) {
    // The text differs from the name: a default role is shown as Participant.
    case R::Default: return tr("Participant");
    case R::Master: return tr("Master");
    case R::Program: return tr("Program");
    case R::ReplicationMaster: return tr("Replication Master");
    case R::TelephoneHybridAir: return tr("Telephone Hybrid");
    case R::Assistant: return tr("Assistant");
    case R::Reporter: return tr("Reporter");
    case R::InGroupSource: return tr("InGroupSource");
    case R::InGroupDestination: return tr("InGroupDestination");
    case R::InGroupExternal: return tr("InGroupExternal");
    case R::InGroupOut: return tr("InGroupOut");
    case R::InGroupMaster: return tr("InGroupMaster");
  }
  return {};
}

QString EnumConvert::intercomTapModeToStr(IntercomTapMode tap_mode) const {
  switch (tap_mode) {
    case IntercomTapMode::TapIn: return tr("Input");
    case IntercomTapMode::TapOut: return tr("Output");
    case IntercomTapMode::TapAbonent: return tr("Abonent");
    case IntercomTapMode::TapDeviceIn: return tr("Microphone");
    case IntercomTapMode::TapDevice: return tr("Device");
  }
  return {};
}

QString EnumConvert::serviceTapModeToStr(ServiceTapMode tap_mode) const {
  // This test must come before the map. The map gives the same UI value, 0, for Disabled and for
  // TapIn, so without it a disabled tap would be shown with the text of an active one.
  if (tap_mode == ServiceTapMode::Disabled) return tr("Disabled");
  // The other service modes borrow the texts of the intercom tap modes, so a changed wording there
  // shows up here too.
  return intercomTapModeToStr(serviceTapModeToTapModeMap().ToUi(tap_mode));
}

QString EnumConvert::intercomVoxModeToStr(IntercomVoxMode vox_mode) const {
  using V = IntercomVoxMode;
  switch (vox_mode) {
    case V::OffSpeak: return tr("Off-Speak");
    case V::OffDialog: return tr("Off-Dialog");
    case V::ListenSpeak: return tr("Listen-Speak");
    case V::ListenDialog: return tr("Listen-Dialog");
    case V::TapSpeak: return tr("Tap-Speak");
    case V::TapDialog: return tr("Tap-Dialog");
  }
  return {};
}

QString EnumConvert::eFreeChannelTypeToStr(EFreeChannelSlotType type) const {
  switch (type) {
    case EFreeChannelSlotType::Permanent: return tr("Permanent");
    case EFreeChannelSlotType::Temporary: return tr("Temporary");
    case EFreeChannelSlotType::Invisible: return tr("Invisible");
  }
  return {};
}

namespace {
// The speak control modes and the commutator tap control modes share their texts.
QString ControlModeText(int mode) {
  // Works on bare numbers so that two unrelated enums can use it. Both must therefore keep 0, 1
  // and 2 for these meanings: renumbering one of them would change its texts without a compiler
  // message. Any other number gives an empty text.
  switch (mode) {
    // Called through the class, because this function is not a member. The texts thus stay in the
    // EnumConvert context of the catalogue, together with those of the methods.
    case 0: return EnumConvert::tr("Auto");
    case 1: return EnumConvert::tr("Click");
    case 2: return EnumConvert::tr("Hold");
    default: return {};
  }
}
// So do the conference modes and the automatic hang-up of the telephone hybrid.
QString OffOnText(int mode) {
  // Here too the numbers 0 and 1 are the contract with both enums that are cast to int. "Off" has
  // the same catalogue entry as the other plain "Off" texts of this class, so one translation has
  // to fit them all.
  switch (mode) {
    case 0: return EnumConvert::tr("Off");
    case 1: return EnumConvert::tr("On");
    default: return {};
  }
}
}  // namespace

QString EnumConvert::intercomSpeakControlModeToStr(IntercomSpeakControlMode speak_control_mode) const {
  return ControlModeText(static_cast<int>(speak_control_mode));
}

QString EnumConvert::intercomStateControlModeToStr(IntercomStateControlMode state_control_mode) const {
  switch (state_control_mode) {
    case IntercomStateControlMode::Classic: return tr("Classic");
    case IntercomStateControlMode::Cycle: return tr("Cycle");
  }
  return {};
}

QString EnumConvert::intercomConnectionTypeToStr(IntercomConnectionType conn_type) const {
  switch (conn_type) {
    case IntercomConnectionType::PartnerConnection: return tr("Partner Connection");
    // Shares its catalogue entry with the Group of the abonent types, since text and context are
    // the same.
    case IntercomConnectionType::GroupConnection: return tr("Group");
  }
  return {};
}

QString EnumConvert::intercomCommutationTypeToStr(IntercomCommutationType comm_type) const {
  switch (comm_type) {
    case IntercomCommutationType::Admin: return tr("Admin");
    case IntercomCommutationType::Intercom: return tr("Intercom");
  }
  return {};
}

QString EnumConvert::deviceTypeToStr(DeviceType dev_type) const {
  using D = DeviceType;
  // There is a case for each of the 25 device types that the map test counts. A new type needs its
  // text here and its pair in deviceTypeMap, otherwise lookups from the core fall to the default
  // of that map.
  switch (dev_type) {
    case D::None: return tr("None");
    case D::VQ534: return tr("VQ-534");
    // The desktop type is shown to the user as Abonent and not by its own name.
    case D::Desktop: return tr("Abonent");
    case D::VQ531: return tr("VQ-531");
    case D::VQ532: return tr("VQ-532");
    case D::VQ533: return tr("VQ-533");
    case D::VQ533P: return tr("VQ-533 Belt Pack");
    case D::VQ535: return tr("VQ-535");
    case D::VQ538: return tr("VQ-538");
    case D::VQ540: return tr("VQ-540");
    case D::VQ542: return tr("VQ-542");
    case D::VQ546: return tr("VQ-546");
    case D::VQ546S: return tr("VQ-546S");
    case D::VQ550: return tr("VQ-550");
    case D::VQ554: return tr("VQ-554");
    case D::VQ562: return tr("VQ-562");
    case D::VQ570: return tr("VQ-570");
    case D::VQ570T: return tr("VQ-570T");
    case D::SipProxy: return tr("SIP proxy");
    case D::Trunk: return tr("Trunk");
    case D::Ingest: return tr("Ingest");
    case D::Virtual: return tr("Virtual device");
    case D::DECT: return tr("DECT");
    case D::VQ537: return tr("VQ-537");
    case D::Omnimed: return tr("Omnimed");
  }
  return {};
}

QString EnumConvert::sipStatusToStr(SipStatus abo_sip_status) const {
  switch (abo_sip_status) {
    case SipStatus::None: return tr("None");
    case SipStatus::Disabled: return tr("Disabled");
    case SipStatus::SipRegError: return tr("Registration error");
    case SipStatus::Online: return tr("Online");
    case SipStatus::Connecting: return tr("Connecting");
    case SipStatus::Conversation: return tr("Conversation");
  }
  return {};
}

QString EnumConvert::systemNameToStr(SystemName system_name) const {
  // Shows the name of the enumerator itself, read from the Qt meta-object, so renaming an
  // enumerator changes what the user sees. For a number without a name valueToKey returns a null
  // pointer, and fromLatin1 turns that into an empty text, the same answer as in the other
  // methods. The enum must be registered with the Qt meta-object system for this to compile.
  return QString::fromLatin1(QMetaEnum::fromType<SystemName>().valueToKey(static_cast<int>(system_name)));
}

QString EnumConvert::serverRoleToStr(ServerRedundancyRole server_role) const {
  switch (server_role) {
    // The letters are names of the two servers and are not translated.
    case ServerRedundancyRole::A: return QStringLiteral("A");
    case ServerRedundancyRole::B: return QStringLiteral("B");
  }
  return {};
}

QString EnumConvert::serverStateToStr(ServerRedundancyState server_state) const {
  switch (server_state) {
    case ServerRedundancyState::Inactive: return tr("Inactive");
    case ServerRedundancyState::Standby: return tr("Standby");
    case ServerRedundancyState::Active: return tr("Active");
  }
  return {};
}

QString EnumConvert::redundancyConnectionStateToStr(RedundancyConnectionState connection_state) const {
  switch (connection_state) {
    case RedundancyConnectionState::Disconnected: return tr("Disconnected");
    case RedundancyConnectionState::ConnectSent: return tr("ConnectSent");
    case RedundancyConnectionState::WaitConnect: return tr("WaitConnect");
    case RedundancyConnectionState::Connected: return tr("Connected");
  }
  return {};
}

QString EnumConvert::streamingProtocolToStr(StreamingProtocol streaming_protocol) const {
  switch (streaming_protocol) {
    // Shows just the transport; that RTP runs over it is left out of the text.
    case StreamingProtocol::RtpOverUdp: return QStringLiteral("UDP");
    case StreamingProtocol::RtpOverTcp: return QStringLiteral("TCP");
  }
  return {};
}

QString EnumConvert::callActionOnBusyAbonentToStr(CallActionOnBusyAbonent call_action) const {
  switch (call_action) {
    case CallActionOnBusyAbonent::Join: return tr("Join");
    case CallActionOnBusyAbonent::Reject: return tr("Reject");
  }
  return {};
}

QString EnumConvert::dectAbonentTypeToStr(DectAbonentType dect_abonent_type) const {
  switch (dect_abonent_type) {
    case DectAbonentType::Unit: return tr("Unit");
    case DectAbonentType::Router: return tr("Router");
  }
  return {};
}

QString EnumConvert::dectCtrlTypeToStr(DectCtrlType dect_ctrl_type) const {
  switch (dect_ctrl_type) {
    case DectCtrlType::DECT_536: return QStringLiteral("VQ536");
    case DectCtrlType::DECT_536N: return QStringLiteral("VQ536N");
    case DectCtrlType::DECT_536N2: return QStringLiteral("VQ536N2");
  }
  return {};
}

QString EnumConvert::audioIoModeToStr(AudioIoMode io_mode) const {
  switch (io_mode) {
    case AudioIoMode::Default: return tr("Default");
    case AudioIoMode::MonoIo: return tr("Mono In/Out");
    case AudioIoMode::MonoIn: return tr("Mono In");
    case AudioIoMode::MonoOut: return tr("Mono Out");
    case AudioIoMode::StereoIo: return tr("Stereo In/Out");
    case AudioIoMode::StereoIn: return tr("Stereo In");
    case AudioIoMode::StereoOut: return tr("Stereo Out");
  }
  return {};
}

QString EnumConvert::interfaceLanguageToStr(UiLanguage ui_language) const {
  switch (ui_language) {
    // The language names go through tr as well, so they appear in the language in use now and not
    // each in its own.
    case UiLanguage::en_US: return tr("English");
    case UiLanguage::ru_RU: return tr("Russian");
  }
  return {};
}

QString EnumConvert::noiseReductionLevelToStr(NoiseReductionLevel noise_reduction_level_conv) const {
  switch (noise_reduction_level_conv) {
    case NoiseReductionLevel::Low: return tr("Low");
    case NoiseReductionLevel::Moderate: return tr("Moderate");
    case NoiseReductionLevel::High: return tr("High");
    case NoiseReductionLevel::VeryHigh: return tr("VeryHigh");
  }
  return {};
}

QString EnumConvert::connectionSpecialAbilityToStr(EConnectionSpecialAbility connection_special_ability) const {
  using A = EConnectionSpecialAbility;
  switch (connection_special_ability) {
    // The absence of an ability is shown as an empty text and not as a word such as "None".
    case A::NoAbility: break;
    case A::CallPreDefinedNumber: return tr("Telephone book");
    case A::OnAir: return tr("On air");
    case A::OffAir: return tr("Off air");
    case A::HangUp: return tr("Hang up");
    case A::CallAnyNumber: return tr("Call any number");
    case A::AllowingOffPartner: return tr("Allowing to off partner");
    case A::DialAdditionalNumber: return tr("Dial additional number");
    case A::SetSpeakControlMode: return tr("Speak control mode");
  }
  return {};
}

QString EnumConvert::serverRunningModeToStr(ServerRunningMode server_running_mode) const {
  switch (server_running_mode) {
    case ServerRunningMode::Offline: return tr("Offline");
    case ServerRunningMode::Standalone: return tr("Standalone");
    case ServerRunningMode::Redundancy: return tr("Redundancy");
  }
  return {};
}

QString EnumConvert::userRoleToStr(UserRole usr_role) const {
  switch (usr_role) {
    case UserRole::Abonent: return tr("Abonent");
    case UserRole::Operator: return tr("Operator");
    case UserRole::Coordinator: return tr("Coordinator");
    case UserRole::Admin: return tr("Administrator");
  }
  return {};
}

QString EnumConvert::pageSwitchingModeToStr(EPageSwitchingMode mode) const {
  switch (mode) {
    case EPageSwitchingMode::Cycle: return tr("Cycle");
    case EPageSwitchingMode::Shift: return tr("Shift");
    case EPageSwitchingMode::Combined: return tr("Combined");
  }
  return {};
}

QString EnumConvert::isolatedPageModeToStr(EVq5xxIsolatedPageMode mode) const {
  using P = EVq5xxIsolatedPageMode;
  switch (mode) {
    // A catalogue entry of its own: the word may take another form than the other "None" texts.
    case P::None: return tr("None", "IsolatedPageMode");
    case P::SwitchSelfConnectionStateToDefault: return tr("Turn off conversations");
    case P::SwitchPartnerIgnoringStateInConnections: return tr("Profile mode");
  }
  return {};
}

QString EnumConvert::stretchBufferTypeToStr(StretchBufferType type) const {
  switch (type) {
    case StretchBufferType::Default: return tr("Default");
    case StretchBufferType::DuplicateDelete: break;
    case StretchBufferType::Channels: return tr("Channels");
    case StretchBufferType::Soxr: return tr("Soxr");
    case StretchBufferType::Bypass: return tr("Bypass");
  }
  return {};
}

QString EnumConvert::userValueToStr(UserValue value) const {
  switch (value) {
    // Undefined is a real third choice with its own text, which is why buildLists does not leave
    // it out of the user values.
    case UserValue::Undefined: return tr("Without fixation");
    case UserValue::False: return tr("Fixation OFF");
    case UserValue::True: return tr("Fixation ON");
  }
  return {};
}

// Takes a plain number and not the enum, so the default is needed. Versions 0 and 1 share one
// text, 2 has its own, and 3 or more gives an empty text, even for versions that the enum maps
// know.
QString EnumConvert::protocolVersionToStr(quint32 version) const {
  switch (version) {
    case 0:
    case 1: return tr("Legacy 16-bit");
    case 2: return tr("Custom PCM");
    default: return {};
  }
}

QString EnumConvert::audioCodecTypeToStr(AudioCodecType type) const {
  switch (type) {
    case AudioCodecType::Undefined: break;
    case AudioCodecType::PCM16Fixed: return tr("PCM Fixed 16-bit");
    case AudioCodecType::PCM24Fixed: return tr("PCM Fixed 24-bit");
    case AudioCodecType::PCM32Fixed: return tr("PCM Fixed 32-bit");
    case AudioCodecType::PCM32Float: return tr("PCM Float 32-bit");
    case AudioCodecType::OPUS: return tr("Compressed (Opus)");
    case AudioCodecType::CompressedPCM: return tr("Compressed (PCM)");
  }
  return {};
}

QString EnumConvert::SourceTransmissionModeToStr(SourceTransmissionMode mode) const {
  switch (mode) {
    // The default mode is shown by what it means, Direct, and not as "Default" as in some other
    // enums.
    case SourceTransmissionMode::Default: return tr("Direct");
    case SourceTransmissionMode::ToAll: return tr("ToAll");
  }
  return {};
}

QString EnumConvert::telHybridConferenceModeToStr(TelHybridConferenceMode mode) const {
  return OffOnText(static_cast<int>(mode));
}

QString EnumConvert::telHybridCallAutoHangupToStr(TelephoneHybridCallAutoHangup thcah) const {
  return OffOnText(static_cast<int>(thcah));
}

QString EnumConvert::telephoneHybridAirSwitchModeToStr(TelephoneHybridAirSwitchMode mode) const {
  switch (mode) {
    case TelephoneHybridAirSwitchMode::Manual: return tr("Manual");
    case TelephoneHybridAirSwitchMode::Auto: return tr("Auto");
  }
  return {};
}

QString EnumConvert::automatonTypeToStr(AutomatonType type) const {
  switch (type) {
    case AutomatonType::Full: return tr("Full");
    case AutomatonType::ConditionOperated: return tr("Condition operated");
  }
  return {};
}

QString EnumConvert::intercomConnectionSubtypeToStr(IntercomConnectionSubtype subtype) const {
  using S = IntercomConnectionSubtype;
  switch (subtype) {
    case S::None: return tr("None");
    case S::Multiabonent: return tr("Multiabonent");
    // The text has nothing in common with the name of the enumerator, so search for Autogroup to
    // find it from the screen.
    case S::MultiabonentReferenced: return tr("Autogroup");
    case S::Selector: return tr("Selector");
    case S::Proxy: return tr("Proxy");
  }
  return {};
}

QString EnumConvert::audioResamplerTypeToStr(AudioResamplerType type) const {
  using R = AudioResamplerType;
  switch (type) {
    case R::ByPass: return tr("ByPass");
    case R::Lin: return tr("Lin");
    case R::Bez2: return tr("Bez2");
    case R::Bez3: return tr("Bez3");
    case R::Chb44: return tr("Chb44");
    case R::Bez3f: return tr("Bez3f");
    // The hint is part of the text, so it appears wherever this type is shown and has to be kept
    // in translations.
    case R::Bez6: return tr("Bez6 (Recommended)");
    case R::Lg6: return tr("Lg6");
    case R::Soxr: return tr("Soxr");
  }
  return {};
}

QString EnumConvert::combinedTypeToStr(CombinedVariableType type) const {
  using C = CombinedVariableType;
  switch (type) {
    case C::DeviceEnabled: return tr("Device enabled");
    case C::DeviceTitle: return tr("Device title");
    case C::DeviceConnectionState: return tr("Device connection state");
    case C::DeviceType: return tr("Device type");
    case C::DeviceMicGain: return tr("Device mic gain");
    case C::DeviceSpeakerGain: return tr("Device speaker gain");
    case C::DeviceHeadsetMicGain: return tr("Device headset mic gain");
    case C::DeviceHeadsetSpeakerGain: return tr("Device headset speaker gain");
    case C::DeviceGPI: return tr("GPI");
    case C::DeviceGPO: return tr("GPO");
    case C::DeviceLifetime: return tr("Device lifetime");
    case C::AbonentEnabled: return tr("Abonent enabled");
    // Reads as Renaming, while the title of a device is shown as "Device title". The texts of this
    // method cannot be derived from the enumerator names.
    case C::AbonentTitle: return tr("Renaming");
    case C::AbonentLifetime: return tr("Abonent lifetime");
    case C::ConnectionTitle: return tr("Connection title");
    case C::ConnectionCommutationType: return tr("Connection commutation type");
    case C::ConnectionBlockState: return tr("Connection block state");
    // Has no text and gives the same empty answer as Unknown, so a caller cannot tell the two
    // apart by the result.
    case C::ConnectionAutoMuteEnabled: break;
    case C::ConnectionActivityState: return tr("Connection activity state");
    case C::ConnectionAuthor: return tr("Connection author");
    case C::ConnectionLifetime: return tr("Connection lifetime");
    case C::InConnectionAbonentConnectState: return tr("InConnection abonent connect state");
    case C::InConnectionAbonentOperationMode: return tr("InConnection abonent operation mode");
    case C::InConnectionAbonentRole: return tr("InConnection abonent role");
    case C::InConnectionAbonentSlot: return tr("InConnection abonent slot");
    case C::InConnectionAbonentLifetime: return tr("InConnection abonent lifetime");
    case C::InConnectionAbonentPartnerName: return tr("InConnection abonent partner name");
    case C::InConnectionChannelMicGain: return tr("InConnection channel mic gain");
    case C::InConnectionChannelSpeakerGain: return tr("InConnection channel speaker gain");
    case C::ServerOperationState: return tr("Server operation state");
    case C::Unknown: break;
  }
  return {};
}

QString EnumConvert::opusAppTypeToStr(OpusAppType type) const {
  switch (type) {
    case OpusAppType::Voip: return tr("VoIP");
    case OpusAppType::Audio: return tr("Audio");
    case OpusAppType::RestrictedDelay: return tr("Min Delay");
  }
  return {};
}

QString EnumConvert::opusFrameSizeToStr(OpusFrameSize size) const {
  using F = OpusFrameSize;
  switch (size) {
    // The numbers are milliseconds without their unit, which whoever shows them has to add. Going
    // through tr lets a translation write 2.5 with a comma.
    case F::MS_2_5: return tr("2.5");
    case F::MS_5: return tr("5");
    case F::MS_10: return tr("10");
    case F::MS_20: return tr("20");
    case F::MS_40: return tr("40");
    case F::MS_60: return tr("60");
    case F::MS_80: return tr("80");
    case F::MS_100: return tr("100");
    case F::MS_120: return tr("120");
  }
  return {};
}

QString EnumConvert::opusBandwidthToStr(OpusBandwidth bandwidth) const {
  switch (bandwidth) {
    // The figures are audio bandwidths and not sampling rates: in Opus a narrow band of 4 kHz goes
    // with sampling at 8 kHz.
    case OpusBandwidth::NB: return tr("Narrow Band (4 kHz)");
    case OpusBandwidth::MB: return tr("Medium Band (6 kHz)");
    case OpusBandwidth::WB: return tr("Wide Band (8 kHz)");
    case OpusBandwidth::SWB: return tr("Super-wide Band (12kHz)");
    case OpusBandwidth::FB: return tr("Full Band (20kHz)");
  }
  return {};
}

QString EnumConvert::incomingConnectionIndicationToStr(EIncomingConnectionIndication indication) const {
  switch (indication) {
    case EIncomingConnectionIndication::FlashingScreen: return tr("Flashing screen");
    case EIncomingConnectionIndication::FlashingIcon: return tr("Flashing icon");
    case EIncomingConnectionIndication::Off: return tr("Off");
  }
  return {};
}

QString EnumConvert::vq534BoardTypeToStr(Vq534BoardType type) const {
  using B = Vq534BoardType;
  switch (type) {
    case B::None: return tr("None");
    case B::AES: return tr("AES");
    case B::Analog: return tr("Analog");
    case B::Dante: return tr("Dante");
    case B::Dante_Ex: return tr("Dante_Ex");
    case B::DECT: return tr("DECT");
    case B::MIC: return tr("MIC");
  }
  return {};
}

QString EnumConvert::audioSpectrumAnalyzerWindowTypeToStr(AudioSpectrumAnalyzerWindowType type) const {
  using W = AudioSpectrumAnalyzerWindowType;
  switch (type) {
    case W::NotUsed: return tr("NotUsed");
    case W::Dirichlet: return tr("Dirichlet");
    case W::Lanczos: return tr("Lanczos");
    case W::Hanning: return tr("Hanning");
    case W::Hamming: return tr("Hamming");
    case W::Blackman: return tr("Blackman");
    case W::Nuttall: return tr("Nuttall");
    case W::BlackmanNuttall: return tr("BlackmanNuttall");
    case W::BlackmanHarris: return tr("BlackmanHarris");
    case W::FlatTop: return tr("FlatTop");
    // An end marker and no window, so it has no text; buildLists leaves it out of the choices.
    case W::MaxType: break;
  }
  return {};
}

QString EnumConvert::trunkRoleToStr(TrunkRole role) const {
  switch (role) {
    case TrunkRole::Master: return tr("Master");
    case TrunkRole::Partner: return tr("Partner");
    case TrunkRole::Unknown: return tr("Unknown");
  }
  return {};
}

QString EnumConvert::trunkOperationModeToStr(TrunkOperationMode mode) const {
  switch (mode) {
    case TrunkOperationMode::Conference: return tr("Conference");
    case TrunkOperationMode::Proxy: return tr("Proxy");
  }
  return {};
}

QString EnumConvert::auditActionTypeToStr(EAuditActionType type) const {
  using A = EAuditActionType;
  switch (type) {
    // Authorization is shown as Login, to pair with Logout below.
    case A::Authorization: return tr("Login");
    case A::Logout: return tr("Logout");
    case A::CreateUser: return tr("User creation");
    case A::DeleteUser: return tr("User deletion");
    case A::ChangeUserRole: return tr("User role change");
    case A::ChangeUserName: return tr("User name change");
    case A::ChangeUserPassword: return tr("User password change");
    case A::ResetUserPassword: return tr("User password reset");
    case A::AbonentEnableDBLogging: return tr("Abonent enabled DB logging");
    case A::LoginDoppelgangerVq5xx: return tr("Login doppelganger VQ5xx");
    case A::NotAuditEvent: return tr("Not audit event");
  }
  return {};
}

QString EnumConvert::vq534MicBoardGainAdjustingModeToStr(Vq534MicBoardGainAdjustingMode mode) const {
  switch (mode) {
    case Vq534MicBoardGainAdjustingMode::ImmediateGainUpdate: return tr("ImmediateGainUpdate");
    case Vq534MicBoardGainAdjustingMode::ZeroCrossingGainUpdate: return tr("ZeroCrossingGainUpdate");
  }
  return {};
}

QString EnumConvert::omniMedServiceTypeToStr(OmnimedServiceType type) const {
  using O = OmnimedServiceType;
  switch (type) {
    case O::Undefined: return tr("Undefined");
    case O::Logging: return tr("Logging");
    // Generator and AES67 are named with an empty result, which keeps the switch complete for the
    // compiler while the user gets no text for them.
    case O::Generator: break;
    case O::RtpProxy: return tr("Transcoder");
    case O::SharedMem: return tr("ShMemGateway");
    case O::AES67: break;
    case O::SysAudio: return tr("SysAudioGateway");
    case O::Corvane: return tr("CorvaneGateway");
    case O::HttpStreamer: return tr("HttpStreamer");
    case O::VoiceRecognition: return tr("VoiceRecognition");
    case O::Meter: return tr("Meter");
  }
  return {};
}

QString EnumConvert::dbgLevelToStr(DbgLevel level) const {
  switch (level) {
    // Has no leading digit, unlike the six levels below. Those digits are typed into the texts and
    // not computed from the enum, so renumbering the levels would not change them.
    case DbgLevel::NoLevel: return tr("No level");
    case DbgLevel::ErrorsOnly: return tr("0 Errors only");
    case DbgLevel::ObjsThreads: return tr("1 Objects threads");
    case DbgLevel::ConnStatus: return tr("2 Connection status");
    case DbgLevel::Statistics: return tr("3 Statistics");
    case DbgLevel::ProcDetails: return tr("4 Process details");
    case DbgLevel::Everything: return tr("5 Everything");
  }
  return {};
}

QString EnumConvert::commutatorTapControlModeToStr(CommutatorTapControlMode mode) const {
  // Relies on this enum using the same numbers as the speak control modes: 0 for Auto, 1 for Click
  // and 2 for Hold.
  return ControlModeText(static_cast<int>(mode));
}

QString EnumConvert::qtQuickBackendToStr(QtQuickBackend backend) const {
  switch (backend) {
    case QtQuickBackend::Default: return tr("Default");
    case QtQuickBackend::Software: return tr("Software");
    case QtQuickBackend::OpenGL: return tr("OpenGL");
    case QtQuickBackend::Direct3D11: return tr("Direct3D11");
    case QtQuickBackend::Direct3D12: return tr("Direct3D12");
  }
  return {};
}

QString EnumConvert::windowBehaviorToStr(WindowBehavior behavior) const {
  switch (behavior) {
    case WindowBehavior::Ordinary: return tr("Ordinary");
    case WindowBehavior::Modal: return tr("Modal");
    case WindowBehavior::StaysOnTop: return tr("Always on top");
  }
  return {};
}

// Lists the given modes in their order, and the first mode of each comment category also carries
// the words of that category. With Mutable as category 2 and separators on, ListenDialog,
// OffListen and OffSpeak give "Dialog", a separator, "Listen (M) – Mutable" and a plain "Speak
// (M)". The grouping comes from the order of the input: modes of one category should stand
// together, since a later one gets neither comment nor separator.
QVariantList EnumConvert::getIntercomOperationModesWithComments(const std::vector<IntercomOperationMode>& modes,
                                                                bool add_separators) const {
  QVariantList list;
  // One flag per category number. Index 0 stays unused, because the test below starts at 1.
  bool marked[6] = {};
  for (IntercomOperationMode mode : modes) {
    QString text = intercomOperationModeToStr(mode);
    const IntercomOperationModeComment comment = commentOfOperationMode(mode);
    const int category = static_cast<int>(comment);
    // The range is tested before the array is read, so a number outside it cannot reach past the
    // six flags. If the comment enum grows, the array and the bound 5 must grow together, or the
    // new category is never shown.
    if (category >= 1 && category <= 5 && !marked[category]) {
      marked[category] = true;
      // Appended before the mode itself, so the line stands above the group. Category 1 starts
      // without one, and an empty list gets none, so the result never begins with a separator.
      if (category >= 2 && add_separators && !list.isEmpty()) list.append(SeparatorEntry());
      // Joined after translation, with an en dash between the two parts, so the catalogue needs no
      // entry for each pair of mode and comment.
      text += QStringLiteral(" \u2013 ") + intercomOperationModeCommentToStr(comment);
    }
    // Vox and ForcedOff have no category, so the block above did not add a separator for them and
    // they cannot get two. No flag is kept here: if such a mode is given twice, each one not at
    // the start gets its own line.
    if ((mode == IntercomOperationMode::Vox || mode == IntercomOperationMode::ForcedOff) && add_separators &&
        !list.isEmpty())
      list.append(SeparatorEntry());
    // The number is what identifies the choice; the text may carry a comment and changes with the
    // language. Entries from the other list builder here, InGivenOrder, have no delegateRole.
    list.append(QVariantMap{{QStringLiteral("number"), static_cast<int>(mode)},
                            {QStringLiteral("string"), text},
                            {QStringLiteral("delegateRole"), QStringLiteral("item")}});
  }
  return list;
}

// The caller decides which states appear and in what order. An empty vector gives an empty list,
// and a repeated state appears twice.
QVariantList EnumConvert::getIntercomConnectionStates(const std::vector<IntercomConnectionState>& states) const {
  return InGivenOrder(*this, states);
}

QVariantList EnumConvert::getIntercomVoxModes(const std::vector<IntercomVoxMode>& modes) const {
  return InGivenOrder(*this, modes);
}

// Built anew on each call, so the texts are in the current language even if the object does not
// follow language changes. The other methods with excluded values work the same way.
QVariantList EnumConvert::getDeviceTypesExcept(const QList<DeviceType>& exclude_devices) const {
  return BuildEnumList(ToSet(exclude_devices));
}

// Sorted by the translated text, so the order may change with the language and a position in the
// list must not be stored in place of the number.
QVariantList EnumConvert::getDeviceTypesSortedExcept(const QList<DeviceType>& exclude_devices) const {
  return Sorted(BuildEnumList(ToSet(exclude_devices)));
}

QVariantList EnumConvert::getServerRedundancyStatesExcept(const QList<ServerRedundancyState>& exclude_states) const {
  return BuildEnumList(ToSet(exclude_states));
}

QVariantList EnumConvert::getDeviceConnectionStatesExcept(const QList<DeviceConnectionState>& exclude_states) const {
  return BuildEnumList(ToSet(exclude_states));
}

// Same content as the unsorted variant above. With the source texts and nothing excluded, sorting
// gives Connected, Disconnected, Not configured.
QVariantList EnumConvert::getDeviceConnectionStatesSortedExcept(
    const QList<DeviceConnectionState>& exclude_states) const {
  return Sorted(BuildEnumList(ToSet(exclude_states)));
}

QVariantList EnumConvert::getAudioResamplerTypesExcept(const QList<AudioResamplerType>& exclude_types) const {
  return BuildEnumList(ToSet(exclude_types));
}

QVariantList EnumConvert::getFreeChannelSlotTypesExcept(const QList<EFreeChannelSlotType>& exclude_types) const {
  return BuildEnumList(ToSet(exclude_types));
}

// Nothing is added to the values of the caller, whereas buildLists names Undefined for the
// ready-made encodings. A caller who does not want Undefined has to pass it.
QVariantList EnumConvert::getEncodingsExcept(const QList<AudioCodecType>& exclude_codec) const {
  return BuildEnumList(ToSet(exclude_codec));
}

QVariantList EnumConvert::getOpusAppTypesExcept(const QList<OpusAppType>& exclude_types) const {
  return BuildEnumList(ToSet(exclude_types));
}

// Not sorted by text, which would be wrong for numbers: "10" and "100" would come before "2.5".
QVariantList EnumConvert::getOpusFrameSizesExcept(const QList<OpusFrameSize>& exclude_sizes) const {
  return BuildEnumList(ToSet(exclude_sizes));
}

QVariantList EnumConvert::getOpusBandwidthsExcept(const QList<OpusBandwidth>& exclude_bandwidths) const {
  return BuildEnumList(ToSet(exclude_bandwidths));
}

// Naming RtpOverTcp, for example, leaves the UDP entry. The ready-made list of protocols is not
// touched by this.
QVariantList EnumConvert::getStreamingProtocolsExcept(const QList<StreamingProtocol>& exclude_protocols) const {
  return BuildEnumList(ToSet(exclude_protocols));
}

}  // namespace CorvaneCommon::Ui
