#pragma once
// The one object through which the desktop QML reads the core's state and hands over the
// operator's requests. It lives on the GUI thread and never waits for the brain while the event
// loop runs: requests are posted events or tasks on the brain thread, and state comes back as
// functors queued to the GUI thread that set notifying properties.
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QWindow>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "desktop/desktop_config.h"
#include "desktop/desktop_events.h"
#include "desktop/desktop_records.h"
#include "gui/error_info.h"
#include "gui/gui_thread_queue.h"
#include "gui/settings.h"
#include "uicommon/enum_convert.h"
#include "uicommon/ui_debug_logger.h"

namespace CrvDesktop {

class DesktopBrain;
class OperatorView;

class QmlBridge : public QObject {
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
  Q_PROPERTY(int topNotchHeight READ topNotchHeight NOTIFY topNotchHeightChanged FINAL)
  Q_PROPERTY(int bottomBarHeight READ bottomBarHeight NOTIFY bottomBarHeightChanged FINAL)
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
  Q_PROPERTY(bool hasEverLoggedIn READ hasEverLoggedIn)
  Q_PROPERTY(bool settingsCheckPending READ settingsCheckPending NOTIFY settingsCheckPendingChanged)

 public:
  // Arms a single-shot call of fn after ms milliseconds on the GUI thread (the meter refresh).
  using Scheduler = std::function<void(int ms, std::function<void()> fn)>;

  explicit QmlBridge(DesktopBrain& brain, QObject* parent = nullptr);
  ~QmlBridge() override;

  // Tests replace the refresh timer.
  void setScheduler(Scheduler scheduler) { scheduler_ = std::move(scheduler); }
  GuiThreadQueue& guiQueue() { return *guiQueue_; }

  // Record intake, from any thread: the whole intake runs in a functor on the GUI thread.
  void setDesktopConfig(std::shared_ptr<const Storage::Value<DesktopConfig>> value);
  void setDesktopConnectionState(std::shared_ptr<const Storage::Value<DesktopConnectionState>> value);
  void setUserPreferences(std::shared_ptr<const Storage::Value<UserPreferences>> value);
  void setAudioConfig(std::shared_ptr<const Storage::Value<AudioConfig>> value);
  void setAppWindowProperties(std::shared_ptr<const Storage::Value<AppWindowProperties>> value);

  // Shut-down, after the window closed: the cell size, the numbers and the geometry are stored and
  // on disk when it returns (the one wait of the bridge).
  void writeAppWindowPropertiesToStorage();
  // The cell size and number list, when they changed (brain thread, not waited for).
  void writeCfgDataToStorage();

  Ui::Settings* settings() { return &settings_; }
  QtCommon::UiDebugLogger* debugLogger() { return &debugLogger_; }
  bool inputMuted() const { return audioConfig_.InputMuted; }
  bool outputMuted() const { return audioConfig_.OutputMuted; }
  float outputGain() const { return outputGain_; }
  float inputGain() const { return inputGain_; }
  int appWindowX() const { return windowProperties_.X; }
  int appWindowY() const { return windowProperties_.Y; }
  int appWindowWidth() const { return windowProperties_.Width; }
  int appWindowHeight() const { return windowProperties_.Height; }
  QWindow::Visibility visibility() const {
    return windowProperties_.Fullscreen ? QWindow::FullScreen : QWindow::AutomaticVisibility;
  }
  bool connectedToServer() const { return connectedToServer_; }
  QString activeServer() const { return activeServer_; }
  bool enabled() const { return enabled_; }
  bool abonentEnabled() const { return abonentEnabled_; }
  bool rtpInputStreamActive() const { return rtpInputStreamActive_; }
  QString connectionState() const { return connectionStateText_; }
  QString audioDevicesState() const { return audioDevicesStateText_; }
  QString rtpStreamState() const { return rtpStreamStateText_; }
  // The own address(es) the voice of the current server link uses, marked when found automatically.
  QString voiceAddress() const { return voiceAddressText_; }
  int topNotchHeight() const { return 0; }
  int bottomBarHeight() const { return 0; }
  // The last check of the settings (re-run when the layout or the abonent list changes).
  ErrorInfo* isSettingsValid() { return &settingsValidity_; }
  bool settingsCheckPending() const { return settingsCheckPending_; }
  bool allowChannelWiseSpeakerGain() const { return desktopConfig_ && desktopConfig_->Record().AllowChannelWiseSpeakerGain; }
  bool allowChannelWiseMicGain() const { return desktopConfig_ && desktopConfig_->Record().AllowChannelWiseMicGain; }
  bool allowOffPartner() const { return desktopConfig_ && desktopConfig_->Record().AllowOffPartner; }
  bool disableAutoGainControl() const { return !desktopConfig_ || desktopConfig_->Record().DisableAutoGainControl; }
  float playbackLevel() const { return playbackLevel_; }
  float captureLevel() const { return captureLevel_; }
  QVariantList sipNumbers() const { return sipNumbers_; }
  bool audioLogsShareEnable() const { return audioLogsShareEnable_; }
  QVariantMap passwordPolicyConfig() const { return passwordPolicyConfig_; }
  bool hasEverLoggedIn() const { return userPreferences_ && !userPreferences_->Record().AbonentLogin.empty(); }

  // Requests on connections and slots: the step runs on the brain thread, which posts one event.
  Q_INVOKABLE void changeSlotListenState(int slot_number);
  Q_INVOKABLE void changeSlotSpeakState(int slot_number);
  Q_INVOKABLE void changeConnectionListenState(QString conn_id);
  Q_INVOKABLE void changeConnectionSpeakState(QString conn_id);
  Q_INVOKABLE void moveConnections(int slot_from, int slot_to);
  Q_INVOKABLE void offPartner(int slot_number);
  Q_INVOKABLE void changeChannelInputGain(int slot_number, float gain);
  Q_INVOKABLE void changeChannelOutputGain(int slot_number, float gain);
  // Requests posted directly.
  Q_INVOKABLE void requestNewSelfIntercomState(QString conn_id, QString abonent_id, int abonent_type, int voice_state);
  Q_INVOKABLE void requestMakeSipCall(QString conn_id, QString sip_abonent_id, QString dest_sip_addr);
  Q_INVOKABLE void requestSipSessionInfo(QString abonent_id);
  Q_INVOKABLE void requestSipAbonentHangup(QString abonent_id);
  Q_INVOKABLE void sendOutputGain(float gain);
  Q_INVOKABLE void sendInputGain(float gain);
  Q_INVOKABLE void sendLoginAndPassToServer(QString login, QString password);
  Q_INVOKABLE void sendPasswordToServer(QString login, QString new_pass, QString old_pass);
  // Settings screen.
  Q_INVOKABLE void writeSettingsToStorage();
  Q_INVOKABLE void resetSettingsFromStorage();
  Q_INVOKABLE QVariantList getAvailableStretchBuffers() const;
  // Recently called numbers.
  Q_INVOKABLE void changeSipNumberComment(QString number, QString comment);
  Q_INVOKABLE void removeSipNumber(QString number);
  Q_INVOKABLE QString getLastCalledNumber() const;
  // Queries.
  Q_INVOKABLE QVariantList getInputAudioDevices() const;
  Q_INVOKABLE QVariantList getOutputAudioDevices() const;
  Q_INVOKABLE QUrl getAudioLogShareFolderUrl() const;
  Q_INVOKABLE QString getUserLogin() const;
  // GUI thread: the server's authorisation message as the policy and at most one of the three signals.
  void applyUserAuthorizationRequest(const UserAuthorizationFields& request, std::optional<bool> showLastLiteral,
                                     std::optional<bool> hideLiterals);
  Q_INVOKABLE QString thirdPartyLicenseLgplV3() const { return licenseText_; }
  Q_INVOKABLE QString qtVersionDetails() const;
  Q_INVOKABLE QString systemNameToQstr(int system) const;
  // Display texts of UI enum values (numbers of the UI enums).
  Q_INVOKABLE QString icomConnectionStateLocalizedQStr(int icom_state) const;
  Q_INVOKABLE QString abonentTypeToLocalizedQStr(int type) const;
  Q_INVOKABLE QString abonentCellTypeToLocalizedQStr(int type) const;
  Q_INVOKABLE QString intercomNetworkStatusToLocalizedQStr(int status) const;
  Q_INVOKABLE QString intercomPartnerCapsToLocalizedQStr(int caps) const;
  Q_INVOKABLE QString deviceTypeToLocalizedQStr(int type) const;
  Q_INVOKABLE QString sipStatusToLocalizedQStr(int status) const;
  Q_INVOKABLE bool isEnabledSaveAppWindowProps() const { return true; }
  Q_INVOKABLE bool isEnabledToggleLoudSpeaker() const { return false; }
  Q_INVOKABLE bool isEnabledSecondNetworkSettings() const { return true; }
  Q_INVOKABLE bool isEnabledAudioSources() const { return true; }

 signals:
  void settingsChanged();
  void inputMutedChanged();
  void outputMutedChanged();
  void outputGainChanged();
  void inputGainChanged();
  void needUserAuthorization(QString usr_login);
  void userAuthorizationResult(bool result, QString error_msg);
  void changePassword(QString usr_login);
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
  void resetPasswordProtect();
  void settingsCheckPendingChanged();

 public slots:
  void setConnectedToServer(bool connected);
  void setEnabled(bool enabled);
  void setAbonentEnabled(bool enabled);
  void setActiveServer(QString server);
  void setRtpInputStreamActive(bool active);
  void setOutputGain(float gain);
  void setInputGain(float gain);
  void setCaptureDeviceErrState(bool is_ok);
  void setCaptureDeviceErrState(bool is_ok, QString err);
  void setPlaybackDeviceErrState(bool is_ok);
  void setPlaybackDeviceErrState(bool is_ok, QString err);
  void setPasswordPolicyConfig(QVariantMap config);
  void updateStatusTexts();
  void setInputMuted(bool muted);
  void setOutputMuted(bool muted);
  void setAppWindowX(int x);
  void setAppWindowY(int y);
  void setAppWindowWidth(int width);
  void setAppWindowHeight(int height);
  void setVisibility(QWindow::Visibility visibility);
  void updateVolumeIndicators();
  // Re-runs the settings check (the abonent list changed).
  void recheckSettings();

 private:
  // Runs the request on the brain thread against the operator view, which sends what it computes.
  void onOperatorView(std::function<void(OperatorView&)> request);
  void rebuildConnectionStateText();
  void rebuildRtpStreamText();
  void rebuildAudioDevicesText();
  void rebuildVoiceAddressText();
  void addLastCalledNumber(const std::wstring& number);
  void rebuildSipNumbers();
  void updateAudioLogsShareEnable();
  // The share folder, or nothing when the abonent id would leave the configured root or no such folder exists.
  std::optional<std::wstring> audioLogShareFolder() const;
  void writeAudioConfigToStorage();
  std::shared_ptr<Storage::Value<DesktopConfig>> cfgDataToStore() const;

  DesktopBrain& brain_;
  Ui::Settings settings_;
  std::shared_ptr<const Storage::Value<DesktopConfig>> desktopConfig_;
  std::shared_ptr<const Storage::Value<DesktopConnectionState>> connectionStateRecord_;
  std::shared_ptr<const Storage::Value<UserPreferences>> userPreferences_;
  AudioConfig audioConfig_;
  float outputGain_ = 0, inputGain_ = 0;
  AppWindowProperties windowProperties_;
  bool connectedToServer_ = false;
  QString activeServer_;
  bool enabled_ = false, abonentEnabled_ = false, rtpInputStreamActive_ = false;
  bool captureDeviceOk_ = false;
  QString captureDeviceError_;
  bool playbackDeviceOk_ = false;
  QString playbackDeviceError_;
  QString connectionStateText_, audioDevicesStateText_, rtpStreamStateText_, voiceAddressText_;
  QString licenseText_;
  CorvaneCommon::Ui::EnumConvert enumConvert_;
  ErrorInfo settingsValidity_;
  bool settingsCheckPending_ = false;
  uint64_t settingsCheckGeneration_ = 0;
  QtCommon::UiDebugLogger debugLogger_;
  const unsigned levelFallRate_ = 12;
  const unsigned levelRefreshInterval_ = 100;
  float captureLevel_ = -100.0f, playbackLevel_ = -100.0f;
  QVariantList sipNumbers_;
  std::vector<SipNumberInfo> lastCalledNumbers_;
  const unsigned lastCalledNumbersLimit_ = 10;
  bool audioLogsShareEnable_ = false;
  QVariantMap passwordPolicyConfig_;
  Scheduler scheduler_;
  // Last member: gone first, so no queued functor runs on a half-destroyed bridge.
  std::unique_ptr<GuiThreadQueue> guiQueue_;
};

}  // namespace CrvDesktop
