#pragma once
// The fake brain of the QML screen tests: the members of the desktop's QmlBridge that QML uses,
// with plain writable properties a test sets, and every request recorded (name and arguments)
// instead of reaching a core. Query results come from setResult(); the settings object and the
// debug-log model are the real ones.

#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include "gui/error_info.h"
#include "gui/settings.h"
#include "uicommon/ui_debug_logger.h"

namespace orvqmltest {

class FakeQmlBridge : public QObject {
  Q_OBJECT
  Q_PROPERTY(CrvDesktop::Ui::Settings* settings READ settings CONSTANT)
  Q_PROPERTY(QtCommon::UiDebugLogger* debugLogger READ debugLogger CONSTANT)
  Q_PROPERTY(bool inputMuted MEMBER inputMuted_ NOTIFY inputMutedChanged)
  Q_PROPERTY(bool outputMuted MEMBER outputMuted_ NOTIFY outputMutedChanged)
  Q_PROPERTY(float outputGain MEMBER outputGain_ NOTIFY outputGainChanged)
  Q_PROPERTY(float inputGain MEMBER inputGain_ NOTIFY inputGainChanged)
  Q_PROPERTY(int appWindowX MEMBER appWindowX_ NOTIFY appWindowXChanged)
  Q_PROPERTY(int appWindowY MEMBER appWindowY_ NOTIFY appWindowYChanged)
  Q_PROPERTY(int appWindowWidth MEMBER appWindowWidth_ NOTIFY appWindowWidthChanged)
  Q_PROPERTY(int appWindowHeight MEMBER appWindowHeight_ NOTIFY appWindowHeightChanged)
  Q_PROPERTY(int visibility MEMBER visibility_ NOTIFY visibilityChanged)
  Q_PROPERTY(bool connectedToServer MEMBER connectedToServer_ NOTIFY connectedToServerChanged)
  Q_PROPERTY(QString activeServer MEMBER activeServer_ NOTIFY activeServerChanged)
  Q_PROPERTY(bool enabled MEMBER enabled_ NOTIFY enabledChanged)
  Q_PROPERTY(bool abonentEnabled MEMBER abonentEnabled_ NOTIFY abonentEnabledChanged)
  Q_PROPERTY(bool rtpInputStreamActive MEMBER rtpInputStreamActive_ NOTIFY rtpInputStreamActiveChanged)
  Q_PROPERTY(QString connectionState MEMBER connectionState_ NOTIFY connectionStateChanged)
  Q_PROPERTY(QString audioDevicesState MEMBER audioDevicesState_ NOTIFY audioDevicesStateChanged)
  Q_PROPERTY(QString rtpStreamState MEMBER rtpStreamState_ NOTIFY rtpStreamStateChanged)
  Q_PROPERTY(QString voiceAddress MEMBER voiceAddress_ NOTIFY voiceAddressChanged)
  Q_PROPERTY(int topNotchHeight MEMBER topNotchHeight_ NOTIFY topNotchHeightChanged)
  Q_PROPERTY(int bottomBarHeight MEMBER bottomBarHeight_ NOTIFY bottomBarHeightChanged)
  Q_PROPERTY(bool allowChannelWiseSpeakerGain MEMBER allowChannelWiseSpeakerGain_ NOTIFY
                 allowChannelWiseSpeakerGainChanged)
  Q_PROPERTY(bool allowChannelWiseMicGain MEMBER allowChannelWiseMicGain_ NOTIFY allowChannelWiseMicGainChanged)
  Q_PROPERTY(bool allowOffPartner MEMBER allowOffPartner_ NOTIFY allowOffPartnerChanged)
  Q_PROPERTY(bool disableAutoGainControl MEMBER disableAutoGainControl_ NOTIFY disableAutoGainControlChanged)
  Q_PROPERTY(float playbackLevel MEMBER playbackLevel_ NOTIFY playbackLevelChanged)
  Q_PROPERTY(float captureLevel MEMBER captureLevel_ NOTIFY captureLevelChanged)
  Q_PROPERTY(QVariantList sipNumbers MEMBER sipNumbers_ NOTIFY sipNumbersChanged)
  Q_PROPERTY(bool audioLogsShareEnable MEMBER audioLogsShareEnable_ NOTIFY audioLogsShareEnableChanged)
  Q_PROPERTY(QVariantMap passwordPolicyConfig MEMBER passwordPolicyConfig_ NOTIFY passwordPolicyConfigChanged)
  Q_PROPERTY(bool hasEverLoggedIn MEMBER hasEverLoggedIn_ NOTIFY hasEverLoggedInChanged)
  Q_PROPERTY(bool settingsCheckPending MEMBER settingsCheckPending_ NOTIFY settingsCheckPendingChanged)
  // As the bridge's: false with no text and the invalid fields while the settings object is invalid,
  // else the last check's outcome (ok until finishSettingsCheck says otherwise).
  Q_PROPERTY(CrvDesktop::ErrorInfo* isSettingsValid READ isSettingsValid NOTIFY isSettingsValidChanged)
  // What the fake recorded: a list of {name, args}, oldest first.
  Q_PROPERTY(QVariantList calls READ calls NOTIFY callsChanged)

 public:
  explicit FakeQmlBridge(QObject* parent = nullptr);
  ~FakeQmlBridge() override;

  CrvDesktop::Ui::Settings* settings() { return &settings_; }
  QtCommon::UiDebugLogger* debugLogger() { return &debugLogger_; }
  QVariantList calls() const { return calls_; }
  CrvDesktop::ErrorInfo* isSettingsValid() { return &settingsValidity_; }

  // The test's side.
  Q_INVOKABLE int callCount(const QString& name) const;
  Q_INVOKABLE QVariantList lastCall(const QString& name) const;  // its arguments; empty when never called
  Q_INVOKABLE void clearCalls();
  Q_INVOKABLE void setResult(const QString& name, const QVariant& value);
  // Ends a settings check with this outcome: settingsCheckPending false, then isSettingsValidChanged.
  Q_INVOKABLE void finishSettingsCheck(bool ok, const QString& error, const QStringList& fields = {});

  // Requests.
  Q_INVOKABLE void changeSlotListenState(int slot_number) { record("changeSlotListenState", {slot_number}); }
  Q_INVOKABLE void changeSlotSpeakState(int slot_number) { record("changeSlotSpeakState", {slot_number}); }
  Q_INVOKABLE void changeConnectionListenState(QString conn_id) { record("changeConnectionListenState", {conn_id}); }
  Q_INVOKABLE void changeConnectionSpeakState(QString conn_id) { record("changeConnectionSpeakState", {conn_id}); }
  Q_INVOKABLE void moveConnections(int slot_from, int slot_to) { record("moveConnections", {slot_from, slot_to}); }
  Q_INVOKABLE void offPartner(int slot_number) { record("offPartner", {slot_number}); }
  Q_INVOKABLE void changeChannelInputGain(int slot_number, float gain) {
    record("changeChannelInputGain", {slot_number, gain});
  }
  Q_INVOKABLE void changeChannelOutputGain(int slot_number, float gain) {
    record("changeChannelOutputGain", {slot_number, gain});
  }
  Q_INVOKABLE void requestNewSelfIntercomState(QString conn_id, QString abonent_id, int abonent_type, int voice_state) {
    record("requestNewSelfIntercomState", {conn_id, abonent_id, abonent_type, voice_state});
  }
  // Also makes the number the newest of sipNumbers, as the bridge does.
  Q_INVOKABLE void requestMakeSipCall(QString conn_id, QString sip_abonent_id, QString dest_sip_addr);
  Q_INVOKABLE void requestSipSessionInfo(QString abonent_id) { record("requestSipSessionInfo", {abonent_id}); }
  Q_INVOKABLE void requestSipAbonentHangup(QString abonent_id) { record("requestSipAbonentHangup", {abonent_id}); }
  Q_INVOKABLE void sendOutputGain(float gain) { record("sendOutputGain", {gain}); }
  Q_INVOKABLE void sendInputGain(float gain) { record("sendInputGain", {gain}); }
  Q_INVOKABLE void sendLoginAndPassToServer(QString login, QString password) {
    record("sendLoginAndPassToServer", {login, password});
  }
  Q_INVOKABLE void sendPasswordToServer(QString login, QString new_pass, QString old_pass) {
    record("sendPasswordToServer", {login, new_pass, old_pass});
  }
  Q_INVOKABLE void writeSettingsToStorage() { record("writeSettingsToStorage", {}); }
  Q_INVOKABLE void resetSettingsFromStorage() { record("resetSettingsFromStorage", {}); }
  // Both change sipNumbers as the bridge does (the first entry with that number; none: no change).
  Q_INVOKABLE void changeSipNumberComment(QString number, QString comment);
  Q_INVOKABLE void removeSipNumber(QString number);

  // Queries: recorded too; the answer is the one set with setResult, else the default shown.
  Q_INVOKABLE QVariantList getAvailableStretchBuffers() { return query("getAvailableStretchBuffers", {}).toList(); }
  // The newest of sipNumbers unless a result is set.
  Q_INVOKABLE QString getLastCalledNumber();
  Q_INVOKABLE QVariantList getInputAudioDevices() { return query("getInputAudioDevices", {}).toList(); }
  Q_INVOKABLE QVariantList getOutputAudioDevices() { return query("getOutputAudioDevices", {}).toList(); }
  Q_INVOKABLE QUrl getAudioLogShareFolderUrl() { return query("getAudioLogShareFolderUrl", QUrl()).toUrl(); }
  Q_INVOKABLE QString getUserLogin() { return query("getUserLogin", QString()).toString(); }
  Q_INVOKABLE QString thirdPartyLicenseLgplV3() { return query("thirdPartyLicenseLgplV3", QString()).toString(); }
  Q_INVOKABLE QString qtVersionDetails() { return query("qtVersionDetails", QString()).toString(); }
  Q_INVOKABLE bool isEnabledSaveAppWindowProps() { return query("isEnabledSaveAppWindowProps", true).toBool(); }
  Q_INVOKABLE bool isEnabledToggleLoudSpeaker() { return query("isEnabledToggleLoudSpeaker", false).toBool(); }
  Q_INVOKABLE bool isEnabledSecondNetworkSettings() {
    return query("isEnabledSecondNetworkSettings", true).toBool();
  }
  Q_INVOKABLE bool isEnabledAudioSources() { return query("isEnabledAudioSources", true).toBool(); }
  // Display texts: the real ones, as the bridge gives them.
  Q_INVOKABLE QString abonentTypeToLocalizedQStr(int type) const;
  Q_INVOKABLE QString deviceTypeToLocalizedQStr(int type) const;
  Q_INVOKABLE QString intercomNetworkStatusToLocalizedQStr(int status) const;
  Q_INVOKABLE QString intercomPartnerCapsToLocalizedQStr(int caps) const;
  Q_INVOKABLE QString sipStatusToLocalizedQStr(int status) const;
  Q_INVOKABLE QString icomConnectionStateLocalizedQStr(int state) const;
  Q_INVOKABLE QString systemNameToQstr(int system) const;

 signals:
  void callsChanged();
  void inputMutedChanged();
  void outputMutedChanged();
  void outputGainChanged();
  void inputGainChanged();
  void appWindowXChanged();
  void appWindowYChanged();
  void appWindowWidthChanged();
  void appWindowHeightChanged();
  void visibilityChanged();
  void connectedToServerChanged();
  void activeServerChanged();
  void enabledChanged();
  void abonentEnabledChanged();
  void rtpInputStreamActiveChanged();
  void connectionStateChanged();
  void audioDevicesStateChanged();
  void rtpStreamStateChanged();
  void voiceAddressChanged();
  void topNotchHeightChanged();
  void bottomBarHeightChanged();
  void allowChannelWiseSpeakerGainChanged();
  void allowChannelWiseMicGainChanged();
  void allowOffPartnerChanged();
  void disableAutoGainControlChanged();
  void playbackLevelChanged();
  void captureLevelChanged();
  void sipNumbersChanged();
  void audioLogsShareEnableChanged();
  void passwordPolicyConfigChanged();
  void hasEverLoggedInChanged();
  void settingsCheckPendingChanged();
  void isSettingsValidChanged();
  // Raised by the real bridge from the core's messages; a test emits them directly.
  void needUserAuthorization(QString usr_login);
  void userAuthorizationResult(bool result, QString error_msg);
  void changePassword(QString usr_login);
  void resetPasswordProtect();

 private:
  void record(const char* name, const QVariantList& args);
  QVariant query(const char* name, const QVariant& fallback);
  int sipNumberIndex(const QString& number) const;
  void refreshSettingsValidity();

  CrvDesktop::Ui::Settings settings_;
  QtCommon::UiDebugLogger debugLogger_;
  QVariantList calls_;
  QVariantMap results_;
  bool inputMuted_ = false, outputMuted_ = false;
  float outputGain_ = 0, inputGain_ = 0;
  int appWindowX_ = 100, appWindowY_ = 100, appWindowWidth_ = 1200, appWindowHeight_ = 800;
  int visibility_ = 1;  // QWindow::AutomaticVisibility
  bool connectedToServer_ = false;
  QString activeServer_ = QStringLiteral("A");
  bool enabled_ = true, abonentEnabled_ = true, rtpInputStreamActive_ = false;
  QString connectionState_ = QStringLiteral("Disconnected");
  QString audioDevicesState_ = QStringLiteral("Capture: OK\nPlayback: OK");
  QString rtpStreamState_ = QStringLiteral("Inactive");
  QString voiceAddress_ = QStringLiteral("none");
  int topNotchHeight_ = 0, bottomBarHeight_ = 0;
  bool allowChannelWiseSpeakerGain_ = false, allowChannelWiseMicGain_ = false, allowOffPartner_ = false;
  bool disableAutoGainControl_ = true;
  float playbackLevel_ = -100, captureLevel_ = -100;
  QVariantList sipNumbers_;
  bool audioLogsShareEnable_ = false;
  QVariantMap passwordPolicyConfig_;
  bool hasEverLoggedIn_ = false;
  bool settingsCheckPending_ = false;
  bool checkOk_ = true;
  QString checkError_;
  QStringList checkFields_;
  CrvDesktop::ErrorInfo settingsValidity_;
};

}  // namespace orvqmltest
