/*
 * Gives UI enum values their display texts and packs them into lists of number and text for QML.
 * EnumTextOperation ties an enum type to the EnumConvert member that yields its text, and
 * enumToStr and the BuildEnumList templates call that member through the stored pointer. The
 * static BuildEnumList and enumToStr use the process-wide instance, while the detail version works
 * with the instance it is handed. Stored lists are snapshots that move to a new language only on
 * an instance where followLanguageChanges was called; texts and on-call lists need no such step.
 */
#pragma once
// Display texts and choice lists of the UI enums. The text operations keep no state and read only the
// installed translators and the meta-object, so they may run on any thread; the 38 common choice lists
// are built per instance in the language current at construction, and again at every change of the
// application's translators once the instance follows them (the QML singleton does).

#include <QtCore/QList>
#include <QtCore/QMetaEnum>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <unordered_set>
#include <vector>

#include "uicommon/ui_enums.h"

namespace CorvaneCommon::Ui {

// Four of the stored lists are properties that share the signal languageChanged. QML re-evaluates
// a binding when a property it read notifies, so a binding that only calls an invokable, such as
// getAllUserRoles(), keeps its old list after a language switch.
class EnumConvert : public QObject {
  Q_OBJECT
  Q_CLASSINFO("QML.Element", "auto")
  Q_CLASSINFO("QML.Singleton", "true")
  // The lists that the settings screen shows, as notifying properties: a binding follows a language switch.
  Q_PROPERTY(QVariantList allLanguages READ getAllLanguages NOTIFY languageChanged)
  Q_PROPERTY(QVariantList allWindowBehaviors READ getAllWindowBehavior NOTIFY languageChanged)
  Q_PROPERTY(QVariantList allStreamingProtocols READ getAllStreamingProtocols NOTIFY languageChanged)
  Q_PROPERTY(QVariantList allNoiseReductionLevels READ getAllNoiseReductionLevel NOTIFY languageChanged)

 public:
  EnumConvert();
  ~EnumConvert() override;

  // From now on the lists are rebuilt, and languageChanged emitted, whenever a translator is installed
  // in or removed from the application. On the application's thread, once the application exists.
  void followLanguageChanges();

  // Text operations: a value without a text gives an empty text.
  Q_INVOKABLE QString deviceConnectionStateToStr(CorvaneCommon::Ui::DeviceConnectionState conn_state) const;
  // moc records parameter types as they are written, so the enums are spelt with their full
  // namespace here to match their registered type names. An operation paired with an enum in the
  // table below must stay const and callable with that one value, since it is called through a
  // member pointer on a const instance.
  Q_INVOKABLE QString dectRegistrationModeToStr(CorvaneCommon::Ui::DectRegistrationMode mode) const;
  Q_INVOKABLE QString abonentTypeToStr(CorvaneCommon::Ui::AbonentType abo_type) const;
  Q_INVOKABLE QString abonentCellTypeToStr(CorvaneCommon::Ui::AbonentCellType abo_cell_type) const;
  Q_INVOKABLE QString intercomConnectionStateToStr(CorvaneCommon::Ui::IntercomConnectionState icom_conn_state) const;
  Q_INVOKABLE QString intercomIoModeToStr(CorvaneCommon::Ui::IntercomIoMode icom_io_mode) const;
  Q_INVOKABLE QString intercomNetworkStatusToStr(CorvaneCommon::Ui::IntercomNetworkStatus icom_net_status) const;
  // QML calls these operations by name, at run time. After a rename the compiler reports the table
  // below, but not a QML caller that still uses the old name.
  Q_INVOKABLE QString intercomPartnerCaptToStr(CorvaneCommon::Ui::IntercomPartnerCaps icom_caps) const;
  Q_INVOKABLE QString intercomOperationModeToStr(CorvaneCommon::Ui::IntercomOperationMode op_mode) const;
  Q_INVOKABLE QString intercomOperationModeCommentToStr(CorvaneCommon::Ui::IntercomOperationModeComment comm) const;
  Q_INVOKABLE QString intercomRoleToStr(CorvaneCommon::Ui::IntercomRole role) const;
  Q_INVOKABLE QString intercomTapModeToStr(CorvaneCommon::Ui::IntercomTapMode tap_mode) const;
  // Disabled has its own text; any other value takes the text of its tap mode (TapIn when unpaired).
  Q_INVOKABLE QString serviceTapModeToStr(CorvaneCommon::Ui::ServiceTapMode tap_mode) const;
  Q_INVOKABLE QString intercomVoxModeToStr(CorvaneCommon::Ui::IntercomVoxMode vox_mode) const;
  Q_INVOKABLE QString eFreeChannelTypeToStr(CorvaneCommon::Ui::EFreeChannelSlotType type) const;
  Q_INVOKABLE QString intercomSpeakControlModeToStr(
      CorvaneCommon::Ui::IntercomSpeakControlMode speak_control_mode) const;
  Q_INVOKABLE QString intercomStateControlModeToStr(
      CorvaneCommon::Ui::IntercomStateControlMode state_control_mode) const;
  Q_INVOKABLE QString intercomConnectionTypeToStr(CorvaneCommon::Ui::IntercomConnectionType conn_type) const;
  Q_INVOKABLE QString intercomCommutationTypeToStr(CorvaneCommon::Ui::IntercomCommutationType comm_type) const;
  // The text can differ from the core's name for the same device: number 2 reads "Abonent" while
  // the core calls it "Desktop".
  Q_INVOKABLE QString deviceTypeToStr(CorvaneCommon::Ui::DeviceType dev_type) const;
  Q_INVOKABLE QString sipStatusToStr(CorvaneCommon::Ui::SipStatus abo_sip_status) const;
  // The key name itself, never translated.
  Q_INVOKABLE QString systemNameToStr(CorvaneCommon::Ui::SystemName system_name) const;
  Q_INVOKABLE QString serverRoleToStr(CorvaneCommon::Ui::ServerRedundancyRole server_role) const;
  Q_INVOKABLE QString serverStateToStr(CorvaneCommon::Ui::ServerRedundancyState server_state) const;
  Q_INVOKABLE QString redundancyConnectionStateToStr(
      CorvaneCommon::Ui::RedundancyConnectionState connection_state) const;
  Q_INVOKABLE QString streamingProtocolToStr(CorvaneCommon::Ui::StreamingProtocol streaming_protocol) const;
  Q_INVOKABLE QString callActionOnBusyAbonentToStr(CorvaneCommon::Ui::CallActionOnBusyAbonent call_action) const;
  Q_INVOKABLE QString dectAbonentTypeToStr(CorvaneCommon::Ui::DectAbonentType dect_abonent_type) const;
  Q_INVOKABLE QString dectCtrlTypeToStr(CorvaneCommon::Ui::DectCtrlType dect_ctrl_type) const;
  Q_INVOKABLE QString audioIoModeToStr(CorvaneCommon::Ui::AudioIoMode io_mode) const;
  Q_INVOKABLE QString interfaceLanguageToStr(CorvaneCommon::Ui::UiLanguage ui_language) const;
  Q_INVOKABLE QString noiseReductionLevelToStr(
      CorvaneCommon::Ui::NoiseReductionLevel noise_reduction_level_conv) const;
  Q_INVOKABLE QString connectionSpecialAbilityToStr(
      CorvaneCommon::Ui::EConnectionSpecialAbility connection_special_ability) const;
  Q_INVOKABLE QString serverRunningModeToStr(CorvaneCommon::Ui::ServerRunningMode server_running_mode) const;
  Q_INVOKABLE QString userRoleToStr(CorvaneCommon::Ui::UserRole usr_role) const;
  Q_INVOKABLE QString pageSwitchingModeToStr(CorvaneCommon::Ui::EPageSwitchingMode mode) const;
  Q_INVOKABLE QString isolatedPageModeToStr(CorvaneCommon::Ui::EVq5xxIsolatedPageMode mode) const;
  Q_INVOKABLE QString stretchBufferTypeToStr(CorvaneCommon::Ui::StretchBufferType type) const;
  Q_INVOKABLE QString userValueToStr(CorvaneCommon::Ui::UserValue value) const;
  // 0 and 1 share a text; the compressed versions have none.
  Q_INVOKABLE QString protocolVersionToStr(quint32 version) const;
  Q_INVOKABLE QString audioCodecTypeToStr(CorvaneCommon::Ui::AudioCodecType type) const;
  Q_INVOKABLE QString SourceTransmissionModeToStr(CorvaneCommon::Ui::SourceTransmissionMode mode) const;
  Q_INVOKABLE QString telHybridConferenceModeToStr(CorvaneCommon::Ui::TelHybridConferenceMode mode) const;
  Q_INVOKABLE QString telHybridCallAutoHangupToStr(CorvaneCommon::Ui::TelephoneHybridCallAutoHangup thcah) const;
  Q_INVOKABLE QString telephoneHybridAirSwitchModeToStr(CorvaneCommon::Ui::TelephoneHybridAirSwitchMode mode) const;
  Q_INVOKABLE QString automatonTypeToStr(CorvaneCommon::Ui::AutomatonType type) const;
  Q_INVOKABLE QString intercomConnectionSubtypeToStr(CorvaneCommon::Ui::IntercomConnectionSubtype subtype) const;
  Q_INVOKABLE QString audioResamplerTypeToStr(CorvaneCommon::Ui::AudioResamplerType type) const;
  // One listed value, number 17, has an empty text, so a caller cannot take an empty result for an
  // invalid value.
  Q_INVOKABLE QString combinedTypeToStr(CorvaneCommon::Ui::CombinedVariableType type) const;
  Q_INVOKABLE QString opusAppTypeToStr(CorvaneCommon::Ui::OpusAppType type) const;
  Q_INVOKABLE QString opusFrameSizeToStr(CorvaneCommon::Ui::OpusFrameSize size) const;
  Q_INVOKABLE QString opusBandwidthToStr(CorvaneCommon::Ui::OpusBandwidth bandwidth) const;
  Q_INVOKABLE QString incomingConnectionIndicationToStr(
      CorvaneCommon::Ui::EIncomingConnectionIndication indication) const;
  Q_INVOKABLE QString vq534BoardTypeToStr(CorvaneCommon::Ui::Vq534BoardType type) const;
  Q_INVOKABLE QString audioSpectrumAnalyzerWindowTypeToStr(
      CorvaneCommon::Ui::AudioSpectrumAnalyzerWindowType type) const;
  Q_INVOKABLE QString trunkRoleToStr(CorvaneCommon::Ui::TrunkRole role) const;
  Q_INVOKABLE QString trunkOperationModeToStr(CorvaneCommon::Ui::TrunkOperationMode mode) const;
  Q_INVOKABLE QString auditActionTypeToStr(CorvaneCommon::Ui::EAuditActionType type) const;
  Q_INVOKABLE QString vq534MicBoardGainAdjustingModeToStr(
      CorvaneCommon::Ui::Vq534MicBoardGainAdjustingMode mode) const;
  Q_INVOKABLE QString omniMedServiceTypeToStr(CorvaneCommon::Ui::OmnimedServiceType type) const;
  Q_INVOKABLE QString dbgLevelToStr(CorvaneCommon::Ui::DbgLevel level) const;
  Q_INVOKABLE QString commutatorTapControlModeToStr(CorvaneCommon::Ui::CommutatorTapControlMode mode) const;
  Q_INVOKABLE QString qtQuickBackendToStr(CorvaneCommon::Ui::QtQuickBackend backend) const;
  Q_INVOKABLE QString windowBehaviorToStr(CorvaneCommon::Ui::WindowBehavior behavior) const;

  // The stored lists: an implicitly shared copy each.
  Q_INVOKABLE QVariantList getAllStreamingProtocols() const { return streamingProtocols_; }
  // Like every getter of this group it returns by value: a list fetched before a language change
  // keeps its old texts, and the caller must fetch it again after languageChanged. Changing the
  // returned list leaves the stored one as it was.
  Q_INVOKABLE QVariantList getAllSipSecondLineActions() const { return sipSecondLineActions_; }
  Q_INVOKABLE QVariantList getAllDectCtrlTypes() const { return dectCtrlTypes_; }
  Q_INVOKABLE QVariantList getAllIntercomOperationModes() const { return intercomOperationModes_; }
  Q_INVOKABLE QVariantList getAllIntercomRoles() const { return intercomRoles_; }
  Q_INVOKABLE QVariantList getAllIntercomTapModes() const { return intercomTapModes_; }
  Q_INVOKABLE QVariantList getAllServiceTapModes() const { return serviceTapModes_; }
  Q_INVOKABLE QVariantList getAllIntercomVoxModes() const { return intercomVoxModes_; }
  // On an instance that does not follow language changes, this list and
  // getFreeChannelSlotTypesExcept() can show different languages, because the latter is built at
  // the call.
  Q_INVOKABLE QVariantList getAllFreeChannelSlotTypes() const { return freeChannelSlotTypes_; }
  Q_INVOKABLE QVariantList getAllIntercomSpeakControlModes() const { return intercomSpeakControlModes_; }
  Q_INVOKABLE QVariantList getAllIntercomStateControlModes() const { return intercomStateControlModes_; }
  // Reads the property allLanguages. In QML a binding should use the property, since a direct call
  // does not subscribe to languageChanged.
  Q_INVOKABLE QVariantList getAllLanguages() const { return languages_; }
  Q_INVOKABLE QVariantList getAllNoiseReductionLevel() const { return noiseReductionLevels_; }
  Q_INVOKABLE QVariantList getAllUserRoles() const { return userRoles_; }
  Q_INVOKABLE QVariantList getAllPageSwitchingModes() const { return pageSwitchingModes_; }
  Q_INVOKABLE QVariantList getAllIsolatedPageModes() const { return isolatedPageModes_; }
  Q_INVOKABLE QVariantList getAllStretchBufferTypes() const { return stretchBufferTypes_; }
  Q_INVOKABLE QVariantList getAllUserValues() const { return userValues_; }
  Q_INVOKABLE QVariantList getAllEncodings() const { return encodings_; }
  Q_INVOKABLE QVariantList getAllSourceTransmissionModes() const { return sourceTransmissionModes_; }
  Q_INVOKABLE QVariantList getAllTelHybridConferenceModes() const { return telHybridConferenceModes_; }
  Q_INVOKABLE QVariantList getAllTelHybridCallAutoHangups() const { return telHybridCallAutoHangups_; }
  Q_INVOKABLE QVariantList getAllTelHybridAirSwitchModes() const { return telHybridAirSwitchModes_; }
  Q_INVOKABLE QVariantList getAllAutomationTypes() const { return automationTypes_; }
  Q_INVOKABLE QVariantList getAllAudioResamplerTypes() const { return audioResamplerTypes_; }
  Q_INVOKABLE QVariantList getAllOpusAppTypes() const { return opusAppTypes_; }
  Q_INVOKABLE QVariantList getAllOpusFrameSizes() const { return opusFrameSizes_; }
  Q_INVOKABLE QVariantList getAllOpusBandwidths() const { return opusBandwidths_; }
  Q_INVOKABLE QVariantList getAllIncomingConnectionIndication() const { return incomingConnectionIndications_; }
  Q_INVOKABLE QVariantList getAllVq534BoardTypes() const { return vq534BoardTypes_; }
  Q_INVOKABLE QVariantList getAllAudioSpectrumAnalyzerWindowTypes() const { return spectrumWindowTypes_; }
  Q_INVOKABLE QVariantList getAllTrunkRoles() const { return trunkRoles_; }
  Q_INVOKABLE QVariantList getAllTrunkOperationModes() const { return trunkOperationModes_; }
  Q_INVOKABLE QVariantList getAllDbgLevels() const { return dbgLevels_; }
  Q_INVOKABLE QVariantList getAllVq534MicBoardGainAdjustingMode() const { return micBoardGainModes_; }
  Q_INVOKABLE QVariantList getAllCommutatorTapControlModes() const { return commutatorTapControlModes_; }
  Q_INVOKABLE QVariantList getAllQtQuickBackend() const { return qtQuickBackends_; }

  // Lists built on every call, in the language current at the call.
  Q_INVOKABLE QVariantList getIntercomOperationModesWithComments(
      const std::vector<CorvaneCommon::Ui::IntercomOperationMode>& modes, bool add_separators = false) const;
  Q_INVOKABLE QVariantList getIntercomConnectionStates(
      const std::vector<CorvaneCommon::Ui::IntercomConnectionState>& states) const;
  Q_INVOKABLE QVariantList getIntercomVoxModes(const std::vector<CorvaneCommon::Ui::IntercomVoxMode>& modes) const;
  // For a defaulted argument moc also registers a form without it, so QML may call this with no
  // list at all.
  Q_INVOKABLE QVariantList getDeviceTypesExcept(
      const QList<CorvaneCommon::Ui::DeviceType>& exclude_devices = {}) const;
  Q_INVOKABLE QVariantList getDeviceTypesSortedExcept(
      const QList<CorvaneCommon::Ui::DeviceType>& exclude_devices = {}) const;
  Q_INVOKABLE QVariantList getServerRedundancyStatesExcept(
      const QList<CorvaneCommon::Ui::ServerRedundancyState>& exclude_states = {}) const;
  Q_INVOKABLE QVariantList getDeviceConnectionStatesExcept(
      const QList<CorvaneCommon::Ui::DeviceConnectionState>& exclude_states = {}) const;
  Q_INVOKABLE QVariantList getDeviceConnectionStatesSortedExcept(
      const QList<CorvaneCommon::Ui::DeviceConnectionState>& exclude_states = {}) const;
  Q_INVOKABLE QVariantList getAudioResamplerTypesExcept(
      const QList<CorvaneCommon::Ui::AudioResamplerType>& exclude_types = {}) const;
  Q_INVOKABLE QVariantList getFreeChannelSlotTypesExcept(
      const QList<CorvaneCommon::Ui::EFreeChannelSlotType>& exclude_types = {}) const;
  // Undefined is listed unless excluded.
  Q_INVOKABLE QVariantList getEncodingsExcept(const QList<CorvaneCommon::Ui::AudioCodecType>& exclude_codec) const;
  // There is no default here, nor in the two functions that follow, so the caller must pass a list
  // even when it is empty.
  Q_INVOKABLE QVariantList getOpusAppTypesExcept(const QList<CorvaneCommon::Ui::OpusAppType>& exclude_types) const;
  Q_INVOKABLE QVariantList getOpusFrameSizesExcept(
      const QList<CorvaneCommon::Ui::OpusFrameSize>& exclude_sizes) const;
  Q_INVOKABLE QVariantList getOpusBandwidthsExcept(
      const QList<CorvaneCommon::Ui::OpusBandwidth>& exclude_bandwidths) const;
  Q_INVOKABLE QVariantList getStreamingProtocolsExcept(
      const QList<CorvaneCommon::Ui::StreamingProtocol>& exclude_protocols = {}) const;

  // Returns a stored list, although it stands after the ones built on call. It is the one list
  // getter that is not const, so it cannot be called through globalEnumConvert(), whose reference
  // is const.
  Q_INVOKABLE QVariantList getAllWindowBehavior() { return windowBehaviors_; }

  // The choice list of E in declaration order, without the values in exclude; texts in the current language.
  template <typename E>
  static QVariantList BuildEnumList(const std::unordered_set<E>& exclude = {});

  // Orders choice-list entries by their lower-cased "string", in UTF-16 code units.
  static bool lessByText(const QVariant& a, const QVariant& b);

 signals:
  // The interface language changed: the lists hold its texts, and texts asked for now are in it.
  void languageChanged();

 protected:
  // Qt sends the application object a QEvent::LanguageChange when a translator is installed or
  // removed, and a filter on that object sees it. An event filter works only if it lives in the
  // thread of the object it watches, hence the thread rule of followLanguageChanges. Returning
  // true would keep the event from the watched object.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Can run more than once on an instance, so it must replace the lists: appending would double
  // the entries at the first language change. It has to finish before languageChanged is emitted,
  // because directly connected handlers and bindings read the lists again during the signal.
  void buildLists();

  // No lock guards these lists. On an instance that follows language changes they are rewritten on
  // the application's thread, so the getters belong on that thread too, unlike the text
  // operations. A new stored list needs a member here, a getter and a step in buildLists, and a
  // notifying property if bindings are to follow it.
  QVariantList streamingProtocols_, sipSecondLineActions_, dectCtrlTypes_, intercomOperationModes_,
      intercomRoles_, intercomTapModes_, serviceTapModes_, intercomVoxModes_, freeChannelSlotTypes_,
      intercomSpeakControlModes_, intercomStateControlModes_, languages_, noiseReductionLevels_, userRoles_,
      pageSwitchingModes_, isolatedPageModes_, stretchBufferTypes_, userValues_, encodings_,
      sourceTransmissionModes_, telHybridConferenceModes_, telHybridCallAutoHangups_, telHybridAirSwitchModes_,
      automationTypes_, audioResamplerTypes_, opusAppTypes_, opusFrameSizes_, opusBandwidths_,
      incomingConnectionIndications_, vq534BoardTypes_, spectrumWindowTypes_, trunkRoles_, trunkOperationModes_,
      dbgLevels_, micBoardGainModes_, commutatorTapControlModes_, qtQuickBackends_, windowBehaviors_;
};

// The text operation of each UI enum, for enumToStr and BuildEnumList.
template <typename E>
struct EnumTextOperation;
// Since kOperation is auto, the operation must not be overloaded: the address of an overloaded
// name has no single type to deduce. The primary template is only declared, so using an enum
// without an entry fails to compile. For example, the entry for TrunkRole makes enumToStr(value)
// call trunkRoleToStr(value). protocolVersionToStr takes a plain quint32 and therefore has no
// entry.
#define ORV_UI_ENUM_TEXT(Enum, operation)                          \
  template <>                                                      \
  struct EnumTextOperation<Enum> {                                 \
    static constexpr auto kOperation = &EnumConvert::operation;    \
  };
// One entry per enum, as a second would redefine the specialisation. A wrong pairing is reported
// only where the enum is first used with enumToStr or BuildEnumList, because one enum type does
// not convert to another and the call then fails to compile.
ORV_UI_ENUM_TEXT(DeviceConnectionState, deviceConnectionStateToStr)
ORV_UI_ENUM_TEXT(DectRegistrationMode, dectRegistrationModeToStr)
ORV_UI_ENUM_TEXT(AbonentType, abonentTypeToStr)
ORV_UI_ENUM_TEXT(AbonentCellType, abonentCellTypeToStr)
ORV_UI_ENUM_TEXT(IntercomConnectionState, intercomConnectionStateToStr)
ORV_UI_ENUM_TEXT(IntercomIoMode, intercomIoModeToStr)
ORV_UI_ENUM_TEXT(IntercomNetworkStatus, intercomNetworkStatusToStr)
ORV_UI_ENUM_TEXT(IntercomPartnerCaps, intercomPartnerCaptToStr)
ORV_UI_ENUM_TEXT(IntercomOperationMode, intercomOperationModeToStr)
ORV_UI_ENUM_TEXT(IntercomOperationModeComment, intercomOperationModeCommentToStr)
ORV_UI_ENUM_TEXT(IntercomRole, intercomRoleToStr)
ORV_UI_ENUM_TEXT(IntercomTapMode, intercomTapModeToStr)
ORV_UI_ENUM_TEXT(ServiceTapMode, serviceTapModeToStr)
ORV_UI_ENUM_TEXT(IntercomVoxMode, intercomVoxModeToStr)
ORV_UI_ENUM_TEXT(EFreeChannelSlotType, eFreeChannelTypeToStr)
ORV_UI_ENUM_TEXT(IntercomSpeakControlMode, intercomSpeakControlModeToStr)
ORV_UI_ENUM_TEXT(IntercomStateControlMode, intercomStateControlModeToStr)
ORV_UI_ENUM_TEXT(IntercomConnectionType, intercomConnectionTypeToStr)
ORV_UI_ENUM_TEXT(IntercomCommutationType, intercomCommutationTypeToStr)
ORV_UI_ENUM_TEXT(DeviceType, deviceTypeToStr)
ORV_UI_ENUM_TEXT(SipStatus, sipStatusToStr)
ORV_UI_ENUM_TEXT(SystemName, systemNameToStr)
ORV_UI_ENUM_TEXT(ServerRedundancyRole, serverRoleToStr)
ORV_UI_ENUM_TEXT(ServerRedundancyState, serverStateToStr)
ORV_UI_ENUM_TEXT(RedundancyConnectionState, redundancyConnectionStateToStr)
ORV_UI_ENUM_TEXT(StreamingProtocol, streamingProtocolToStr)
ORV_UI_ENUM_TEXT(CallActionOnBusyAbonent, callActionOnBusyAbonentToStr)
ORV_UI_ENUM_TEXT(DectAbonentType, dectAbonentTypeToStr)
ORV_UI_ENUM_TEXT(DectCtrlType, dectCtrlTypeToStr)
ORV_UI_ENUM_TEXT(AudioIoMode, audioIoModeToStr)
ORV_UI_ENUM_TEXT(UiLanguage, interfaceLanguageToStr)
ORV_UI_ENUM_TEXT(NoiseReductionLevel, noiseReductionLevelToStr)
ORV_UI_ENUM_TEXT(EConnectionSpecialAbility, connectionSpecialAbilityToStr)
ORV_UI_ENUM_TEXT(ServerRunningMode, serverRunningModeToStr)
ORV_UI_ENUM_TEXT(UserRole, userRoleToStr)
ORV_UI_ENUM_TEXT(EPageSwitchingMode, pageSwitchingModeToStr)
ORV_UI_ENUM_TEXT(EVq5xxIsolatedPageMode, isolatedPageModeToStr)
ORV_UI_ENUM_TEXT(StretchBufferType, stretchBufferTypeToStr)
ORV_UI_ENUM_TEXT(UserValue, userValueToStr)
ORV_UI_ENUM_TEXT(AudioCodecType, audioCodecTypeToStr)
ORV_UI_ENUM_TEXT(SourceTransmissionMode, SourceTransmissionModeToStr)
ORV_UI_ENUM_TEXT(TelHybridConferenceMode, telHybridConferenceModeToStr)
ORV_UI_ENUM_TEXT(TelephoneHybridCallAutoHangup, telHybridCallAutoHangupToStr)
ORV_UI_ENUM_TEXT(TelephoneHybridAirSwitchMode, telephoneHybridAirSwitchModeToStr)
ORV_UI_ENUM_TEXT(AutomatonType, automatonTypeToStr)
ORV_UI_ENUM_TEXT(IntercomConnectionSubtype, intercomConnectionSubtypeToStr)
ORV_UI_ENUM_TEXT(AudioResamplerType, audioResamplerTypeToStr)
ORV_UI_ENUM_TEXT(CombinedVariableType, combinedTypeToStr)
ORV_UI_ENUM_TEXT(OpusAppType, opusAppTypeToStr)
ORV_UI_ENUM_TEXT(OpusFrameSize, opusFrameSizeToStr)
ORV_UI_ENUM_TEXT(OpusBandwidth, opusBandwidthToStr)
ORV_UI_ENUM_TEXT(EIncomingConnectionIndication, incomingConnectionIndicationToStr)
ORV_UI_ENUM_TEXT(Vq534BoardType, vq534BoardTypeToStr)
ORV_UI_ENUM_TEXT(AudioSpectrumAnalyzerWindowType, audioSpectrumAnalyzerWindowTypeToStr)
ORV_UI_ENUM_TEXT(TrunkRole, trunkRoleToStr)
ORV_UI_ENUM_TEXT(TrunkOperationMode, trunkOperationModeToStr)
ORV_UI_ENUM_TEXT(EAuditActionType, auditActionTypeToStr)
ORV_UI_ENUM_TEXT(Vq534MicBoardGainAdjustingMode, vq534MicBoardGainAdjustingModeToStr)
ORV_UI_ENUM_TEXT(OmnimedServiceType, omniMedServiceTypeToStr)
ORV_UI_ENUM_TEXT(DbgLevel, dbgLevelToStr)
ORV_UI_ENUM_TEXT(CommutatorTapControlMode, commutatorTapControlModeToStr)
ORV_UI_ENUM_TEXT(QtQuickBackend, qtQuickBackendToStr)
ORV_UI_ENUM_TEXT(WindowBehavior, windowBehaviorToStr)
#undef ORV_UI_ENUM_TEXT

// The process-wide instance, built on first use (it reads the core/UI maps while being built, and a
// static initialiser may call it). Its lists hold the texts of the language at that moment.
const EnumConvert& globalEnumConvert();

// The text of a value as the process-wide instance gives it, in the current language.
template <typename E>
QString enumToStr(E value) {
  // The parentheses around the member access are needed, since a function call binds tighter than
  // .* does. The first call may construct the whole process-wide instance, lists included, just to
  // fetch one text.
  return (globalEnumConvert().*EnumTextOperation<E>::kOperation)(value);
}

namespace detail {
// The instance is a parameter so that lists can also be built with one that is still under
// construction. Going through globalEnumConvert() while the process-wide instance is being built
// would enter its own initialisation again.
template <typename E>
QVariantList BuildEnumList(const EnumConvert& texts, const std::unordered_set<E>& exclude) {
  // Works only for enums registered with Q_ENUM or Q_ENUM_NS; for others this does not compile.
  // The keys come in declaration order.
  const QMetaEnum meta = QMetaEnum::fromType<E>();
  QVariantList list;
  // An upper bound: excluded values leave some of the room unused.
  list.reserve(meta.keyCount());
  for (int i = 0; i < meta.keyCount(); ++i) {
    // i counts keys and is not the value, so an entry's position need not equal its number. With
    // Permanent (0) excluded from the slot types, Temporary (1) moves to position 0. Users of a
    // list should therefore select by "number".
    const E value = static_cast<E>(meta.value(i));
    // The comparison is by value: if two keys share a number, excluding it drops both, and
    // otherwise both are listed with the same text.
    if (exclude.count(value)) continue;
    // The number is stored as a plain int, not as E, so code that reads the entry needs no enum
    // type. A value without a text is still listed, with an empty "string".
    list.append(QVariantMap{{QStringLiteral("number"), meta.value(i)},
                            {QStringLiteral("string"), (texts.*EnumTextOperation<E>::kOperation)(value)}});
  }
  return list;
}
}  // namespace detail

// Being static, it needs no instance from the caller. When exclude is left to its default, E
// cannot be deduced and must be named, as in BuildEnumList<TrunkRole>().
template <typename E>
QVariantList EnumConvert::BuildEnumList(const std::unordered_set<E>& exclude) {
  // The detail:: qualifier matters: inside the class the bare name finds this member, which takes
  // no instance. The defaulted exclude set is empty, so every key is then listed.
  return detail::BuildEnumList(globalEnumConvert(), exclude);
}

}  // namespace CorvaneCommon::Ui
