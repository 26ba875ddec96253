#pragma once
// The editable copy of the stored settings behind the settings screen: mirrors fields of the
// desktop configuration, connection state and user preferences, tracks unsaved changes per record,
// checks addresses as they are typed and the RTP queue numbers against each other, and can fill
// the desktop's own addresses from the adapter that shares a subnet with the servers.
// GUI thread only; it never touches storage itself.
#include <QObject>
#include <QRegularExpressionValidator>
#include <QString>
#include <QStringList>
#include <functional>

#include "gui/validated_int.h"
#include "net/ipv4_adapter_table.h"
#include "uicommon/ui_enums.h"

namespace CrvDesktop {
struct DesktopConfig;
struct DesktopConnectionState;
struct UserPreferences;
}  // namespace CrvDesktop

namespace CrvDesktop::Ui {

class Settings : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString clientUniq READ clientUniq NOTIFY clientUniqChanged)
  Q_PROPERTY(QString clientName READ clientName WRITE setClientName NOTIFY clientNameChanged)
  Q_PROPERTY(QString abonentUniq READ abonentUniq NOTIFY abonentUniqChanged)
  Q_PROPERTY(QString abonentName READ abonentName WRITE setAbonentName NOTIFY abonentNameChanged)
  Q_PROPERTY(QString serverIpAddrA1 READ serverIpAddrA1 WRITE setServerIpAddrA1 NOTIFY serverIpAddrA1Changed)
  Q_PROPERTY(QString serverIpAddrA2 READ serverIpAddrA2 WRITE setServerIpAddrA2 NOTIFY serverIpAddrA2Changed)
  Q_PROPERTY(int serverJsonPortA READ serverJsonPortA WRITE setServerJsonPortA NOTIFY serverJsonPortAChanged)
  Q_PROPERTY(QString serverIpAddrB1 READ serverIpAddrB1 WRITE setServerIpAddrB1 NOTIFY serverIpAddrB1Changed)
  Q_PROPERTY(QString serverIpAddrB2 READ serverIpAddrB2 WRITE setServerIpAddrB2 NOTIFY serverIpAddrB2Changed)
  Q_PROPERTY(int serverJsonPortB READ serverJsonPortB WRITE setServerJsonPortB NOTIFY serverJsonPortBChanged)
  Q_PROPERTY(bool autoSelfIpEnabled READ autoSelfIpEnabled WRITE setAutoSelfIpEnabled NOTIFY autoSelfIpEnabledChanged)
  Q_PROPERTY(QString desktopIpAddr1 READ desktopIpAddr1 WRITE setDesktopIpAddr1 NOTIFY desktopIpAddr1Changed)
  Q_PROPERTY(QString desktopIpAddr2 READ desktopIpAddr2 WRITE setDesktopIpAddr2 NOTIFY desktopIpAddr2Changed)
  Q_PROPERTY(QString desktopIpMask1 READ desktopIpMask1 WRITE setDesktopIpMask1 NOTIFY desktopIpMask1Changed)
  Q_PROPERTY(QString desktopIpMask2 READ desktopIpMask2 WRITE setDesktopIpMask2 NOTIFY desktopIpMask2Changed)
  Q_PROPERTY(int desktopRtpPort READ desktopRtpPort WRITE setDesktopRtpPort NOTIFY desktopRtpPortChanged)
  Q_PROPERTY(bool useOwnRtpQueueParams READ useOwnRtpQueueParams WRITE setUseOwnRtpQueueParams NOTIFY
                 useOwnRtpQueueParamsChanged)
  Q_PROPERTY(int rtpRecvDelaySize READ rtpRecvDelaySize WRITE setRtpRecvDelaySize NOTIFY rtpRecvDelaySizeChanged)
  Q_PROPERTY(int rtpRecvDelayMaxSize READ rtpRecvDelayMaxSize WRITE setRtpRecvDelayMaxSize NOTIFY
                 rtpRecvDelayMaxSizeChanged)
  Q_PROPERTY(int rtpAudioDataLength READ rtpAudioDataLength WRITE setRtpAudioDataLength NOTIFY
                 rtpAudioDataLengthChanged)
  Q_PROPERTY(int recordQueueSizeMs READ recordQueueSizeMs WRITE setRecordQueueSizeMs NOTIFY recordQueueSizeMsChanged)
  Q_PROPERTY(int playbackQueueSizeMs READ playbackQueueSizeMs WRITE setPlaybackQueueSizeMs NOTIFY
                 playbackQueueSizeMsChanged)
  Q_PROPERTY(bool echoCancellerEnabled READ echoCancellerEnabled WRITE setEchoCancellerEnabled NOTIFY
                 echoCancellerEnabledChanged)
  Q_PROPERTY(bool noiseSuppressionEnabled READ noiseSuppressionEnabled WRITE setNoiseSuppressionEnabled NOTIFY
                 noiseSuppressionEnabledChanged)
  Q_PROPERTY(int noiseReductionLevel READ noiseReductionLevel WRITE setNoiseReductionLevel NOTIFY
                 noiseReductionLevelChanged)
  Q_PROPERTY(bool gainControllerEnabled READ gainControllerEnabled WRITE setGainControllerEnabled NOTIFY
                 gainControllerEnabledChanged)
  Q_PROPERTY(bool transientSuppressionEnabled READ transientSuppressionEnabled WRITE setTransientSuppressionEnabled
                 NOTIFY transientSuppressionEnabledChanged)
  Q_PROPERTY(int streamingProtocol READ streamingProtocol WRITE setStreamingProtocol NOTIFY streamingProtocolChanged)
  Q_PROPERTY(bool stereoEnabled READ stereoEnabled WRITE setStereoEnabled NOTIFY stereoEnabledChanged)
  Q_PROPERTY(QString audioInputName READ audioInputName WRITE setaudioInputName NOTIFY audioInputNameChanged)
  Q_PROPERTY(QString audioOutputName READ audioOutputName WRITE setaudioOutputName NOTIFY audioOutputNameChanged)
  Q_PROPERTY(int uiLanguage READ uiLanguage WRITE setUiLanguage NOTIFY uiLanguageChanged)
  Q_PROPERTY(QString buildRelease READ buildRelease NOTIFY buildReleaseChanged)
  Q_PROPERTY(QString buildDate READ buildDate NOTIFY buildDateChanged)
  Q_PROPERTY(QString buildFullInfo READ buildFullInfo NOTIFY buildFullInfoChanged)
  Q_PROPERTY(bool modified READ modified NOTIFY modifiedChanged)
  Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
  Q_PROPERTY(bool valid READ valid NOTIFY validChanged)
  Q_PROPERTY(QStringList invalidFields READ invalidFields NOTIFY invalidFieldsChanged)
  Q_PROPERTY(QString rtpRecvDelaySizeValidationNotice READ rtpRecvDelaySizeValidationNotice NOTIFY
                 rtpRecvDelaySizeValidationNoticeChanged)
  Q_PROPERTY(QString rtpRecvDelayMaxSizeValidationNotice READ rtpRecvDelayMaxSizeValidationNotice NOTIFY
                 rtpRecvDelayMaxSizeValidationNoticeChanged)
  Q_PROPERTY(QString rtpAudioDataLengthValidationNotice READ rtpAudioDataLengthValidationNotice NOTIFY
                 rtpAudioDataLengthValidationNoticeChanged)
  Q_PROPERTY(int layoutColumns READ layoutColumns WRITE setLayoutColumns NOTIFY layoutColumnsChanged)
  Q_PROPERTY(int layoutRows READ layoutRows WRITE setLayoutRows NOTIFY layoutRowsChanged)
  Q_PROPERTY(int abonentCellWidth READ abonentCellWidth WRITE setAbonentCellWidth NOTIFY abonentCellWidthChanged)
  Q_PROPERTY(int abonentCellHeight READ abonentCellHeight WRITE setAbonentCellHeight NOTIFY abonentCellHeightChanged)
  Q_PROPERTY(bool useAboCellAsButton READ useAboCellAsButton WRITE setUseAboCellAsButton NOTIFY
                 useAboCellAsButtonChanged)
  Q_PROPERTY(QString audioLogSharePath READ audioLogSharePath WRITE setAudioLogSharePath NOTIFY
                 audioLogSharePathChanged)
  Q_PROPERTY(bool openDialerOnStartup READ openDialerOnStartup WRITE setOpenDialerOnStartup NOTIFY
                 openDialerOnStartupChanged)
  Q_PROPERTY(CorvaneCommon::Ui::WindowBehavior dialerWindowBehavior READ dialerWindowBehavior WRITE
                 setDialerWindowBehavior NOTIFY dialerWindowBehaviorChanged)

 public:
  static constexpr uint32_t kMaxPort = 65535;
  static constexpr uint32_t kMaxQueueSizeMs = 9999;
  // The adapters the auto self IP step searches; the machine's by default.
  using AdapterTableSource = std::function<Ipv4AdapterTable()>;

  explicit Settings(QObject* parent = nullptr);
  ~Settings() override;

  void setAdapterTableSource(AdapterTableSource source) { adapterTableSource_ = std::move(source); }

  // Take a record's values; each ends with its group flag cleared.
  void loadFromDesktopConfig(const DesktopConfig& config);
  void loadFromDesktopConnectionState(const DesktopConnectionState& state);
  void loadFromUserPreferences(const UserPreferences& prefs);
  // Overwrite the mirrored fields of a record copy; the rest stays.
  void copyToDesktopConfig(DesktopConfig& config) const;
  void copyToDesktopConnectionState(DesktopConnectionState& state) const;
  void copyToUserPreferences(UserPreferences& prefs) const;

  QString clientUniq() const { return clientUniq_; }
  QString clientName() const { return clientName_; }
  QString abonentUniq() const { return abonentUniq_; }
  QString abonentName() const { return abonentName_; }
  QString serverIpAddrA1() const { return serverIpAddrA1_; }
  QString serverIpAddrA2() const { return serverIpAddrA2_; }
  int serverJsonPortA() const { return serverJsonPortA_; }
  QString serverIpAddrB1() const { return serverIpAddrB1_; }
  QString serverIpAddrB2() const { return serverIpAddrB2_; }
  int serverJsonPortB() const { return serverJsonPortB_; }
  bool autoSelfIpEnabled() const { return autoSelfIpEnabled_; }
  QString desktopIpAddr1() const { return desktopIpAddr1_; }
  QString desktopIpAddr2() const { return desktopIpAddr2_; }
  QString desktopIpMask1() const { return desktopIpMask1_; }
  QString desktopIpMask2() const { return desktopIpMask2_; }
  int desktopRtpPort() const { return desktopRtpPort_; }
  bool useOwnRtpQueueParams() const { return useOwnRtpQueueParams_; }
  int rtpRecvDelaySize() const { return rtpRecvDelay_.value; }
  int rtpRecvDelayMaxSize() const { return rtpRecvDelayMax_.value; }
  int rtpAudioDataLength() const { return rtpAudioDataLength_.value; }
  int recordQueueSizeMs() const { return recordQueueSizeMs_; }
  int playbackQueueSizeMs() const { return playbackQueueSizeMs_; }
  bool echoCancellerEnabled() const { return echoCancellerEnabled_; }
  bool noiseSuppressionEnabled() const { return noiseSuppressionEnabled_; }
  int noiseReductionLevel() const { return noiseReductionLevel_; }
  bool gainControllerEnabled() const { return gainControllerEnabled_; }
  bool transientSuppressionEnabled() const { return transientSuppressionEnabled_; }
  int streamingProtocol() const { return streamingProtocol_; }
  bool stereoEnabled() const { return stereoEnabled_; }
  QString audioInputName() const { return audioInputName_; }
  QString audioOutputName() const { return audioOutputName_; }
  int uiLanguage() const { return uiLanguage_; }
  QString buildRelease() const { return buildRelease_; }
  QString buildDate() const { return buildDate_; }
  QString buildFullInfo() const { return buildRelease_; }
  bool modified() const { return configModified_ || connectionStateModified_ || userPreferencesModified_; }
  bool enabled() const { return enabled_; }
  // The RTP numbers within their rules and no address left half typed.
  bool valid() const { return invalidFields().isEmpty(); }
  // The properties that break those rules, in the order of the settings screen.
  QStringList invalidFields() const;
  QString rtpRecvDelaySizeValidationNotice() const { return rtpRecvDelay_.notice; }
  QString rtpRecvDelayMaxSizeValidationNotice() const { return rtpRecvDelayMax_.notice; }
  QString rtpAudioDataLengthValidationNotice() const { return rtpAudioDataLength_.notice; }
  int layoutColumns() const { return layoutColumns_; }
  int layoutRows() const { return layoutRows_; }
  int abonentCellWidth() const { return abonentCellWidth_; }
  int abonentCellHeight() const { return abonentCellHeight_; }
  bool useAboCellAsButton() const { return useAboCellAsButton_; }
  QString audioLogSharePath() const { return audioLogSharePath_; }
  bool openDialerOnStartup() const { return openDialerOnStartup_; }
  CorvaneCommon::Ui::WindowBehavior dialerWindowBehavior() const { return dialerWindowBehavior_; }
  bool configModified() const { return configModified_; }
  bool connectionStateModified() const { return connectionStateModified_; }
  bool userPreferencesModified() const { return userPreferencesModified_; }

 signals:
  void clientUniqChanged();
  void clientNameChanged();
  void abonentUniqChanged();
  void abonentNameChanged();
  void serverIpAddrA1Changed();
  void serverIpAddrA2Changed();
  void serverJsonPortAChanged();
  void serverIpAddrB1Changed();
  void serverIpAddrB2Changed();
  void serverJsonPortBChanged();
  void autoSelfIpEnabledChanged();
  void desktopIpAddr1Changed();
  void desktopIpAddr2Changed();
  void desktopIpMask1Changed();
  void desktopIpMask2Changed();
  void desktopRtpPortChanged();
  void useOwnRtpQueueParamsChanged();
  void rtpRecvDelaySizeChanged();
  void rtpRecvDelayMaxSizeChanged();
  void recordQueueSizeMsChanged();
  void playbackQueueSizeMsChanged();
  void echoCancellerEnabledChanged();
  void noiseSuppressionEnabledChanged();
  void noiseReductionLevelChanged();
  void gainControllerEnabledChanged();
  void transientSuppressionEnabledChanged();
  void stereoEnabledChanged();
  void streamingProtocolChanged();
  void rtpAudioDataLengthChanged();
  void audioInputNameChanged();
  void audioOutputNameChanged();
  void uiLanguageChanged();
  void buildReleaseChanged();
  void buildDateChanged();
  void buildFullInfoChanged();
  void modifiedChanged();
  void enabledChanged();
  void validChanged();
  void invalidFieldsChanged();
  void rtpRecvDelaySizeValidationNoticeChanged();
  void rtpRecvDelayMaxSizeValidationNoticeChanged();
  void rtpAudioDataLengthValidationNoticeChanged();
  void layoutColumnsChanged();
  void layoutRowsChanged();
  void abonentCellWidthChanged();
  void abonentCellHeightChanged();
  void useAboCellAsButtonChanged();
  void audioLogSharePathChanged();
  void openDialerOnStartupChanged();
  void dialerWindowBehaviorChanged();

 public slots:
  void setClientName(QString client_name);
  void setAbonentName(QString abonent_name);
  void setServerIpAddrA1(QString server_ip_addr_a1);
  void setServerIpAddrA2(QString server_ip_addr_a2);
  void setServerJsonPortA(int server_json_port_a);
  void setServerIpAddrB1(QString server_ip_addr_b1);
  void setServerIpAddrB2(QString server_ip_addr_b2);
  void setServerJsonPortB(int server_json_port_b);
  void setAutoSelfIpEnabled(bool auto_self_ip_enabled);
  void setDesktopIpAddr1(QString desktop_ip_addr_1);
  void setDesktopIpAddr2(QString desktop_ip_addr_2);
  void setDesktopIpMask1(QString desktop_ip_mask_1);
  void setDesktopIpMask2(QString desktop_ip_mask_2);
  void setDesktopRtpPort(int desktop_rtp_port);
  void setUseOwnRtpQueueParams(bool use_own_rtp_queue_params);
  void setRtpRecvDelaySize(int rtp_recv_delay_size);
  void setRtpRecvDelayMaxSize(int rtp_recv_delay_max_size);
  void setRecordQueueSizeMs(int record_queue_size_ms);
  void setPlaybackQueueSizeMs(int playback_queue_size_ms);
  void setEchoCancellerEnabled(bool echo_canceller_enabled);
  void setNoiseSuppressionEnabled(bool noise_suppression_enabled);
  void setNoiseReductionLevel(int level);
  void setGainControllerEnabled(bool gain_controller_enabled);
  void setTransientSuppressionEnabled(bool transient_suppression_enabled);
  void setStereoEnabled(bool stereo_enabled);
  void setStreamingProtocol(int proto);
  void setRtpAudioDataLength(int length);
  void setaudioInputName(QString id);
  void setaudioOutputName(QString id);
  void setUiLanguage(int lang);
  void setConfigModified(bool cfg_modified);
  void setConnectionStateModified(bool conn_state_modified);
  void setUserPreferencesModified(bool user_prefs_modified);
  void setEnabled(bool enabled);
  void setLayoutColumns(int count);
  void setLayoutRows(int count);
  void setAbonentCellWidth(int count);
  void setAbonentCellHeight(int count);
  void setUseAboCellAsButton(bool use);
  void setAudioLogSharePath(QString path);
  void setOpenDialerOnStartup(bool open);
  void setDialerWindowBehavior(CorvaneCommon::Ui::WindowBehavior behavior);

 private:
  enum class Group { Config, ConnectionState, UserPreferences };
  // True when the text was stored (and its signal emitted).
  bool setIpAddressText(QString& stored, QString text, void (Settings::*changed)());
  void setPort(int& stored, int value, void (Settings::*changed)());
  void setQueueSize(int& stored, int value, void (Settings::*changed)());
  void setServerAddress(QString& stored, QString text, void (Settings::*changed)());
  void setGroupFlag(bool& flag, bool value);
  // Clears the group flag a load set, with one notification at its end.
  void finishLoad(bool& flag);
  void updateAutoSelfIp();
  // 10 <= audio data length <= receive delay <= maximum receive delay <= 9999, length <= 20;
  // each notice names the interval of the first rule its field fails.
  void revalidateRtp();
  void updateValid();

  QString clientUniq_, clientName_, abonentUniq_, abonentName_;
  QString serverIpAddrA1_, serverIpAddrA2_, serverIpAddrB1_, serverIpAddrB2_;
  int serverJsonPortA_ = 0, serverJsonPortB_ = 0;
  bool autoSelfIpEnabled_ = false;
  QString desktopIpAddr1_, desktopIpAddr2_, desktopIpMask1_, desktopIpMask2_;
  int desktopRtpPort_ = 0;
  bool useOwnRtpQueueParams_ = false;
  ValidatedInt rtpRecvDelay_, rtpRecvDelayMax_, rtpAudioDataLength_;
  int recordQueueSizeMs_ = 0, playbackQueueSizeMs_ = 0;
  bool echoCancellerEnabled_ = false, noiseSuppressionEnabled_ = false;
  int noiseReductionLevel_ = 0;
  bool gainControllerEnabled_ = false, transientSuppressionEnabled_ = false;
  int streamingProtocol_ = 0;
  bool stereoEnabled_ = false;
  QString audioInputName_, audioOutputName_;
  int uiLanguage_ = 0;
  QString buildRelease_, buildDate_;
  bool enabled_ = true;
  int layoutColumns_ = 0, layoutRows_ = 0, abonentCellWidth_ = 0, abonentCellHeight_ = 0;
  bool useAboCellAsButton_ = false;
  QString audioLogSharePath_;
  bool openDialerOnStartup_ = false;
  CorvaneCommon::Ui::WindowBehavior dialerWindowBehavior_ = CorvaneCommon::Ui::WindowBehavior::Ordinary;

  bool configModified_ = false, connectionStateModified_ = false, userPreferencesModified_ = false;
  bool modifiedNotifications_ = true;
  bool lastValid_ = false;
  QStringList lastInvalidFields_;
  QRegularExpressionValidator ipValidator_;
  AdapterTableSource adapterTableSource_;
};

}  // namespace CrvDesktop::Ui
