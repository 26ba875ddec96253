#pragma once
// The fake brain of the QML screen tests: the bridge's QML interface over state a test sets (set()),
// and every request recorded (name and arguments) instead of reaching a core. Query results come from setResult(); the settings object and the
// debug-log model are the real ones.

#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <map>

#include "gui/error_info.h"
#include "gui/qml_bridge_interface.h"
#include "gui/settings.h"
#include "uicommon/ui_debug_logger.h"

namespace orvqmltest {

class FakeQmlBridge : public CrvDesktop::QmlBridgeInterface {
  Q_OBJECT
  // How many meters say they are seen (showLevels), those destroyed left out.
  Q_PROPERTY(int seenMeters READ seenMeters NOTIFY seenMetersChanged)
  // What the fake recorded: a list of {name, args}, oldest first.
  Q_PROPERTY(QVariantList calls READ calls NOTIFY callsChanged)

 public:
  explicit FakeQmlBridge(QObject* parent = nullptr);
  ~FakeQmlBridge() override;

  QVariantList calls() const { return calls_; }
  int seenMeters() const { return int(seenMeters_.size()); }
  void showLevels(QObject* meter, bool seen) override;

  // The test's side.
  // Sets a state property by name (read-only ones too) and announces it.
  Q_INVOKABLE void set(const QString& property, const QVariant& value);
  Q_INVOKABLE int callCount(const QString& name) const;
  Q_INVOKABLE QVariantList lastCall(const QString& name) const;  // its arguments; empty when never called
  Q_INVOKABLE void clearCalls();
  Q_INVOKABLE void setResult(const QString& name, const QVariant& value);
  // Ends a settings check with this outcome: settingsCheckPending false, then isSettingsValidChanged.
  Q_INVOKABLE void finishSettingsCheck(bool ok, const QString& error, const QStringList& fields = {});
  // A save ends on the next turn of the event loop with nothing changed, unless saves are held: then
  // the test ends it with finishSettingsSave, having put what is stored in the settings.
  Q_INVOKABLE void holdSettingsSaves(bool hold) { holdSaves_ = hold; }
  Q_INVOKABLE void finishSettingsSave(const QVariantList& changed = {}) { emit settingsSaved(changed); }

  // State: as set (defaults in the constructor).
  CrvDesktop::Ui::Settings* settings() override { return &settings_; }
  QtCommon::UiDebugLogger* debugLogger() override { return &debugLogger_; }
  bool inputMuted() const override { return state("inputMuted").toBool(); }
  bool outputMuted() const override { return state("outputMuted").toBool(); }
  float outputGain() const override { return state("outputGain").toFloat(); }
  float inputGain() const override { return state("inputGain").toFloat(); }
  int appWindowX() const override { return state("appWindowX").toInt(); }
  int appWindowY() const override { return state("appWindowY").toInt(); }
  int appWindowWidth() const override { return state("appWindowWidth").toInt(); }
  int appWindowHeight() const override { return state("appWindowHeight").toInt(); }
  QWindow::Visibility visibility() const override {
    return static_cast<QWindow::Visibility>(state("visibility").toInt());
  }
  bool connectedToServer() const override { return state("connectedToServer").toBool(); }
  QString activeServer() const override { return state("activeServer").toString(); }
  bool enabled() const override { return state("enabled").toBool(); }
  bool abonentEnabled() const override { return state("abonentEnabled").toBool(); }
  bool rtpInputStreamActive() const override { return state("rtpInputStreamActive").toBool(); }
  QString connectionState() const override { return state("connectionState").toString(); }
  QString audioDevicesState() const override { return state("audioDevicesState").toString(); }
  QString rtpStreamState() const override { return state("rtpStreamState").toString(); }
  QString voiceAddress() const override { return state("voiceAddress").toString(); }
  int topNotchHeight() const override { return state("topNotchHeight").toInt(); }
  int bottomBarHeight() const override { return state("bottomBarHeight").toInt(); }
  // As the bridge's: false with no text and the invalid fields while the settings object is invalid,
  // else the last check's outcome (ok until finishSettingsCheck says otherwise).
  CrvDesktop::ErrorInfo* isSettingsValid() override { return &settingsValidity_; }
  bool allowChannelWiseSpeakerGain() const override { return state("allowChannelWiseSpeakerGain").toBool(); }
  bool allowChannelWiseMicGain() const override { return state("allowChannelWiseMicGain").toBool(); }
  bool allowOffPartner() const override { return state("allowOffPartner").toBool(); }
  bool disableAutoGainControl() const override { return state("disableAutoGainControl").toBool(); }
  float playbackLevel() const override { return state("playbackLevel").toFloat(); }
  float captureLevel() const override { return state("captureLevel").toFloat(); }
  QVariantList sipNumbers() const override { return state("sipNumbers").toList(); }
  bool audioLogsShareEnable() const override { return state("audioLogsShareEnable").toBool(); }
  QVariantMap passwordPolicyConfig() const override { return state("passwordPolicyConfig").toMap(); }
  bool hasEverLoggedIn() const override { return state("hasEverLoggedIn").toBool(); }
  bool settingsCheckPending() const override { return state("settingsCheckPending").toBool(); }

  void setInputMuted(bool muted) override { set(QStringLiteral("inputMuted"), muted); }
  void setOutputMuted(bool muted) override { set(QStringLiteral("outputMuted"), muted); }
  void setOutputGain(float gain) override { set(QStringLiteral("outputGain"), gain); }
  void setInputGain(float gain) override { set(QStringLiteral("inputGain"), gain); }
  void setAppWindowX(int x) override { set(QStringLiteral("appWindowX"), x); }
  void setAppWindowY(int y) override { set(QStringLiteral("appWindowY"), y); }
  void setAppWindowWidth(int width) override { set(QStringLiteral("appWindowWidth"), width); }
  void setAppWindowHeight(int height) override { set(QStringLiteral("appWindowHeight"), height); }
  void setVisibility(QWindow::Visibility visibility) override {
    set(QStringLiteral("visibility"), static_cast<int>(visibility));
  }
  void setPasswordPolicyConfig(QVariantMap config) override { set(QStringLiteral("passwordPolicyConfig"), config); }

  // Requests.
  void changeSlotListenState(int slot_number) override { record("changeSlotListenState", {slot_number}); }
  void changeSlotSpeakState(int slot_number) override { record("changeSlotSpeakState", {slot_number}); }
  void changeConnectionListenState(QString conn_id) override { record("changeConnectionListenState", {conn_id}); }
  void changeConnectionSpeakState(QString conn_id) override { record("changeConnectionSpeakState", {conn_id}); }
  void moveConnections(int slot_from, int slot_to) override { record("moveConnections", {slot_from, slot_to}); }
  void offPartner(int slot_number) override { record("offPartner", {slot_number}); }
  void changeChannelInputGain(int slot_number, float gain) override {
    record("changeChannelInputGain", {slot_number, gain});
  }
  void changeChannelOutputGain(int slot_number, float gain) override {
    record("changeChannelOutputGain", {slot_number, gain});
  }
  void requestNewSelfIntercomState(QString conn_id, QString abonent_id, int abonent_type, int voice_state) override {
    record("requestNewSelfIntercomState", {conn_id, abonent_id, abonent_type, voice_state});
  }
  // Also makes the number the newest of sipNumbers, as the bridge does.
  void requestMakeSipCall(QString conn_id, QString sip_abonent_id, QString dest_sip_addr) override;
  void requestSipSessionInfo(QString abonent_id) override { record("requestSipSessionInfo", {abonent_id}); }
  void requestSipAbonentHangup(QString abonent_id) override { record("requestSipAbonentHangup", {abonent_id}); }
  void sendOutputGain(float gain) override { record("sendOutputGain", {gain}); }
  void sendInputGain(float gain) override { record("sendInputGain", {gain}); }
  void sendLoginAndPassToServer(QString login, QString password) override {
    record("sendLoginAndPassToServer", {login, password});
  }
  void sendPasswordToServer(QString login, QString new_pass, QString old_pass) override {
    record("sendPasswordToServer", {login, new_pass, old_pass});
  }
  void writeSettingsToStorage() override;
  void resetSettingsFromStorage() override { record("resetSettingsFromStorage", {}); }
  // Both change sipNumbers as the bridge does (the first entry with that number; none: no change).
  void changeSipNumberComment(QString number, QString comment) override;
  void removeSipNumber(QString number) override;

  // Queries: recorded too; the answer is the one set with setResult, else the default shown.
  QVariantList getAvailableStretchBuffers() override { return query("getAvailableStretchBuffers", {}).toList(); }
  // The newest of sipNumbers unless a result is set.
  QString getLastCalledNumber() override;
  QVariantList getInputAudioDevices() override { return query("getInputAudioDevices", {}).toList(); }
  QVariantList getOutputAudioDevices() override { return query("getOutputAudioDevices", {}).toList(); }
  QUrl getAudioLogShareFolderUrl() override { return query("getAudioLogShareFolderUrl", QUrl()).toUrl(); }
  QString getUserLogin() override { return query("getUserLogin", QString()).toString(); }
  QString thirdPartyLicenseLgplV3() override { return query("thirdPartyLicenseLgplV3", QString()).toString(); }
  QString qtVersionDetails() override { return query("qtVersionDetails", QString()).toString(); }
  bool isEnabledSaveAppWindowProps() override { return query("isEnabledSaveAppWindowProps", true).toBool(); }
  bool isEnabledToggleLoudSpeaker() override { return query("isEnabledToggleLoudSpeaker", false).toBool(); }
  bool isEnabledSecondNetworkSettings() override { return query("isEnabledSecondNetworkSettings", true).toBool(); }
  bool isEnabledAudioSources() override { return query("isEnabledAudioSources", true).toBool(); }
  // Display texts: the real ones, as the bridge gives them.
  QString abonentTypeToLocalizedQStr(int type) const override;
  QString deviceTypeToLocalizedQStr(int type) const override;
  QString intercomNetworkStatusToLocalizedQStr(int status) const override;
  QString intercomPartnerCapsToLocalizedQStr(int caps) const override;
  QString sipStatusToLocalizedQStr(int status) const override;
  QString icomConnectionStateLocalizedQStr(int state) const override;
  QString systemNameToQstr(int system) const override;

 signals:
  void callsChanged();
  void seenMetersChanged();

 private:
  QVariant state(const char* name) const { return state_.value(QLatin1String(name)); }
  void record(const char* name, const QVariantList& args);
  std::map<QObject*, QMetaObject::Connection> seenMeters_;
  QVariant query(const char* name, const QVariant& fallback);
  int sipNumberIndex(const QString& number) const;
  void refreshSettingsValidity();

  CrvDesktop::Ui::Settings settings_;
  QtCommon::UiDebugLogger debugLogger_;
  QVariantList calls_;
  QVariantMap results_;
  QVariantMap state_;
  bool holdSaves_ = false;
  bool checkOk_ = true;
  QString checkError_;
  QStringList checkFields_;
  CrvDesktop::ErrorInfo settingsValidity_;
};

}  // namespace orvqmltest
