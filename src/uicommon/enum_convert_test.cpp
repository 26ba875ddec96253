/*
 * Checks EnumConvert, which turns enum values into display texts and into lists of number/string
 * maps for QML. Texts are checked value by value through a table of calls. Lists are reduced by
 * small helpers to their texts or numbers, or compared as whole maps when the exact keys matter.
 * Lists are either stored in the converter or built at the call, and the translation tests rest on
 * that difference: a stored list keeps the language it was built in, unless the converter follows
 * language changes, while a call-time list uses the current one. Those tests install a catalogue
 * for a C++ scope, so the order in which converters and the catalogue are created decides what
 * each converter should return.
 */
#include "uicommon/enum_convert.h"

#include <gtest/gtest.h>

#include <QtCore/QMetaProperty>
#include <QtTest/QSignalSpy>

#include <functional>

#include "uicommon_testing/gui_test_app.h"
#include "uicommon_testing/test_translation.h"

namespace CorvaneCommon::Ui {
namespace {

using testing_support::EnsureGuiApplication;
using testing_support::ScopedTestCatalogue;

// The cast does no range check, so a number without a matching enumerator reaches the converter
// unchanged. The cases below use this for the fallback: As<DeviceType>(25) must give an empty
// text, and As<DeviceType>(99) in an exclusion list must have no effect.
template <typename E>
E As(int value) {
  return static_cast<E>(value);
}

// Gives one text for each entry, in list order, so comparing the result also checks order and
// length. An entry without the "string" key yields an empty text, just as an entry whose text is
// empty does. Compare with Entry() where that difference matters.
QStringList Texts(const QVariantList& list) {
  QStringList texts;
  for (const QVariant& entry : list) texts << entry.toMap().value(QStringLiteral("string")).toString();
  return texts;
}

// Works like Texts() for the "number" key. A missing or non-numeric value becomes 0, so an
// expected 0 alone does not prove that the key is there.
QList<int> Numbers(const QVariantList& list) {
  QList<int> numbers;
  for (const QVariant& entry : list) numbers << entry.toMap().value(QStringLiteral("number")).toInt();
  return numbers;
}

// Builds the map an entry must equal. Map equality compares keys as well as values, so the role
// key is added only when a role is given: an empty "delegateRole" in a plain entry would make it
// unequal to a converter entry that has no such key.
QVariantMap Entry(int number, const QString& text, const QString& role = QString()) {
  QVariantMap entry{{QStringLiteral("number"), number}, {QStringLiteral("string"), text}};
  if (!role.isEmpty()) entry.insert(QStringLiteral("delegateRole"), role);
  return entry;
}

// GoogleTest builds a new fixture for each TEST_F, so convert_ is fresh every time and is built
// before the test body starts. In a test that installs a catalogue in its body, the stored lists
// of convert_ therefore already exist by then.
class EnumConvertTest : public ::testing::Test {
 protected:
  EnumConvertTest() { EnsureGuiApplication(); }
  EnumConvert convert_;
};

// One table row. The call is a std::function so that rows for different enum types and methods fit
// one array, and the converter is passed in rather than captured. The operation text serves only
// as the failure label.
struct TextCase {
  const char* operation;
  std::function<QString(const EnumConvert&)> call;
  const char* expected;
};

// Pins texts that cannot be derived from the enumerator names: IntercomIoMode::In reads "Talk" and
// DeviceType::Desktop reads "Abonent". An enumerator called Undefined has no common rule either.
// It gives "Undefined" for the connection state, "Without fixation" for the user value and an
// empty text for the audio codec.
TEST_F(EnumConvertTest, EveryTextOperation) {
  using C = EnumConvert;
  // Rows with an empty expected text cover two cases: numbers outside the known values, such as
  // device type 25, and declared enumerators that have no text, such as
  // StretchBufferType::DuplicateDelete. protocolVersionToStr takes a plain number instead of an
  // enum, and 0 and 1 share one text while 3 has none.
  const TextCase cases[] = {
      {"deviceConnectionState 0", [](const C& c) { return c.deviceConnectionStateToStr(As<DeviceConnectionState>(0)); }, "Not configured"},
      {"deviceConnectionState 3", [](const C& c) { return c.deviceConnectionStateToStr(As<DeviceConnectionState>(3)); }, ""},
      {"dectRegistrationMode Direct", [](const C& c) { return c.dectRegistrationModeToStr(DectRegistrationMode::Direct); }, "Direct"},
      {"dectRegistrationMode Undefined", [](const C& c) { return c.dectRegistrationModeToStr(DectRegistrationMode::Undefined); }, ""},
      {"abonentType Group", [](const C& c) { return c.abonentTypeToStr(AbonentType::Group); }, "Group"},
      {"abonentCellType PreAssigned", [](const C& c) { return c.abonentCellTypeToStr(AbonentCellType::PreAssigned); }, "PreAssigned"},
      {"intercomConnectionState Undefined", [](const C& c) { return c.intercomConnectionStateToStr(IntercomConnectionState::Undefined); }, "Undefined"},
      {"intercomConnectionState Tap", [](const C& c) { return c.intercomConnectionStateToStr(IntercomConnectionState::Tap); }, "Tap"},
      {"intercomIoMode In", [](const C& c) { return c.intercomIoModeToStr(IntercomIoMode::In); }, "Talk"},
      {"intercomIoMode Io", [](const C& c) { return c.intercomIoModeToStr(IntercomIoMode::Io); }, "Dialog"},
      {"intercomNetworkStatus 1", [](const C& c) { return c.intercomNetworkStatusToStr(IntercomNetworkStatus::NetConnected); }, "Connected"},
      {"intercomPartnerCaps 1", [](const C& c) { return c.intercomPartnerCaptToStr(IntercomPartnerCaps::WithoutControl); }, "Without control"},
      {"intercomOperationMode Vox", [](const C& c) { return c.intercomOperationModeToStr(IntercomOperationMode::Vox); }, "VOX"},
      {"intercomOperationMode OffTapDialog", [](const C& c) { return c.intercomOperationModeToStr(IntercomOperationMode::OffTapDialog); }, "Dialog (MT)"},
      {"intercomOperationMode 19", [](const C& c) { return c.intercomOperationModeToStr(As<IntercomOperationMode>(19)); }, ""},
      {"intercomOperationModeComment 0", [](const C& c) { return c.intercomOperationModeCommentToStr(As<IntercomOperationModeComment>(0)); }, ""},
      {"intercomOperationModeComment 3", [](const C& c) { return c.intercomOperationModeCommentToStr(As<IntercomOperationModeComment>(3)); }, "Mutable with Tap"},
      {"intercomOperationModeComment 6", [](const C& c) { return c.intercomOperationModeCommentToStr(As<IntercomOperationModeComment>(6)); }, ""},
      {"intercomRole Default", [](const C& c) { return c.intercomRoleToStr(IntercomRole::Default); }, "Participant"},
      {"intercomRole TelephoneHybridAir", [](const C& c) { return c.intercomRoleToStr(IntercomRole::TelephoneHybridAir); }, "Telephone Hybrid"},
      {"intercomTapMode TapDeviceIn", [](const C& c) { return c.intercomTapModeToStr(IntercomTapMode::TapDeviceIn); }, "Microphone"},
      {"serviceTapMode Disabled", [](const C& c) { return c.serviceTapModeToStr(ServiceTapMode::Disabled); }, "Disabled"},
      {"serviceTapMode TapAbonent", [](const C& c) { return c.serviceTapModeToStr(ServiceTapMode::TapAbonent); }, "Abonent"},
      {"serviceTapMode TapDevice", [](const C& c) { return c.serviceTapModeToStr(ServiceTapMode::TapDevice); }, "Device"},
      {"serviceTapMode 9", [](const C& c) { return c.serviceTapModeToStr(As<ServiceTapMode>(9)); }, "Input"},
      {"intercomVoxMode TapDialog", [](const C& c) { return c.intercomVoxModeToStr(IntercomVoxMode::TapDialog); }, "Tap-Dialog"},
      {"eFreeChannelType 0", [](const C& c) { return c.eFreeChannelTypeToStr(As<EFreeChannelSlotType>(0)); }, "Permanent"},
      {"intercomSpeakControlMode Hold", [](const C& c) { return c.intercomSpeakControlModeToStr(IntercomSpeakControlMode::Hold); }, "Hold"},
      {"intercomSpeakControlMode Unavailable", [](const C& c) { return c.intercomSpeakControlModeToStr(IntercomSpeakControlMode::Unavailable); }, ""},
      {"intercomStateControlMode Cycle", [](const C& c) { return c.intercomStateControlModeToStr(IntercomStateControlMode::Cycle); }, "Cycle"},
      {"intercomConnectionType Group", [](const C& c) { return c.intercomConnectionTypeToStr(IntercomConnectionType::GroupConnection); }, "Group"},
      {"intercomCommutationType Intercom", [](const C& c) { return c.intercomCommutationTypeToStr(IntercomCommutationType::Intercom); }, "Intercom"},
      {"deviceType Desktop", [](const C& c) { return c.deviceTypeToStr(DeviceType::Desktop); }, "Abonent"},
      {"deviceType VQ533P", [](const C& c) { return c.deviceTypeToStr(DeviceType::VQ533P); }, "VQ-533 Belt Pack"},
      {"deviceType 25", [](const C& c) { return c.deviceTypeToStr(As<DeviceType>(25)); }, ""},
      {"sipStatus SipRegError", [](const C& c) { return c.sipStatusToStr(SipStatus::SipRegError); }, "Registration error"},
      {"systemName 4", [](const C& c) { return c.systemNameToStr(As<SystemName>(4)); }, "macOS"},
      {"systemName 7", [](const C& c) { return c.systemNameToStr(As<SystemName>(7)); }, ""},
      {"serverRole B", [](const C& c) { return c.serverRoleToStr(ServerRedundancyRole::B); }, "B"},
      {"serverState Standby", [](const C& c) { return c.serverStateToStr(ServerRedundancyState::Standby); }, "Standby"},
      {"redundancyConnectionState WaitConnect", [](const C& c) { return c.redundancyConnectionStateToStr(RedundancyConnectionState::WaitConnect); }, "WaitConnect"},
      {"streamingProtocol Tcp", [](const C& c) { return c.streamingProtocolToStr(StreamingProtocol::RtpOverTcp); }, "TCP"},
      {"callActionOnBusyAbonent Reject", [](const C& c) { return c.callActionOnBusyAbonentToStr(CallActionOnBusyAbonent::Reject); }, "Reject"},
      {"dectAbonentType Router", [](const C& c) { return c.dectAbonentTypeToStr(DectAbonentType::Router); }, "Router"},
      {"dectCtrlType DECT_536N2", [](const C& c) { return c.dectCtrlTypeToStr(DectCtrlType::DECT_536N2); }, "VQ536N2"},
      {"audioIoMode MonoIo", [](const C& c) { return c.audioIoModeToStr(AudioIoMode::MonoIo); }, "Mono In/Out"},
      {"interfaceLanguage ru_RU", [](const C& c) { return c.interfaceLanguageToStr(UiLanguage::ru_RU); }, "Russian"},
      {"noiseReductionLevel VeryHigh", [](const C& c) { return c.noiseReductionLevelToStr(NoiseReductionLevel::VeryHigh); }, "VeryHigh"},
      {"connectionSpecialAbility NoAbility", [](const C& c) { return c.connectionSpecialAbilityToStr(EConnectionSpecialAbility::NoAbility); }, ""},
      {"connectionSpecialAbility AllowingOffPartner", [](const C& c) { return c.connectionSpecialAbilityToStr(EConnectionSpecialAbility::AllowingOffPartner); }, "Allowing to off partner"},
      {"serverRunningMode Redundancy", [](const C& c) { return c.serverRunningModeToStr(ServerRunningMode::Redundancy); }, "Redundancy"},
      {"userRole Admin", [](const C& c) { return c.userRoleToStr(UserRole::Admin); }, "Administrator"},
      {"pageSwitchingMode Combined", [](const C& c) { return c.pageSwitchingModeToStr(EPageSwitchingMode::Combined); }, "Combined"},
      {"isolatedPageMode None", [](const C& c) { return c.isolatedPageModeToStr(EVq5xxIsolatedPageMode::None); }, "None"},
      {"isolatedPageMode 2", [](const C& c) { return c.isolatedPageModeToStr(As<EVq5xxIsolatedPageMode>(2)); }, "Profile mode"},
      {"stretchBufferType DuplicateDelete", [](const C& c) { return c.stretchBufferTypeToStr(StretchBufferType::DuplicateDelete); }, ""},
      {"stretchBufferType Bypass", [](const C& c) { return c.stretchBufferTypeToStr(StretchBufferType::Bypass); }, "Bypass"},
      {"userValue Undefined", [](const C& c) { return c.userValueToStr(UserValue::Undefined); }, "Without fixation"},
      {"protocolVersion 0", [](const C& c) { return c.protocolVersionToStr(0); }, "Legacy 16-bit"},
      {"protocolVersion 1", [](const C& c) { return c.protocolVersionToStr(1); }, "Legacy 16-bit"},
      {"protocolVersion 2", [](const C& c) { return c.protocolVersionToStr(2); }, "Custom PCM"},
      {"protocolVersion 3", [](const C& c) { return c.protocolVersionToStr(3); }, ""},
      {"audioCodecType Undefined", [](const C& c) { return c.audioCodecTypeToStr(AudioCodecType::Undefined); }, ""},
      {"audioCodecType OPUS", [](const C& c) { return c.audioCodecTypeToStr(AudioCodecType::OPUS); }, "Compressed (Opus)"},
      {"audioCodecType 4", [](const C& c) { return c.audioCodecTypeToStr(As<AudioCodecType>(4)); }, ""},
      {"SourceTransmissionMode Default", [](const C& c) { return c.SourceTransmissionModeToStr(SourceTransmissionMode::Default); }, "Direct"},
      {"telHybridConferenceMode On", [](const C& c) { return c.telHybridConferenceModeToStr(TelHybridConferenceMode::On); }, "On"},
      {"telHybridCallAutoHangup Off", [](const C& c) { return c.telHybridCallAutoHangupToStr(TelephoneHybridCallAutoHangup::Off); }, "Off"},
      {"telHybridCallAutoHangup 2", [](const C& c) { return c.telHybridCallAutoHangupToStr(As<TelephoneHybridCallAutoHangup>(2)); }, ""},
      {"telephoneHybridAirSwitchMode Auto", [](const C& c) { return c.telephoneHybridAirSwitchModeToStr(TelephoneHybridAirSwitchMode::Auto); }, "Auto"},
      {"automatonType ConditionOperated", [](const C& c) { return c.automatonTypeToStr(AutomatonType::ConditionOperated); }, "Condition operated"},
      {"intercomConnectionSubtype MultiabonentReferenced", [](const C& c) { return c.intercomConnectionSubtypeToStr(IntercomConnectionSubtype::MultiabonentReferenced); }, "Autogroup"},
      {"audioResamplerType ByPass", [](const C& c) { return c.audioResamplerTypeToStr(AudioResamplerType::ByPass); }, "ByPass"},
      {"audioResamplerType Bez6", [](const C& c) { return c.audioResamplerTypeToStr(AudioResamplerType::Bez6); }, "Bez6 (Recommended)"},
      {"combinedType AbonentTitle", [](const C& c) { return c.combinedTypeToStr(CombinedVariableType::AbonentTitle); }, "Renaming"},
      {"combinedType DeviceGPI", [](const C& c) { return c.combinedTypeToStr(CombinedVariableType::DeviceGPI); }, "GPI"},
      {"combinedType ConnectionAutoMuteEnabled", [](const C& c) { return c.combinedTypeToStr(CombinedVariableType::ConnectionAutoMuteEnabled); }, ""},
      {"combinedType Unknown", [](const C& c) { return c.combinedTypeToStr(CombinedVariableType::Unknown); }, ""},
      {"opusAppType RestrictedDelay", [](const C& c) { return c.opusAppTypeToStr(OpusAppType::RestrictedDelay); }, "Min Delay"},
      {"opusAppType 2050", [](const C& c) { return c.opusAppTypeToStr(As<OpusAppType>(2050)); }, ""},
      {"opusFrameSize MS_2_5", [](const C& c) { return c.opusFrameSizeToStr(OpusFrameSize::MS_2_5); }, "2.5"},
      {"opusBandwidth NB", [](const C& c) { return c.opusBandwidthToStr(OpusBandwidth::NB); }, "Narrow Band (4 kHz)"},
      {"opusBandwidth SWB", [](const C& c) { return c.opusBandwidthToStr(OpusBandwidth::SWB); }, "Super-wide Band (12kHz)"},
      {"incomingConnectionIndication FlashingIcon", [](const C& c) { return c.incomingConnectionIndicationToStr(EIncomingConnectionIndication::FlashingIcon); }, "Flashing icon"},
      {"vq534BoardType Dante_Ex", [](const C& c) { return c.vq534BoardTypeToStr(Vq534BoardType::Dante_Ex); }, "Dante_Ex"},
      {"audioSpectrumAnalyzerWindowType FlatTop", [](const C& c) { return c.audioSpectrumAnalyzerWindowTypeToStr(AudioSpectrumAnalyzerWindowType::FlatTop); }, "FlatTop"},
      {"audioSpectrumAnalyzerWindowType MaxType", [](const C& c) { return c.audioSpectrumAnalyzerWindowTypeToStr(AudioSpectrumAnalyzerWindowType::MaxType); }, ""},
      {"trunkRole Unknown", [](const C& c) { return c.trunkRoleToStr(TrunkRole::Unknown); }, "Unknown"},
      {"trunkOperationMode Proxy", [](const C& c) { return c.trunkOperationModeToStr(TrunkOperationMode::Proxy); }, "Proxy"},
      {"auditActionType Authorization", [](const C& c) { return c.auditActionTypeToStr(EAuditActionType::Authorization); }, "Login"},
      {"auditActionType LoginDoppelgangerVq5xx", [](const C& c) { return c.auditActionTypeToStr(EAuditActionType::LoginDoppelgangerVq5xx); }, "Login doppelganger VQ5xx"},
      {"vq534MicBoardGainAdjustingMode 1", [](const C& c) { return c.vq534MicBoardGainAdjustingModeToStr(Vq534MicBoardGainAdjustingMode::ZeroCrossingGainUpdate); }, "ZeroCrossingGainUpdate"},
      {"omniMedServiceType RtpProxy", [](const C& c) { return c.omniMedServiceTypeToStr(OmnimedServiceType::RtpProxy); }, "Transcoder"},
      {"omniMedServiceType Generator", [](const C& c) { return c.omniMedServiceTypeToStr(OmnimedServiceType::Generator); }, ""},
      {"omniMedServiceType AES67", [](const C& c) { return c.omniMedServiceTypeToStr(OmnimedServiceType::AES67); }, ""},
      {"dbgLevel NoLevel", [](const C& c) { return c.dbgLevelToStr(DbgLevel::NoLevel); }, "No level"},
      {"dbgLevel ProcDetails", [](const C& c) { return c.dbgLevelToStr(DbgLevel::ProcDetails); }, "4 Process details"},
      {"dbgLevel -2", [](const C& c) { return c.dbgLevelToStr(As<DbgLevel>(-2)); }, ""},
      {"commutatorTapControlMode Click", [](const C& c) { return c.commutatorTapControlModeToStr(CommutatorTapControlMode::Click); }, "Click"},
      {"commutatorTapControlMode 3", [](const C& c) { return c.commutatorTapControlModeToStr(As<CommutatorTapControlMode>(3)); }, ""},
      {"qtQuickBackend Direct3D12", [](const C& c) { return c.qtQuickBackendToStr(QtQuickBackend::Direct3D12); }, "Direct3D12"},
      {"windowBehavior StaysOnTop", [](const C& c) { return c.windowBehaviorToStr(WindowBehavior::StaysOnTop); }, "Always on top"},
  };
  // EXPECT lets the loop go on after a mismatch, so one run reports each wrong row by its label. A
  // null QString equals an empty one, so a row expecting "" accepts either.
  for (const TextCase& c : cases) EXPECT_EQ(c.call(convert_), QString::fromUtf8(c.expected)) << c.operation;

  // The free form gives the process-wide instance's text.
  EXPECT_EQ(enumToStr(DeviceType::SipProxy), QStringLiteral("SIP proxy"));
  // A second enum type goes through the same free name, so the argument type has to select the
  // right text function.
  EXPECT_EQ(enumToStr(AudioCodecType::PCM24Fixed), QStringLiteral("PCM Fixed 24-bit"));
}

// Fixes the position of methods in the meta-object, not just their names. Adding, removing or
// moving an invokable shifts the ones after it, and the offsets here must then change as well.
TEST_F(EnumConvertTest, InvokablesInTheirMetaObjectOrder) {
  const QMetaObject* mo = convert_.metaObject();
  EXPECT_STREQ(mo->className(), "CorvaneCommon::Ui::EnumConvert");
  // These two entries are what the QML_SINGLETON and QML_ELEMENT macros write. If one is absent,
  // indexOfClassInfo gives -1, the value is a null pointer, and EXPECT_STREQ reports a failure
  // instead of crashing.
  EXPECT_STREQ(mo->classInfo(mo->indexOfClassInfo("QML.Singleton")).value(), "true");
  EXPECT_STREQ(mo->classInfo(mo->indexOfClassInfo("QML.Element")).value(), "auto");
  // The one signal comes first, then the 126 invokables.
  const int signal = mo->methodOffset();
  // Counting starts at methodOffset(), so the methods inherited from QObject do not affect the
  // positions.
  EXPECT_EQ(mo->method(signal).name(), "languageChanged");
  const int first = signal + 1;
  // methodCount() includes inherited methods, and subtracting first leaves those after the signal.
  // With 126 of them the valid offsets are 0 to 125, which is why the last check below uses 125.
  // The ASSERT stops the test here, since the offsets mean nothing once the count is wrong.
  ASSERT_EQ(mo->methodCount() - first, 126);
  EXPECT_EQ(mo->method(first + 0).name(), "deviceConnectionStateToStr");
  EXPECT_EQ(mo->method(first + 39).name(), "protocolVersionToStr");
  EXPECT_EQ(mo->method(first + 63).name(), "windowBehaviorToStr");
  // The text functions take offsets 0 to 63, 64 in total, and the list functions start right after
  // them.
  EXPECT_EQ(mo->method(first + 64).name(), "getAllStreamingProtocols");
  EXPECT_EQ(mo->method(first + 100).name(), "getAllQtQuickBackend");
  // A default argument gives a shorter form directly after the full one.
  EXPECT_EQ(mo->method(first + 101).methodSignature(),
            "getIntercomOperationModesWithComments(std::vector<CorvaneCommon::Ui::IntercomOperationMode>,bool)");
  // One C++ function with one default argument takes two positions, 101 and 102. Giving another
  // method a default argument would therefore raise the count and move its successors, although no
  // function was added.
  EXPECT_EQ(mo->method(first + 102).methodSignature(),
            "getIntercomOperationModesWithComments(std::vector<CorvaneCommon::Ui::IntercomOperationMode>)");
  EXPECT_EQ(mo->method(first + 125).name(), "getAllWindowBehavior");

  // QML calls through the meta-object with the enum as a number.
  QString text;
  // The call goes by method name and argument type name, so the fully qualified enum name in Q_ARG
  // has to match the one recorded for the parameter. invokeMethod returns false when nothing
  // matches, and the ASSERT then stops before the unset text is compared.
  ASSERT_TRUE(QMetaObject::invokeMethod(&convert_, "deviceTypeToStr", Q_RETURN_ARG(QString, text),
                                        Q_ARG(CorvaneCommon::Ui::DeviceType, DeviceType::VQ537)));
  EXPECT_EQ(text, QStringLiteral("VQ-537"));
}

TEST_F(EnumConvertTest, StoredListsFollowTheDeclarationOrderWithoutTheLeftOutValues) {
  // The value 0 is left out here. getEncodingsExcept({}) in the next test does contain it, with an
  // empty text, which makes seven entries there against six here.
  EXPECT_EQ(Numbers(convert_.getAllEncodings()), (QList<int>{3, 7, 11, 15, 27, 28}));
  const QVariantList ops = convert_.getAllIntercomOperationModes();
  // The values 2 to 18 make 18 - 2 + 1 = 17 entries. The size is asserted first because front()
  // and back() need a list that is not empty.
  ASSERT_EQ(ops.size(), 17);
  EXPECT_EQ(ops.front(), QVariant(Entry(2, "VOX")));
  EXPECT_EQ(ops.back(), QVariant(Entry(18, "Dialog (IT)")));
  EXPECT_EQ(convert_.getAllAudioResamplerTypes().size(), 9);
  // Numbers may be negative: this list starts at -1, so an entry's number is not its index in the
  // list.
  EXPECT_EQ(convert_.getAllAudioResamplerTypes().front(), QVariant(Entry(-1, "ByPass")));
  EXPECT_EQ(convert_.getAllDbgLevels().size(), 6);
  // DbgLevel::NoLevel has a text of its own, "No level", yet the list opens with level 0.
  EXPECT_EQ(convert_.getAllDbgLevels().front(), QVariant(Entry(0, "0 Errors only")));
  // The second entry has an empty text and still keeps its place. A missing text is thus not what
  // removes a value from a stored list.
  EXPECT_EQ(Texts(convert_.getAllStretchBufferTypes()),
            (QStringList{"Default", "", "Channels", "Soxr", "Bypass"}));
  EXPECT_EQ(Texts(convert_.getAllIntercomSpeakControlModes()), (QStringList{"Auto", "Click", "Hold"}));
  // The opposite case: TrunkRole::Unknown does have a text, "Unknown", but is left out of the
  // list.
  EXPECT_EQ(Texts(convert_.getAllTrunkRoles()), (QStringList{"Master", "Partner"}));
  EXPECT_EQ(Texts(convert_.getAllAudioSpectrumAnalyzerWindowTypes()).back(), QStringLiteral("FlatTop"));
  EXPECT_EQ(convert_.getAllAudioSpectrumAnalyzerWindowTypes().size(), 10);
  EXPECT_EQ(Texts(convert_.getAllVq534BoardTypes()),
            (QStringList{"None", "AES", "Analog", "Dante", "Dante_Ex", "DECT", "MIC"}));
  // Together with the texts above, this ties each name to its number, for example "Dante_Ex" to 4.
  // Checking either half alone would miss a swapped pair.
  EXPECT_EQ(Numbers(convert_.getAllVq534BoardTypes()), (QList<int>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(convert_.getAllDectCtrlTypes(),
            (QVariantList{Entry(0, "VQ536"), Entry(1, "VQ536N"), Entry(2, "VQ536N2")}));
  EXPECT_EQ(Texts(convert_.getAllSipSecondLineActions()), (QStringList{"Join", "Reject"}));
  EXPECT_EQ(Texts(convert_.getAllLanguages()), (QStringList{"English", "Russian"}));
  // The numbers have a gap: 2050 is not a member and opusAppTypeToStr gives an empty text for it.
  // Code that walked the range from 2048 to 2051 would add a blank entry.
  EXPECT_EQ(Numbers(convert_.getAllOpusAppTypes()), (QList<int>{2048, 2049, 2051}));
  EXPECT_EQ(Texts(convert_.getAllWindowBehavior()), (QStringList{"Ordinary", "Modal", "Always on top"}));

  // Every stored list has the Part's length.
  const QList<qsizetype> sizes = {
      convert_.getAllStreamingProtocols().size(), convert_.getAllIntercomRoles().size(),
      convert_.getAllIntercomTapModes().size(), convert_.getAllServiceTapModes().size(),
      convert_.getAllIntercomVoxModes().size(), convert_.getAllFreeChannelSlotTypes().size(),
      convert_.getAllIntercomStateControlModes().size(), convert_.getAllNoiseReductionLevel().size(),
      convert_.getAllUserRoles().size(), convert_.getAllPageSwitchingModes().size(),
      convert_.getAllIsolatedPageModes().size(), convert_.getAllUserValues().size(),
      convert_.getAllSourceTransmissionModes().size(), convert_.getAllTelHybridConferenceModes().size(),
      convert_.getAllTelHybridCallAutoHangups().size(), convert_.getAllTelHybridAirSwitchModes().size(),
      convert_.getAllAutomationTypes().size(), convert_.getAllOpusFrameSizes().size(),
      convert_.getAllOpusBandwidths().size(), convert_.getAllIncomingConnectionIndication().size(),
      convert_.getAllTrunkOperationModes().size(), convert_.getAllVq534MicBoardGainAdjustingMode().size(),
      convert_.getAllCommutatorTapControlModes().size(), convert_.getAllQtQuickBackend().size()};
  // The lengths match the calls above by position: 2 streaming protocols, 12 intercom roles, and
  // so on to 5 Qt Quick backends. A new list needs its call and its number at the same place in
  // both.
  EXPECT_EQ(sizes, (QList<qsizetype>{2, 12, 5, 5, 6, 3, 2, 4, 4, 3, 3, 3, 2, 2, 2, 2, 2, 9, 5, 3, 2, 2, 3, 5}));

  // A copy is shared, and changing it leaves the stored list alone.
  QVariantList copy = convert_.getAllEncodings();
  copy.clear();
  EXPECT_EQ(convert_.getAllEncodings().size(), 6);
}

// Covers two opposite kinds of argument. The Except functions take values to leave out and treat
// them as a set, while the functions near the end take the values to include and follow the
// caller's list exactly.
TEST_F(EnumConvertTest, ExceptListsIgnoreDuplicatesAndNonMembers) {
  // Calling without an argument leaves nothing out, so this is the full list of 25 that the two
  // counts below start from.
  const QVariantList all = convert_.getDeviceTypesExcept();
  ASSERT_EQ(all.size(), 25);
  EXPECT_EQ(all.front(), QVariant(Entry(0, "None")));
  EXPECT_EQ(convert_.getDeviceTypesExcept({DeviceType::None, DeviceType::Desktop}).size(), 23);
  // None is named twice but removed once, and 99 matches nothing, so 25 - 1 = 24 remain.
  // Subtracting the length of the argument would wrongly give 22.
  EXPECT_EQ(convert_.getDeviceTypesExcept({DeviceType::None, DeviceType::None, As<DeviceType>(99)}).size(), 24);

  const QVariantList codecs = convert_.getEncodingsExcept({});
  ASSERT_EQ(codecs.size(), 7);
  EXPECT_EQ(codecs.front(), QVariant(Entry(0, "")));
  // Compared with the stored list, 27 and 28 are gone and 0 is present. Call-time lists keep the
  // undefined codec unless the caller excludes it.
  EXPECT_EQ(Numbers(convert_.getEncodingsExcept({AudioCodecType::OPUS, AudioCodecType::CompressedPCM})),
            (QList<int>{0, 3, 7, 11, 15}));
  EXPECT_EQ(Numbers(convert_.getOpusAppTypesExcept({OpusAppType::Audio})), (QList<int>{2048, 2051}));
  EXPECT_EQ(convert_.getOpusFrameSizesExcept({OpusFrameSize::MS_120}).size(), 8);
  EXPECT_EQ(convert_.getOpusBandwidthsExcept({}).size(), 5);
  EXPECT_EQ(Texts(convert_.getStreamingProtocolsExcept({StreamingProtocol::RtpOverTcp})), QStringList{"UDP"});
  // Removing ByPass, whose number is -1, leaves 0 as the first number.
  EXPECT_EQ(Numbers(convert_.getAudioResamplerTypesExcept({AudioResamplerType::ByPass})).front(), 0);
  EXPECT_EQ(Texts(convert_.getFreeChannelSlotTypesExcept({EFreeChannelSlotType::Invisible})),
            (QStringList{"Permanent", "Temporary"}));
  EXPECT_EQ(Texts(convert_.getServerRedundancyStatesExcept({ServerRedundancyState::Standby})),
            (QStringList{"Inactive", "Active"}));
  EXPECT_EQ(convert_.getDeviceConnectionStatesExcept().size(), 3);

  // Here the argument says what to include. Order and repeats are kept, so naming Listen twice
  // gives two entries.
  EXPECT_EQ(Texts(convert_.getIntercomConnectionStates(
                {IntercomConnectionState::Listen, IntercomConnectionState::Listen, IntercomConnectionState::Off})),
            (QStringList{"Listen", "Listen", "Off"}));
  // The result follows the caller's order, 5 before 0, and is not sorted by number or declaration.
  EXPECT_EQ(Numbers(convert_.getIntercomVoxModes({IntercomVoxMode::TapDialog, IntercomVoxMode::OffSpeak})),
            (QList<int>{5, 0}));
}

TEST_F(EnumConvertTest, SortedListsOrderByLowerCasedText) {
  // Lower-casing decides where "Virtual device" goes: compared as "vi" against "vq" it comes
  // before the VQ models. A case-sensitive comparison would put capital Q before small i and move
  // it behind them. A text that is a prefix of another comes first, as "VQ-533" does before
  // "VQ-533 Belt Pack".
  EXPECT_EQ(Texts(convert_.getDeviceTypesSortedExcept()),
            (QStringList{"Abonent", "DECT", "Ingest", "None", "Omnimed", "SIP proxy", "Trunk", "Virtual device",
                         "VQ-531", "VQ-532", "VQ-533", "VQ-533 Belt Pack", "VQ-534", "VQ-535", "VQ-537", "VQ-538",
                         "VQ-540", "VQ-542", "VQ-546", "VQ-546S", "VQ-550", "VQ-554", "VQ-562", "VQ-570",
                         "VQ-570T"}));
  EXPECT_EQ(Texts(convert_.getDeviceTypesSortedExcept({DeviceType::Desktop, DeviceType::DECT})).front(),
            QStringLiteral("Ingest"));
  // "Not configured" is value 0 but comes last, so the text and not the number sets the order.
  EXPECT_EQ(Texts(convert_.getDeviceConnectionStatesSortedExcept()),
            (QStringList{"Connected", "Disconnected", "Not configured"}));
  // The numbers are reversed on purpose: 1 still comes before 0 because "abc" is less than "abd"
  // once both are lower-cased. By character code alone, "ABD" would come first.
  EXPECT_TRUE(EnumConvert::lessByText(Entry(1, "abc"), Entry(0, "ABD")));
  // Texts that differ only in case count as equal, so neither is less. A sort comparator must
  // return false for equal elements, otherwise std::sort has undefined behaviour.
  EXPECT_FALSE(EnumConvert::lessByText(Entry(1, "ABC"), Entry(0, "abc")));
}

// Checks the combined list: each mode is an item, some carry a comment after a dash, and
// separators can be requested between groups.
TEST_F(EnumConvertTest, OperationModesWithComments) {
  std::vector<IntercomOperationMode> modes;
  // Takes the 17 modes 2 to 18, the same range the stored list of operation modes covers.
  for (int m = 2; m <= 18; ++m) modes.push_back(As<IntercomOperationMode>(m));
  const QString dash = QStringLiteral(" \u2013 ");
  // A separator has the number -1 and an empty text, and is told apart from items by its role.
  // Items also carry a role here, unlike the entries of the plain lists.
  const QVariantMap separator = Entry(-1, "", "separator");
  auto item = [](int number, const QString& text) { return QVariant(Entry(number, text, "item")); };
  // The 17 items and 5 separators make 22 entries. A comment is not repeated through a group:
  // "Dialog (M)" shows "Mutable", while "Listen (M)" and "Speak (M)" after it do not. Whether a
  // comment appears therefore depends on the place in the list, since "Listen (M)" requested alone
  // does show it, as the call-time translation test checks.
  const QVariantList expected = {
      item(2, "VOX"),
      item(3, "Tap"),
      item(4, "Dialog"),
      item(5, "Dialog (T)" + dash + "with Tap"),
      separator,
      item(6, "Dialog (MT)" + dash + "Mutable with Tap"),
      separator,
      item(7, "Dialog (M)" + dash + "Mutable"),
      item(8, "Listen (M)"),
      item(9, "Speak (M)"),
      separator,
      item(10, "Dialog (TH)" + dash + "Telephone Hybrid"),
      item(11, "Tap (M)"),
      separator,
      item(12, "Off"),
      separator,
      item(13, "Listen (F)" + dash + "Forced"),
      item(14, "Tap (F)"),
      item(15, "Speak (F)"),
      item(16, "Dialog (F)"),
      item(17, "Dialog (I)"),
      item(18, "Dialog (IT)"),
  };
  EXPECT_EQ(convert_.getIntercomOperationModesWithComments(modes, true), expected);

  QVariantList withoutSeparators = expected;
  // Removes the 5 separators by value, leaving the 17 items. Leaving out the flag in the next call
  // must give exactly these, with their "item" roles and comments unchanged.
  withoutSeparators.removeAll(QVariant(separator));
  EXPECT_EQ(convert_.getIntercomOperationModesWithComments(modes), withoutSeparators);

  // No separator before the first item, whatever its rule.
  for (IntercomOperationMode first : {IntercomOperationMode::Vox, IntercomOperationMode::ForcedOff,
                                      IntercomOperationMode::OffListen, IntercomOperationMode::ForcedDialog}) {
    // Two modes give item, separator, item. The separator belongs to the second Vox: in the full
    // list above, Vox followed by Tap has none between them. The first mode gets none in front,
    // although Vox is also tried in that place.
    const QVariantList list = convert_.getIntercomOperationModesWithComments({first, IntercomOperationMode::Vox}, true);
    // The size is asserted before list[1] is read, and the mode's number is printed to show which
    // round failed.
    ASSERT_EQ(list.size(), 3) << static_cast<int>(first);
    EXPECT_EQ(list[0].toMap().value("delegateRole"), QStringLiteral("item"));
    EXPECT_EQ(list[1], QVariant(separator));
  }
  // An empty request must not leave a lone separator behind.
  EXPECT_TRUE(convert_.getIntercomOperationModesWithComments({}, true).isEmpty());
}

// A converter that follows the application's translators rebuilds its lists at every change and says
// so; the shown lists are notifying properties over the same lists.
TEST_F(EnumConvertTest, AFollowingConverterRemakesItsListsAtALanguageSwitch) {
  EnumConvert following;
  // Following is opt-in. The second converter below never makes this call and serves as the
  // comparison.
  following.followLanguageChanges();
  const EnumConvert keeping;
  // The spy has to be connected before the catalogue is installed, otherwise the first signal
  // would be missed and both counts would be one too low.
  QSignalSpy switched(&following, &EnumConvert::languageChanged);
  {
    // The inner block sets the lifetime of the catalogue: creating it is the first language
    // change, and its destruction at the closing brace is the second.
    ScopedTestCatalogue catalogue;
    ASSERT_TRUE(catalogue.installed());
    // One change must give exactly one signal. The test body runs no event loop, so the signal has
    // to arrive while the catalogue is being installed.
    EXPECT_EQ(switched.count(), 1);
    EXPECT_EQ(Texts(following.getAllLanguages()), (QStringList{"Английский", "Русский"}));
    // Reads the list by property name, as QML does. An unknown name would give an invalid variant
    // and so an empty list, which fails here.
    EXPECT_EQ(Texts(following.property("allLanguages").toList()), (QStringList{"Английский", "Русский"}));
    EXPECT_EQ(Texts(keeping.getAllLanguages()), (QStringList{"English", "Russian"}));
  }
  // Removing the catalogue counts as a change too: the second signal has arrived and the rebuilt
  // list is English again.
  EXPECT_EQ(switched.count(), 2);
  EXPECT_EQ(Texts(following.getAllLanguages()), (QStringList{"English", "Russian"}));
  // Property names do not always mirror the getters: allWindowBehaviors stands beside
  // getAllWindowBehavior. A wrong name gives an invalid property without a notify signal, so it
  // fails with its name shown. QML bindings need that signal to read a list again after a language
  // switch.
  for (const char* name : {"allLanguages", "allWindowBehaviors", "allStreamingProtocols", "allNoiseReductionLevels"}) {
    const QMetaProperty property = following.metaObject()->property(following.metaObject()->indexOfProperty(name));
    EXPECT_TRUE(property.hasNotifySignal()) << name;
    EXPECT_EQ(property.notifySignal().name(), "languageChanged") << name;
  }
}

TEST_F(EnumConvertTest, TranslatedAtCallTimeWhileStoredListsKeepTheirLanguage) {
  // The order of these declarations is the test setup: one converter is built before the catalogue
  // is installed and one after it. Moving either across the catalogue would change the language
  // its stored lists are expected to have.
  const EnumConvert builtBefore;
  ScopedTestCatalogue catalogue;
  ASSERT_TRUE(catalogue.installed());
  const EnumConvert builtAfter;

  // convert_ was built before the catalogue, yet this text is Russian, so single texts are looked
  // up at each call and not kept.
  EXPECT_EQ(convert_.deviceTypeToStr(DeviceType::Desktop), QStringLiteral("Абонент"));
  EXPECT_EQ(convert_.deviceTypeToStr(DeviceType::None), QStringLiteral("Нет"));
  // The English text is "None" for the device type above and for this mode, but the translations
  // differ. The lookup therefore has to tell the two enums apart and cannot go by the source text
  // alone.
  EXPECT_EQ(convert_.isolatedPageModeToStr(EVq5xxIsolatedPageMode::None), QStringLiteral("Без изоляции"));
  EXPECT_EQ(convert_.intercomRoleToStr(IntercomRole::Default), QStringLiteral("Участник"));
  EXPECT_EQ(convert_.serviceTapModeToStr(ServiceTapMode::TapIn), QStringLiteral("Вход"));
  // The shared instance behind the free function also translates at the call.
  EXPECT_EQ(enumToStr(DeviceType::Trunk), QStringLiteral("Транк"));
  // As-is texts stay, although the catalogue has entries for them; texts it lacks stay in English.
  EXPECT_EQ(convert_.intercomOperationModeToStr(IntercomOperationMode::Vox), QStringLiteral("VOX"));
  EXPECT_EQ(convert_.streamingProtocolToStr(StreamingProtocol::RtpOverUdp), QStringLiteral("UDP"));
  EXPECT_EQ(convert_.streamingProtocolToStr(StreamingProtocol::RtpOverTcp), QStringLiteral("TCP"));
  EXPECT_EQ(convert_.serverRoleToStr(ServerRedundancyRole::A), QStringLiteral("A"));
  EXPECT_EQ(convert_.serverRoleToStr(ServerRedundancyRole::B), QStringLiteral("B"));
  EXPECT_EQ(convert_.dectCtrlTypeToStr(DectCtrlType::DECT_536), QStringLiteral("VQ536"));
  EXPECT_EQ(convert_.systemNameToStr(SystemName::Linux), QStringLiteral("Linux"));
  EXPECT_EQ(convert_.vq534BoardTypeToStr(Vq534BoardType::AES), QStringLiteral("AES"));
  EXPECT_EQ(convert_.vq534BoardTypeToStr(Vq534BoardType::MIC), QStringLiteral("MIC"));
  EXPECT_EQ(convert_.deviceTypeToStr(DeviceType::VQ534), QStringLiteral("VQ-534"));
  // The mode text and its comment are both translated before being joined by the dash. As the
  // first entry of its list, this mode shows the comment that it lacks after "Dialog (M)" in the
  // full list.
  EXPECT_EQ(convert_.getIntercomOperationModesWithComments({IntercomOperationMode::OffListen})[0].toMap().value("string"),
            QStringLiteral("Слушать (И) \u2013 Изменяемый"));

  // Stored lists keep the language of their construction; on-call lists follow the new one, and its order.
  EXPECT_EQ(Texts(builtBefore.getAllLanguages()), (QStringList{"English", "Russian"}));
  EXPECT_EQ(Texts(builtAfter.getAllLanguages()), (QStringList{"Английский", "Русский"}));
  // The converter built before the catalogue is used on purpose: its call-time list is translated
  // and then sorted by the Russian texts. "Не настроено" now comes first, while its English form
  // "Not configured" came last.
  EXPECT_EQ(Texts(builtBefore.getDeviceConnectionStatesSortedExcept()),
            (QStringList{"Не настроено", "Отключено", "Подключено"}));
  const QStringList devices = Texts(builtBefore.getDeviceTypesSortedExcept());
  // Makes sure that mid(20) below covers exactly the last five entries, indices 20 to 24.
  ASSERT_EQ(devices.size(), 25);
  // Latin letters sort before Cyrillic ones. "Abonent" led the English list, but as "Абонент" it
  // moves behind the untranslated names, which leaves "DECT" first.
  EXPECT_EQ(devices.front(), QStringLiteral("DECT"));
  // Five device texts are translated here. They follow the 20 Latin ones and are in Russian
  // alphabetical order among themselves.
  EXPECT_EQ(devices.mid(20), (QStringList{"Абонент", "Виртуальное устройство", "Ингест", "Нет", "Транк"}));
}

}  // namespace
}  // namespace CorvaneCommon::Ui
