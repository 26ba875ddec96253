/*
 * Gives QML a typed surface of notifying properties, invokable requests and signals, with no
 * behaviour of its own. QML reads through the getters and writes the few properties that have a
 * WRITE function. Requests return nothing: their effect arrives later as a property change, a
 * signal or a change in another object. No signal is emitted here, so an implementation has to
 * emit the matching change signal whenever a getter's answer changes, or QML bindings keep the old
 * value.
 */
#pragma once
// What the desktop QML reads of the core and asks of it, as the QML singleton `QmlBridge` declares
// it: the bridge implements it over the brain, the QML tests' fake over recorded calls. The QML
// module registers this type, so the QML lint checks every use of the bridge against it.
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QWindow>

#include "gui/error_info.h"
#include "gui/settings.h"
#include "uicommon/ui_debug_logger.h"

namespace CrvDesktop {

// The properties are declared only in this class; the meta-object calls its virtual getters and
// setters, so an implementation's overrides are reached without repeating any Q_PROPERTY. A new
// pure virtual must be overridden in each concrete implementation before that can be instantiated.
class QmlBridgeInterface : public QObject {
  Q_OBJECT
  Q_PROPERTY(CrvDesktop::Ui::Settings* settings READ settings NOTIFY settingsChanged)
  Q_PROPERTY(QtCommon::UiDebugLogger* debugLogger READ debugLogger CONSTANT)
  Q_PROPERTY(bool inputMuted READ inputMuted WRITE setInputMuted NOTIFY inputMutedChanged)
  Q_PROPERTY(bool outputMuted READ outputMuted WRITE setOutputMuted NOTIFY outputMutedChanged)
  Q_PROPERTY(float outputGain READ outputGain WRITE setOutputGain NOTIFY outputGainChanged)
  Q_PROPERTY(float inputGain READ inputGain WRITE setInputGain NOTIFY inputGainChanged)
  Q_PROPERTY(int appWindowX READ appWindowX WRITE setAppWindowX NOTIFY appWindowXChanged)
  Q_PROPERTY(int appWindowY READ appWindowY WRITE setAppWindowY NOTIFY appWindowYChanged)
  Q_PROPERTY(int appWindowWidth READ appWindowWidth WRITE setAppWindowWidth NOTIFY appWindowWidthChanged)
  Q_PROPERTY(int appWindowHeight READ appWindowHeight WRITE setAppWindowHeight NOTIFY appWindowHeightChanged)
  Q_PROPERTY(QWindow::Visibility visibility READ visibility WRITE setVisibility NOTIFY visibilityChanged)
  Q_PROPERTY(bool connectedToServer READ connectedToServer NOTIFY connectedToServerChanged)
  Q_PROPERTY(QString activeServer READ activeServer NOTIFY activeServerChanged)
  Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
  Q_PROPERTY(bool abonentEnabled READ abonentEnabled NOTIFY abonentEnabledChanged)
  Q_PROPERTY(bool rtpInputStreamActive READ rtpInputStreamActive NOTIFY rtpInputStreamActiveChanged)
  Q_PROPERTY(QString connectionState READ connectionState NOTIFY connectionStateChanged)
  Q_PROPERTY(QString audioDevicesState READ audioDevicesState NOTIFY audioDevicesStateChanged)
  Q_PROPERTY(QString rtpStreamState READ rtpStreamState NOTIFY rtpStreamStateChanged)
  Q_PROPERTY(QString voiceAddress READ voiceAddress NOTIFY voiceAddressChanged)
  Q_PROPERTY(int topNotchHeight READ topNotchHeight NOTIFY topNotchHeightChanged)
  Q_PROPERTY(int bottomBarHeight READ bottomBarHeight NOTIFY bottomBarHeightChanged)
  Q_PROPERTY(CrvDesktop::ErrorInfo* isSettingsValid READ isSettingsValid NOTIFY isSettingsValidChanged)
  Q_PROPERTY(bool allowChannelWiseSpeakerGain READ allowChannelWiseSpeakerGain NOTIFY
                 allowChannelWiseSpeakerGainChanged)
  Q_PROPERTY(bool allowChannelWiseMicGain READ allowChannelWiseMicGain NOTIFY allowChannelWiseMicGainChanged)
  Q_PROPERTY(bool allowOffPartner READ allowOffPartner NOTIFY allowOffPartnerChanged)
  Q_PROPERTY(bool disableAutoGainControl READ disableAutoGainControl NOTIFY disableAutoGainControlChanged)
  Q_PROPERTY(float playbackLevel READ playbackLevel NOTIFY playbackLevelChanged)
  Q_PROPERTY(float captureLevel READ captureLevel NOTIFY captureLevelChanged)
  Q_PROPERTY(QVariantList sipNumbers READ sipNumbers NOTIFY sipNumbersChanged)
  Q_PROPERTY(bool audioLogsShareEnable READ audioLogsShareEnable NOTIFY audioLogsShareEnableChanged)
  Q_PROPERTY(QVariantMap passwordPolicyConfig READ passwordPolicyConfig WRITE setPasswordPolicyConfig NOTIFY
                 passwordPolicyConfigChanged)
  Q_PROPERTY(bool hasEverLoggedIn READ hasEverLoggedIn NOTIFY hasEverLoggedInChanged)
  Q_PROPERTY(bool settingsCheckPending READ settingsCheckPending NOTIFY settingsCheckPendingChanged)

 public:
  using QObject::QObject;

  // The property spells this type as CrvDesktop::Ui::Settings because the meta-object system
  // matches type names as text; a shortened name there may not resolve in QML. QmlBridge returns
  // the address of its own member, so QML must not delete the object.
  virtual Ui::Settings* settings() = 0;
  virtual QtCommon::UiDebugLogger* debugLogger() = 0;
  virtual bool inputMuted() const = 0;
  virtual bool outputMuted() const = 0;
  virtual float outputGain() const = 0;
  virtual float inputGain() const = 0;
  virtual int appWindowX() const = 0;
  virtual int appWindowY() const = 0;
  virtual int appWindowWidth() const = 0;
  virtual int appWindowHeight() const = 0;
  // QmlBridge derives this from one Fullscreen flag: set gives FullScreen, clear gives
  // AutomaticVisibility. Maximized or Minimized is therefore never read back from it.
  virtual QWindow::Visibility visibility() const = 0;
  virtual bool connectedToServer() const = 0;
  virtual QString activeServer() const = 0;
  virtual bool enabled() const = 0;
  virtual bool abonentEnabled() const = 0;
  virtual bool rtpInputStreamActive() const = 0;
  virtual QString connectionState() const = 0;
  virtual QString audioDevicesState() const = 0;
  virtual QString rtpStreamState() const = 0;
  virtual QString voiceAddress() const = 0;
  virtual int topNotchHeight() const = 0;
  virtual int bottomBarHeight() const = 0;
  // Returns an object, not a bool. A non-null object is true in a JavaScript condition even when
  // the check failed, so QML has to read isSettingsValid.isOk.
  virtual ErrorInfo* isSettingsValid() = 0;
  // In QmlBridge this and the other two allow properties are false until a desktop configuration
  // has been taken in, so the optional functions start out off.
  virtual bool allowChannelWiseSpeakerGain() const = 0;
  virtual bool allowChannelWiseMicGain() const = 0;
  virtual bool allowOffPartner() const = 0;
  // Has the opposite default to the allow properties: QmlBridge answers true while it holds no
  // desktop configuration.
  virtual bool disableAutoGainControl() const = 0;
  virtual float playbackLevel() const = 0;
  // Both levels start at -100 in QmlBridge and are refreshed only while a meter is registered
  // through showLevels, so a value read without a registered meter may be old.
  virtual float captureLevel() const = 0;
  virtual QVariantList sipNumbers() const = 0;
  virtual bool audioLogsShareEnable() const = 0;
  virtual QVariantMap passwordPolicyConfig() const = 0;
  // QmlBridge answers false both for an empty stored login and while no preferences record has
  // arrived. An early false can thus turn true, and QML has to follow the change signal.
  virtual bool hasEverLoggedIn() const = 0;
  // isSettingsValid holds the last check made, so its answer is to be read together with this
  // flag.
  virtual bool settingsCheckPending() const = 0;

  virtual void setInputMuted(bool muted) = 0;
  virtual void setOutputMuted(bool muted) = 0;
  virtual void setOutputGain(float gain) = 0;
  virtual void setInputGain(float gain) = 0;
  virtual void setAppWindowX(int x) = 0;
  virtual void setAppWindowY(int y) = 0;
  virtual void setAppWindowWidth(int width) = 0;
  virtual void setAppWindowHeight(int height) = 0;
  // Unlike the invokable methods below, the setters are reached from QML by assigning to the
  // property.
  virtual void setVisibility(QWindow::Visibility visibility) = 0;
  // Takes the whole map. The getter returns a copy, so changing one key of a map read earlier has
  // no effect until the map is assigned back.
  virtual void setPasswordPolicyConfig(QVariantMap config) = 0;

  // A meter is seen (shown in a window that is not minimised) or no longer; the levels are read only
  // while some meter is seen. A meter that goes away counts as no longer seen.
  Q_INVOKABLE virtual void showLevels(QObject* meter, bool seen) = 0;
  // Requests on connections and slots.
  Q_INVOKABLE virtual void changeSlotListenState(int slot_number) = 0;
  Q_INVOKABLE virtual void changeSlotSpeakState(int slot_number) = 0;
  // Addresses the connection by its id, where the slot variants use a position. After
  // moveConnections a slot number may mean another connection, while the id still names the same
  // one.
  Q_INVOKABLE virtual void changeConnectionListenState(QString conn_id) = 0;
  Q_INVOKABLE virtual void changeConnectionSpeakState(QString conn_id) = 0;
  Q_INVOKABLE virtual void moveConnections(int slot_from, int slot_to) = 0;
  Q_INVOKABLE virtual void offPartner(int slot_number) = 0;
  Q_INVOKABLE virtual void changeChannelInputGain(int slot_number, float gain) = 0;
  Q_INVOKABLE virtual void changeChannelOutputGain(int slot_number, float gain) = 0;
  Q_INVOKABLE virtual void requestNewSelfIntercomState(QString conn_id, QString abonent_id, int abonent_type,
                                                       int voice_state) = 0;
  Q_INVOKABLE virtual void requestMakeSipCall(QString conn_id, QString sip_abonent_id, QString dest_sip_addr) = 0;
  Q_INVOKABLE virtual void requestSipSessionInfo(QString abonent_id) = 0;
  Q_INVOKABLE virtual void requestSipAbonentHangup(QString abonent_id) = 0;
  Q_INVOKABLE virtual void sendOutputGain(float gain) = 0;
  Q_INVOKABLE virtual void sendInputGain(float gain) = 0;
  Q_INVOKABLE virtual void sendLoginAndPassToServer(QString login, QString password) = 0;
  // All three arguments are strings and the new password comes before the old one; swapping them
  // compiles and passes the QML lint unnoticed.
  Q_INVOKABLE virtual void sendPasswordToServer(QString login, QString new_pass, QString old_pass) = 0;
  // Settings screen. A save ends with settingsSaved.
  Q_INVOKABLE virtual void writeSettingsToStorage() = 0;
  // Does not end with settingsSaved, which belongs to writeSettingsToStorage alone.
  Q_INVOKABLE virtual void resetSettingsFromStorage() = 0;
  Q_INVOKABLE virtual QVariantList getAvailableStretchBuffers() = 0;
  // Recently called numbers.
  Q_INVOKABLE virtual void changeSipNumberComment(QString number, QString comment) = 0;
  // The entry is named by its number, not by its list index, so a list rebuilt in the meantime
  // cannot shift the request to another entry.
  Q_INVOKABLE virtual void removeSipNumber(QString number) = 0;
  Q_INVOKABLE virtual QString getLastCalledNumber() = 0;
  // Queries.
  Q_INVOKABLE virtual QVariantList getInputAudioDevices() = 0;
  // The device lists are plain return values without a change signal; QML has to call again to see
  // a new list.
  Q_INVOKABLE virtual QVariantList getOutputAudioDevices() = 0;
  Q_INVOKABLE virtual QUrl getAudioLogShareFolderUrl() = 0;
  Q_INVOKABLE virtual QString getUserLogin() = 0;
  Q_INVOKABLE virtual QString thirdPartyLicenseLgplV3() = 0;
  Q_INVOKABLE virtual QString qtVersionDetails() = 0;
  // The isEnabled methods have no change signal, so a binding on them is not re-evaluated. That
  // suits fixed answers: QmlBridge returns false for the loudspeaker toggle and true for the other
  // three.
  Q_INVOKABLE virtual bool isEnabledSaveAppWindowProps() = 0;
  Q_INVOKABLE virtual bool isEnabledToggleLoudSpeaker() = 0;
  Q_INVOKABLE virtual bool isEnabledSecondNetworkSettings() = 0;
  Q_INVOKABLE virtual bool isEnabledAudioSources() = 0;
  // Display texts of UI enum values (numbers of the UI enums).
  Q_INVOKABLE virtual QString systemNameToQstr(int system) const = 0;
  // ConnectionRow keeps its enum fields in the same UI numbering, so a row's value can be passed
  // directly; a core enum value must go through the core/UI maps first.
  Q_INVOKABLE virtual QString icomConnectionStateLocalizedQStr(int icom_state) const = 0;
  // QmlBridge also has an invokable abonentCellTypeToLocalizedQStr, which is not declared in this
  // interface, so code that knows only this type cannot rely on it.
  Q_INVOKABLE virtual QString abonentTypeToLocalizedQStr(int type) const = 0;
  Q_INVOKABLE virtual QString intercomNetworkStatusToLocalizedQStr(int status) const = 0;
  Q_INVOKABLE virtual QString intercomPartnerCapsToLocalizedQStr(int caps) const = 0;
  Q_INVOKABLE virtual QString deviceTypeToLocalizedQStr(int type) const = 0;
  Q_INVOKABLE virtual QString sipStatusToLocalizedQStr(int status) const = 0;

 signals:
  void settingsChanged();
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
  // QmlBridge returns a constant 0 for both the notch and the bottom bar; the signals serve
  // implementations whose values can change.
  void topNotchHeightChanged();
  void bottomBarHeightChanged();
  void isSettingsValidChanged();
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
  // From the server's authorisation messages.
  void needUserAuthorization(QString usr_login);
  void userAuthorizationResult(bool result, QString error_msg);
  void changePassword(QString usr_login);
  void resetPasswordProtect();
  // A save of the settings ended, one per writeSettingsToStorage: the settings hold what is stored.
  // `changed` names the values the configuration's check did not store as they were sent, in the
  // settings' order, each as {key: the row's key, sent, kept}; empty when it stored them all.
  void settingsSaved(QVariantList changed);
};

}  // namespace CrvDesktop
