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
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "desktop/desktop_config.h"
#include "desktop/desktop_events.h"
#include "desktop/desktop_records.h"
#include "gui/error_info.h"
#include "gui/qml_bridge_interface.h"
#include "gui/gui_thread_queue.h"
#include "gui/settings.h"
#include "uicommon/enum_convert.h"
#include "uicommon/ui_debug_logger.h"

namespace CrvDesktop {

class DesktopBrain;
class OperatorView;

class QmlBridge : public QmlBridgeInterface {
  Q_OBJECT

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

  Ui::Settings* settings() override { return &settings_; }
  QtCommon::UiDebugLogger* debugLogger() override { return &debugLogger_; }
  bool inputMuted() const override { return audioConfig_.InputMuted; }
  bool outputMuted() const override { return audioConfig_.OutputMuted; }
  float outputGain() const override { return outputGain_; }
  float inputGain() const override { return inputGain_; }
  int appWindowX() const override { return windowProperties_.X; }
  int appWindowY() const override { return windowProperties_.Y; }
  int appWindowWidth() const override { return windowProperties_.Width; }
  int appWindowHeight() const override { return windowProperties_.Height; }
  QWindow::Visibility visibility() const override {
    return windowProperties_.Fullscreen ? QWindow::FullScreen : QWindow::AutomaticVisibility;
  }
  bool connectedToServer() const override { return connectedToServer_; }
  QString activeServer() const override { return activeServer_; }
  bool enabled() const override { return enabled_; }
  bool abonentEnabled() const override { return abonentEnabled_; }
  bool rtpInputStreamActive() const override { return rtpInputStreamActive_; }
  QString connectionState() const override { return connectionStateText_; }
  QString audioDevicesState() const override { return audioDevicesStateText_; }
  QString rtpStreamState() const override { return rtpStreamStateText_; }
  // The own address(es) the voice of the current server link uses, marked when found automatically.
  QString voiceAddress() const override { return voiceAddressText_; }
  int topNotchHeight() const override { return 0; }
  int bottomBarHeight() const override { return 0; }
  // The last check of the settings (re-run when the layout or the abonent list changes).
  ErrorInfo* isSettingsValid() override { return &settingsValidity_; }
  bool settingsCheckPending() const override { return settingsCheckPending_; }
  bool allowChannelWiseSpeakerGain() const override {
    return desktopConfig_ && desktopConfig_->Record().AllowChannelWiseSpeakerGain;
  }
  bool allowChannelWiseMicGain() const override {
    return desktopConfig_ && desktopConfig_->Record().AllowChannelWiseMicGain;
  }
  bool allowOffPartner() const override { return desktopConfig_ && desktopConfig_->Record().AllowOffPartner; }
  bool disableAutoGainControl() const override {
    return !desktopConfig_ || desktopConfig_->Record().DisableAutoGainControl;
  }
  float playbackLevel() const override { return playbackLevel_; }
  float captureLevel() const override { return captureLevel_; }
  QVariantList sipNumbers() const override { return sipNumbers_; }
  bool audioLogsShareEnable() const override { return audioLogsShareEnable_; }
  QVariantMap passwordPolicyConfig() const override { return passwordPolicyConfig_; }
  bool hasEverLoggedIn() const override {
    return userPreferences_ && !userPreferences_->Record().AbonentLogin.empty();
  }

  // The levels are read only while some meter is seen.
  void showLevels(QObject* meter, bool seen) override;
  // Requests on connections and slots: the step runs on the brain thread, which posts one event.
  void changeSlotListenState(int slot_number) override;
  void changeSlotSpeakState(int slot_number) override;
  void changeConnectionListenState(QString conn_id) override;
  void changeConnectionSpeakState(QString conn_id) override;
  void moveConnections(int slot_from, int slot_to) override;
  void offPartner(int slot_number) override;
  void changeChannelInputGain(int slot_number, float gain) override;
  void changeChannelOutputGain(int slot_number, float gain) override;
  // Requests posted directly.
  void requestNewSelfIntercomState(QString conn_id, QString abonent_id, int abonent_type, int voice_state) override;
  void requestMakeSipCall(QString conn_id, QString sip_abonent_id, QString dest_sip_addr) override;
  void requestSipSessionInfo(QString abonent_id) override;
  void requestSipAbonentHangup(QString abonent_id) override;
  void sendOutputGain(float gain) override;
  void sendInputGain(float gain) override;
  void sendLoginAndPassToServer(QString login, QString password) override;
  void sendPasswordToServer(QString login, QString new_pass, QString old_pass) override;
  // Settings screen. The configuration passes the check on the brain thread; what the check changed
  // comes back with the stored record, which the settings then show.
  void writeSettingsToStorage() override;
  void resetSettingsFromStorage() override;
  QVariantList getAvailableStretchBuffers() override;
  // Recently called numbers.
  void changeSipNumberComment(QString number, QString comment) override;
  void removeSipNumber(QString number) override;
  QString getLastCalledNumber() override;
  // Queries.
  QVariantList getInputAudioDevices() override;
  QVariantList getOutputAudioDevices() override;
  QUrl getAudioLogShareFolderUrl() override;
  QString getUserLogin() override;
  // GUI thread: the server's authorisation message as the policy and at most one of the three signals.
  void applyUserAuthorizationRequest(const UserAuthorizationFields& request, std::optional<bool> showLastLiteral,
                                     std::optional<bool> hideLiterals);
  QString thirdPartyLicenseLgplV3() override { return licenseText_; }
  QString qtVersionDetails() override;
  QString systemNameToQstr(int system) const override;
  // Display texts of UI enum values (numbers of the UI enums).
  QString icomConnectionStateLocalizedQStr(int icom_state) const override;
  QString abonentTypeToLocalizedQStr(int type) const override;
  Q_INVOKABLE QString abonentCellTypeToLocalizedQStr(int type) const;
  QString intercomNetworkStatusToLocalizedQStr(int status) const override;
  QString intercomPartnerCapsToLocalizedQStr(int caps) const override;
  QString deviceTypeToLocalizedQStr(int type) const override;
  QString sipStatusToLocalizedQStr(int status) const override;
  bool isEnabledSaveAppWindowProps() override { return true; }
  bool isEnabledToggleLoudSpeaker() override { return false; }
  bool isEnabledSecondNetworkSettings() override { return true; }
  bool isEnabledAudioSources() override { return true; }

 public slots:
  void setConnectedToServer(bool connected);
  void setEnabled(bool enabled);
  void setAbonentEnabled(bool enabled);
  void setActiveServer(QString server);
  void setRtpInputStreamActive(bool active);
  void setOutputGain(float gain) override;
  void setInputGain(float gain) override;
  void setCaptureDeviceErrState(bool is_ok);
  void setCaptureDeviceErrState(bool is_ok, QString err);
  void setPlaybackDeviceErrState(bool is_ok);
  void setPlaybackDeviceErrState(bool is_ok, QString err);
  void setPasswordPolicyConfig(QVariantMap config) override;
  void updateStatusTexts();
  void setInputMuted(bool muted) override;
  void setOutputMuted(bool muted) override;
  void setAppWindowX(int x) override;
  void setAppWindowY(int y) override;
  void setAppWindowWidth(int width) override;
  void setAppWindowHeight(int height) override;
  void setVisibility(QWindow::Visibility visibility) override;
  // Reads the levels and comes back after the refresh interval, as long as a meter is seen.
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
  // GUI thread: the desktop configuration's intake.
  void takeDesktopConfig(std::shared_ptr<const Storage::Value<DesktopConfig>> value);
  // GUI thread: a save is back. `sent` and `checked` are given when the check changed the
  // configuration, `stored` is then the record to show.
  void finishSettingsSave(const DesktopConfig* sent, const DesktopConfig* checked,
                          std::shared_ptr<const Storage::Value<DesktopConfig>> stored);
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
  // The last refusal of a layout written to the log, so that a repeated check logs nothing new.
  std::wstring loggedLayoutRefusal_;
  QtCommon::UiDebugLogger debugLogger_;
  const unsigned levelFallRate_ = 12;
  const unsigned levelRefreshInterval_ = 100;
  float captureLevel_ = -100.0f, playbackLevel_ = -100.0f;
  // The meters seen now, each with its watch on its own destruction.
  std::map<QObject*, QMetaObject::Connection> levelViewers_;
  bool levelsPolling_ = false;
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
