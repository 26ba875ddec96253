#include "gui/settings.h"

#include <QRegularExpression>
#include <array>
#include <utility>

#include "audiodev/audio_system.h"
#include "desktop/build_version_info.h"
#include "desktop/desktop_config.h"
#include "desktop/desktop_records.h"
#include "intercom/device_enums.h"
#include "rtp/rtp_param_rules.h"
#include "uicommon/core_ui_enum_maps.h"
#include "ipv4_pattern.h"
#include "uicommon/qstring_convert.h"

namespace CrvDesktop::Ui {

namespace {

constexpr uint32_t kDesktopDeviceType = static_cast<uint32_t>(::CorvaneCommon::DeviceType::Desktop);

using QtCommon::QStringToWString;
using QtCommon::WStringToQString;

}  // namespace

Settings::Settings(QObject* parent)
    : QObject(parent), ipValidator_(Ipv4Pattern()), adapterTableSource_([] { return Ipv4AdapterTable(); }) {
  const BuildVersionInfo build = GetBuildVersionInfo();
  buildRelease_ = WStringToQString(build.Version);
  buildDate_ = WStringToQString(build.Date);

  const int minLength = static_cast<int>(::CorvaneCommon::GetMinRtpPacketLengthMs(kDesktopDeviceType));
  const int maxLength = static_cast<int>(::CorvaneCommon::GetMaxRtpPacketLengthMs(kDesktopDeviceType));
  const int maxQueue = static_cast<int>(::CorvaneCommon::GetMaxRtpQueueLengthMs(kDesktopDeviceType));
  rtpRecvDelay_.lowerBound = minLength;
  rtpRecvDelay_.upperBound = maxQueue;
  rtpRecvDelayMax_.lowerBound = minLength;
  rtpRecvDelayMax_.upperBound = maxQueue;
  rtpAudioDataLength_.lowerBound = minLength;
  rtpAudioDataLength_.upperBound = maxLength;
  rtpRecvDelay_.onValueChanged = [this] { emit rtpRecvDelaySizeChanged(); };
  rtpRecvDelayMax_.onValueChanged = [this] { emit rtpRecvDelayMaxSizeChanged(); };
  rtpAudioDataLength_.onValueChanged = [this] { emit rtpAudioDataLengthChanged(); };
  rtpRecvDelay_.onNoticeChanged = [this] { emit rtpRecvDelaySizeValidationNoticeChanged(); };
  rtpRecvDelayMax_.onNoticeChanged = [this] { emit rtpRecvDelayMaxSizeValidationNoticeChanged(); };
  rtpAudioDataLength_.onNoticeChanged = [this] { emit rtpAudioDataLengthValidationNoticeChanged(); };

  // The modified handlers come first, before any other handler of the same signals.
  const std::array configSignals = {
      &Settings::clientUniqChanged,          &Settings::clientNameChanged,
      &Settings::abonentUniqChanged,         &Settings::abonentNameChanged,
      &Settings::serverIpAddrA1Changed,      &Settings::serverIpAddrA2Changed,
      &Settings::serverJsonPortAChanged,     &Settings::serverIpAddrB1Changed,
      &Settings::serverIpAddrB2Changed,      &Settings::serverJsonPortBChanged,
      &Settings::autoSelfIpEnabledChanged,   &Settings::desktopIpAddr1Changed,
      &Settings::desktopIpAddr2Changed,      &Settings::desktopIpMask1Changed,
      &Settings::desktopIpMask2Changed,      &Settings::desktopRtpPortChanged,
      &Settings::useOwnRtpQueueParamsChanged, &Settings::rtpRecvDelaySizeChanged,
      &Settings::rtpRecvDelayMaxSizeChanged, &Settings::rtpAudioDataLengthChanged,
      &Settings::recordQueueSizeMsChanged,   &Settings::playbackQueueSizeMsChanged,
      &Settings::echoCancellerEnabledChanged, &Settings::noiseSuppressionEnabledChanged,
      &Settings::noiseReductionLevelChanged, &Settings::gainControllerEnabledChanged,
      &Settings::transientSuppressionEnabledChanged, &Settings::stereoEnabledChanged,
      &Settings::layoutColumnsChanged,       &Settings::layoutRowsChanged,
  };
  for (auto signal : configSignals) connect(this, signal, this, [this] { setConfigModified(true); });
  connect(this, &Settings::streamingProtocolChanged, this, [this] { setConnectionStateModified(true); });
  for (auto signal : {&Settings::audioInputNameChanged, &Settings::audioOutputNameChanged,
                      &Settings::uiLanguageChanged})
    connect(this, signal, this, [this] { setUserPreferencesModified(true); });

  for (auto signal : {&Settings::rtpRecvDelaySizeChanged, &Settings::rtpRecvDelayMaxSizeChanged,
                      &Settings::rtpAudioDataLengthChanged})
    connect(this, signal, this, [this] { revalidateRtp(); });
}

Settings::~Settings() = default;

// ---- setter rules

bool Settings::setIpAddressText(QString& stored, QString text, void (Settings::*changed)()) {
  if (text == stored) return false;
  text = text.trimmed();
  int pos = 0;
  if (ipValidator_.validate(text, pos) == QValidator::Invalid) {
    emit(this->*changed)();
    return false;
  }
  stored = std::move(text);
  emit(this->*changed)();
  updateValid();
  return true;
}

void Settings::setPort(int& stored, int value, void (Settings::*changed)()) {
  if (value == stored) return;
  if (static_cast<uint32_t>(value) <= kMaxPort) stored = value;
  emit(this->*changed)();
}

void Settings::setQueueSize(int& stored, int value, void (Settings::*changed)()) {
  if (value == stored) return;
  if (static_cast<uint32_t>(value) <= kMaxQueueSizeMs) stored = value;
  emit(this->*changed)();
}

void Settings::setServerAddress(QString& stored, QString text, void (Settings::*changed)()) {
  if (setIpAddressText(stored, std::move(text), changed) && autoSelfIpEnabled_) updateAutoSelfIp();
}

#define ORV_PLAIN_SETTER(Setter, member, Type, signal) \
  void Settings::Setter(Type value) {                  \
    if (member == value) return;                       \
    member = std::move(value);                         \
    emit signal();                                     \
  }

ORV_PLAIN_SETTER(setClientName, clientName_, QString, clientNameChanged)
ORV_PLAIN_SETTER(setAbonentName, abonentName_, QString, abonentNameChanged)
ORV_PLAIN_SETTER(setUseOwnRtpQueueParams, useOwnRtpQueueParams_, bool, useOwnRtpQueueParamsChanged)
ORV_PLAIN_SETTER(setEchoCancellerEnabled, echoCancellerEnabled_, bool, echoCancellerEnabledChanged)
ORV_PLAIN_SETTER(setNoiseSuppressionEnabled, noiseSuppressionEnabled_, bool, noiseSuppressionEnabledChanged)
ORV_PLAIN_SETTER(setNoiseReductionLevel, noiseReductionLevel_, int, noiseReductionLevelChanged)
ORV_PLAIN_SETTER(setGainControllerEnabled, gainControllerEnabled_, bool, gainControllerEnabledChanged)
ORV_PLAIN_SETTER(setTransientSuppressionEnabled, transientSuppressionEnabled_, bool,
                 transientSuppressionEnabledChanged)
ORV_PLAIN_SETTER(setStereoEnabled, stereoEnabled_, bool, stereoEnabledChanged)
ORV_PLAIN_SETTER(setStreamingProtocol, streamingProtocol_, int, streamingProtocolChanged)
ORV_PLAIN_SETTER(setaudioInputName, audioInputName_, QString, audioInputNameChanged)
ORV_PLAIN_SETTER(setaudioOutputName, audioOutputName_, QString, audioOutputNameChanged)
ORV_PLAIN_SETTER(setUiLanguage, uiLanguage_, int, uiLanguageChanged)
ORV_PLAIN_SETTER(setEnabled, enabled_, bool, enabledChanged)
ORV_PLAIN_SETTER(setLayoutColumns, layoutColumns_, int, layoutColumnsChanged)
ORV_PLAIN_SETTER(setLayoutRows, layoutRows_, int, layoutRowsChanged)
ORV_PLAIN_SETTER(setAbonentCellWidth, abonentCellWidth_, int, abonentCellWidthChanged)
ORV_PLAIN_SETTER(setAbonentCellHeight, abonentCellHeight_, int, abonentCellHeightChanged)
ORV_PLAIN_SETTER(setUseAboCellAsButton, useAboCellAsButton_, bool, useAboCellAsButtonChanged)
ORV_PLAIN_SETTER(setAudioLogSharePath, audioLogSharePath_, QString, audioLogSharePathChanged)
ORV_PLAIN_SETTER(setOpenDialerOnStartup, openDialerOnStartup_, bool, openDialerOnStartupChanged)
ORV_PLAIN_SETTER(setDialerWindowBehavior, dialerWindowBehavior_, CorvaneCommon::Ui::WindowBehavior,
                 dialerWindowBehaviorChanged)
#undef ORV_PLAIN_SETTER

void Settings::setServerIpAddrA1(QString text) { setServerAddress(serverIpAddrA1_, std::move(text), &Settings::serverIpAddrA1Changed); }
void Settings::setServerIpAddrA2(QString text) { setServerAddress(serverIpAddrA2_, std::move(text), &Settings::serverIpAddrA2Changed); }
void Settings::setServerIpAddrB1(QString text) { setServerAddress(serverIpAddrB1_, std::move(text), &Settings::serverIpAddrB1Changed); }
void Settings::setServerIpAddrB2(QString text) { setServerAddress(serverIpAddrB2_, std::move(text), &Settings::serverIpAddrB2Changed); }
void Settings::setDesktopIpAddr1(QString text) { setIpAddressText(desktopIpAddr1_, std::move(text), &Settings::desktopIpAddr1Changed); }
void Settings::setDesktopIpAddr2(QString text) { setIpAddressText(desktopIpAddr2_, std::move(text), &Settings::desktopIpAddr2Changed); }
void Settings::setDesktopIpMask1(QString text) { setIpAddressText(desktopIpMask1_, std::move(text), &Settings::desktopIpMask1Changed); }
void Settings::setDesktopIpMask2(QString text) { setIpAddressText(desktopIpMask2_, std::move(text), &Settings::desktopIpMask2Changed); }
void Settings::setServerJsonPortA(int port) { setPort(serverJsonPortA_, port, &Settings::serverJsonPortAChanged); }
void Settings::setServerJsonPortB(int port) { setPort(serverJsonPortB_, port, &Settings::serverJsonPortBChanged); }
void Settings::setDesktopRtpPort(int port) { setPort(desktopRtpPort_, port, &Settings::desktopRtpPortChanged); }
void Settings::setRecordQueueSizeMs(int ms) { setQueueSize(recordQueueSizeMs_, ms, &Settings::recordQueueSizeMsChanged); }
void Settings::setPlaybackQueueSizeMs(int ms) { setQueueSize(playbackQueueSizeMs_, ms, &Settings::playbackQueueSizeMsChanged); }

void Settings::setAutoSelfIpEnabled(bool on) {
  if (on == autoSelfIpEnabled_) return;
  autoSelfIpEnabled_ = on;
  emit autoSelfIpEnabledChanged();
  updateAutoSelfIp();
}

void Settings::setRtpRecvDelaySize(int value) {
  if (value != rtpRecvDelay_.value) rtpRecvDelay_.setValue(value);
}
void Settings::setRtpRecvDelayMaxSize(int value) {
  if (value != rtpRecvDelayMax_.value) rtpRecvDelayMax_.setValue(value);
}
void Settings::setRtpAudioDataLength(int value) {
  if (value != rtpAudioDataLength_.value) rtpAudioDataLength_.setValue(value);
}

// ---- modified flags

void Settings::setGroupFlag(bool& flag, bool value) {
  if (flag == value) return;
  const bool wasModified = modified();
  flag = value;
  if (modified() != wasModified && modifiedNotifications_) emit modifiedChanged();
}

void Settings::setConfigModified(bool value) { setGroupFlag(configModified_, value); }
void Settings::setConnectionStateModified(bool value) { setGroupFlag(connectionStateModified_, value); }
void Settings::setUserPreferencesModified(bool value) { setGroupFlag(userPreferencesModified_, value); }

void Settings::finishLoad(bool& flag) {
  modifiedNotifications_ = true;
  if (!flag) return;
  flag = false;
  if (!modified()) emit modifiedChanged();
}

// ---- validation

void Settings::revalidateRtp() {
  // Every rule is checked on every change: a rule of one field reads the others, so checking only
  // the changed field's rules left stale notices (and valid false) behind. Each field's notice
  // changes at most once per check.
  struct Check {
    ValidatedInt& field;
    bool valid;
    int32_t lo, hi;
  };
  auto own = [](ValidatedInt& f) {
    return Check{f, f.lowerBound <= f.value && f.value <= f.upperBound, f.lowerBound, f.upperBound};
  };
  auto narrow = [](Check& c, int32_t lo, int32_t hi) {
    c.lo = lo;
    c.hi = hi;
    c.valid = lo <= c.field.value && c.field.value <= hi;
  };
  Check delay = own(rtpRecvDelay_), delayMax = own(rtpRecvDelayMax_), length = own(rtpAudioDataLength_);
  if (length.valid && delay.valid)
    narrow(length, rtpAudioDataLength_.lowerBound, std::min(rtpAudioDataLength_.upperBound, rtpRecvDelay_.value));
  if (delayMax.valid && delay.valid) narrow(delayMax, rtpRecvDelay_.value, rtpRecvDelayMax_.upperBound);
  if (delay.valid && delayMax.valid && length.valid)
    narrow(delay, rtpAudioDataLength_.value, rtpRecvDelayMax_.value);
  for (Check* c : {&delay, &delayMax, &length}) c->field.validate(c->lo, c->hi);
  updateValid();
}

QStringList Settings::invalidFields() const {
  QStringList fields;
  // A half-typed address would be read as another host ("192.168.1" is 192.168.0.1).
  const std::pair<const char*, const QString*> addresses[] = {
      {"serverIpAddrA1", &serverIpAddrA1_}, {"serverIpAddrA2", &serverIpAddrA2_},
      {"serverIpAddrB1", &serverIpAddrB1_}, {"serverIpAddrB2", &serverIpAddrB2_},
      {"desktopIpAddr1", &desktopIpAddr1_}, {"desktopIpMask1", &desktopIpMask1_},
      {"desktopIpAddr2", &desktopIpAddr2_}, {"desktopIpMask2", &desktopIpMask2_}};
  for (const auto& [name, text] : addresses)
    if (!text->isEmpty() && !Ipv4Pattern().match(*text).hasMatch()) fields << QLatin1String(name);
  const std::pair<const char*, const ValidatedInt*> numbers[] = {{"rtpRecvDelaySize", &rtpRecvDelay_},
                                                                 {"rtpRecvDelayMaxSize", &rtpRecvDelayMax_},
                                                                 {"rtpAudioDataLength", &rtpAudioDataLength_}};
  for (const auto& [name, field] : numbers)
    if (!field->valid) fields << QLatin1String(name);
  return fields;
}

void Settings::updateValid() {
  QStringList fields = invalidFields();
  const bool now = fields.isEmpty();
  if (fields != lastInvalidFields_) {
    lastInvalidFields_ = std::move(fields);
    emit invalidFieldsChanged();
  }
  if (now == lastValid_) return;
  lastValid_ = now;
  emit validChanged();
}

// ---- auto self IP

void Settings::updateAutoSelfIp() {
  if (!autoSelfIpEnabled_) return;
  setDesktopIpAddr1(QString());
  setDesktopIpAddr2(QString());
  setDesktopIpMask1(QString());
  setDesktopIpMask2(QString());
  const std::array<Ipv4Parts, 2> net1 = {ParseIpv4Parts(QStringToWString(serverIpAddrA1_)),
                                         ParseIpv4Parts(QStringToWString(serverIpAddrB1_))};
  const std::array<Ipv4Parts, 2> net2 = {ParseIpv4Parts(QStringToWString(serverIpAddrA2_)),
                                         ParseIpv4Parts(QStringToWString(serverIpAddrB2_))};
  const Ipv4AdapterTable table = adapterTableSource_();
  bool found1 = false, found2 = false;
  for (const auto& [name, adapter] : table) {
    for (const Ipv4AddrMask& entry : adapter.addresses) {
      auto match = [&entry](const std::array<Ipv4Parts, 2>& candidates) {
        for (const Ipv4Parts& parts : candidates)
          if (entry.IsInSubnet(parts)) return true;
        return false;
      };
      if (!found1 && match(net1)) {
        found1 = true;
        setDesktopIpAddr1(WStringToQString(entry.AddrToString()));
        setDesktopIpMask1(WStringToQString(entry.MaskToString()));
      }
      if (!found2 && match(net2)) {
        found2 = true;
        setDesktopIpAddr2(WStringToQString(entry.AddrToString()));
        setDesktopIpMask2(WStringToQString(entry.MaskToString()));
      }
    }
  }
}

// ---- loads and copies

namespace {

template <class T, class Signal>
void Take(Settings* self, T& member, T value, Signal signal) {
  if (member == value) return;
  member = std::move(value);
  emit(self->*signal)();
}

}  // namespace

void Settings::loadFromDesktopConfig(const DesktopConfig& c) {
  namespace U = CorvaneCommon::Ui;
  modifiedNotifications_ = false;
  Take(this, clientUniq_, WStringToQString(c.ClientUniq), &Settings::clientUniqChanged);
  Take(this, clientName_, WStringToQString(c.ClientName), &Settings::clientNameChanged);
  Take(this, abonentUniq_, WStringToQString(c.AbonentUniq), &Settings::abonentUniqChanged);
  Take(this, abonentName_, WStringToQString(c.AbonentName), &Settings::abonentNameChanged);
  Take(this, serverIpAddrA1_, WStringToQString(c.ServerIpAddrA1), &Settings::serverIpAddrA1Changed);
  Take(this, serverIpAddrA2_, WStringToQString(c.ServerIpAddrA2), &Settings::serverIpAddrA2Changed);
  Take(this, serverJsonPortA_, static_cast<int>(c.ServerJsonPortA), &Settings::serverJsonPortAChanged);
  Take(this, serverIpAddrB1_, WStringToQString(c.ServerIpAddrB1), &Settings::serverIpAddrB1Changed);
  Take(this, serverIpAddrB2_, WStringToQString(c.ServerIpAddrB2), &Settings::serverIpAddrB2Changed);
  Take(this, serverJsonPortB_, static_cast<int>(c.ServerJsonPortB), &Settings::serverJsonPortBChanged);
  Take(this, autoSelfIpEnabled_, c.AutoSelfIpEnabled, &Settings::autoSelfIpEnabledChanged);
  Take(this, desktopIpAddr1_, WStringToQString(c.DesktopIpAddr1), &Settings::desktopIpAddr1Changed);
  Take(this, desktopIpAddr2_, WStringToQString(c.DesktopIpAddr2), &Settings::desktopIpAddr2Changed);
  Take(this, desktopIpMask1_, WStringToQString(c.DesktopIpMask1), &Settings::desktopIpMask1Changed);
  Take(this, desktopIpMask2_, WStringToQString(c.DesktopIpMask2), &Settings::desktopIpMask2Changed);
  Take(this, desktopRtpPort_, static_cast<int>(c.DesktopRtpPort), &Settings::desktopRtpPortChanged);
  Take(this, useOwnRtpQueueParams_, c.UseOwnRtpQueueParams, &Settings::useOwnRtpQueueParamsChanged);
  Take(this, recordQueueSizeMs_, static_cast<int>(c.RecordQueueSizeMs), &Settings::recordQueueSizeMsChanged);
  Take(this, playbackQueueSizeMs_, static_cast<int>(c.PlaybackQueueSizeMs), &Settings::playbackQueueSizeMsChanged);
  const auto& ap = c.AudioProcessorInfo;
  Take(this, echoCancellerEnabled_, ap.EchoCancellerEnabled, &Settings::echoCancellerEnabledChanged);
  Take(this, noiseSuppressionEnabled_, ap.NoiseSuppressionEnabled, &Settings::noiseSuppressionEnabledChanged);
  Take(this, noiseReductionLevel_, static_cast<int>(U::noiseReductionLevelMap().ToUi(ap.NoiseSuppressionLvl)),
       &Settings::noiseReductionLevelChanged);
  Take(this, gainControllerEnabled_, ap.GainControllerEnabled, &Settings::gainControllerEnabledChanged);
  Take(this, transientSuppressionEnabled_, ap.TransientSuppressionEnabled,
       &Settings::transientSuppressionEnabledChanged);
  Take(this, stereoEnabled_, c.RtpAudioFormat.GetNumChans() > 1, &Settings::stereoEnabledChanged);
  Take(this, layoutColumns_, static_cast<int>(c.AbonentsLayout.Columns), &Settings::layoutColumnsChanged);
  Take(this, layoutRows_, static_cast<int>(c.AbonentsLayout.Rows), &Settings::layoutRowsChanged);
  Take(this, abonentCellWidth_, static_cast<int>(c.AbonentsLayout.CellWidth), &Settings::abonentCellWidthChanged);
  Take(this, abonentCellHeight_, static_cast<int>(c.AbonentsLayout.CellHeight), &Settings::abonentCellHeightChanged);
  Take(this, useAboCellAsButton_, c.UseAboCellAsButton, &Settings::useAboCellAsButtonChanged);
  Take(this, audioLogSharePath_, WStringToQString(c.AudioLogSharePath), &Settings::audioLogSharePathChanged);
  Take(this, openDialerOnStartup_, c.OpenDialerOnStartup, &Settings::openDialerOnStartupChanged);
  Take(this, dialerWindowBehavior_, U::windowBehaviorMap().ToUi(c.DialerWindowBehavior),
       &Settings::dialerWindowBehaviorChanged);
  // The validated values last, so that their checks see every other loaded value.
  if (const int v = static_cast<int>(c.RtpQueueParams.RecvDelay); v != rtpRecvDelay_.value) rtpRecvDelay_.setValue(v);
  if (const int v = static_cast<int>(c.RtpQueueParams.RecvDelayMax); v != rtpRecvDelayMax_.value)
    rtpRecvDelayMax_.setValue(v);
  if (const int v = static_cast<int>(c.RtpAudioDataLength); v != rtpAudioDataLength_.value)
    rtpAudioDataLength_.setValue(v);
  updateValid();
  finishLoad(configModified_);
}

void Settings::loadFromDesktopConnectionState(const DesktopConnectionState& s) {
  modifiedNotifications_ = false;
  Take(this, streamingProtocol_, static_cast<int>(CorvaneCommon::Ui::streamingProtocolMap().ToUi(s.StreamingProtocol)),
       &Settings::streamingProtocolChanged);
  finishLoad(connectionStateModified_);
}

void Settings::loadFromUserPreferences(const UserPreferences& p) {
  modifiedNotifications_ = false;
  Take(this, audioInputName_, WStringToQString(p.InputAudioDevice.Name), &Settings::audioInputNameChanged);
  Take(this, audioOutputName_, WStringToQString(p.OutputAudioDevice.Name), &Settings::audioOutputNameChanged);
  Take(this, uiLanguage_, static_cast<int>(p.Language), &Settings::uiLanguageChanged);
  finishLoad(userPreferencesModified_);
}

void Settings::copyToDesktopConfig(DesktopConfig& c) const {
  namespace U = CorvaneCommon::Ui;
  c.ClientUniq = QStringToWString(clientUniq_);
  c.ClientName = QStringToWString(clientName_);
  c.AbonentUniq = QStringToWString(abonentUniq_);
  c.AbonentName = QStringToWString(abonentName_);
  c.ServerIpAddrA1 = QStringToWString(serverIpAddrA1_);
  c.ServerIpAddrA2 = QStringToWString(serverIpAddrA2_);
  c.ServerJsonPortA = static_cast<uint32_t>(serverJsonPortA_);
  c.ServerIpAddrB1 = QStringToWString(serverIpAddrB1_);
  c.ServerIpAddrB2 = QStringToWString(serverIpAddrB2_);
  c.ServerJsonPortB = static_cast<uint32_t>(serverJsonPortB_);
  c.AutoSelfIpEnabled = autoSelfIpEnabled_;
  c.DesktopIpAddr1 = QStringToWString(desktopIpAddr1_);
  c.DesktopIpAddr2 = QStringToWString(desktopIpAddr2_);
  c.DesktopIpMask1 = QStringToWString(desktopIpMask1_);
  c.DesktopIpMask2 = QStringToWString(desktopIpMask2_);
  c.DesktopRtpPort = static_cast<uint32_t>(desktopRtpPort_);
  c.UseOwnRtpQueueParams = useOwnRtpQueueParams_;
  c.RtpQueueParams.RecvDelay = static_cast<uint32_t>(rtpRecvDelay_.value);
  c.RtpQueueParams.RecvDelayMax = static_cast<uint32_t>(rtpRecvDelayMax_.value);
  c.RtpAudioDataLength = static_cast<uint32_t>(rtpAudioDataLength_.value);
  c.RecordQueueSizeMs = static_cast<uint32_t>(recordQueueSizeMs_);
  c.PlaybackQueueSizeMs = static_cast<uint32_t>(playbackQueueSizeMs_);
  auto& ap = c.AudioProcessorInfo;
  ap.EchoCancellerEnabled = echoCancellerEnabled_;
  ap.NoiseSuppressionEnabled = noiseSuppressionEnabled_;
  ap.NoiseSuppressionLvl =
      U::noiseReductionLevelMap().ToCore(static_cast<U::NoiseReductionLevel>(noiseReductionLevel_));
  ap.GainControllerEnabled = gainControllerEnabled_;
  ap.TransientSuppressionEnabled = transientSuppressionEnabled_;
  c.RtpAudioFormat.SetNumChans(stereoEnabled_ ? 2 : 1);
  c.AbonentsLayout.Columns = static_cast<uint32_t>(layoutColumns_);
  c.AbonentsLayout.Rows = static_cast<uint32_t>(layoutRows_);
  c.AbonentsLayout.CellWidth = static_cast<uint32_t>(abonentCellWidth_);
  c.AbonentsLayout.CellHeight = static_cast<uint32_t>(abonentCellHeight_);
  c.UseAboCellAsButton = useAboCellAsButton_;
  c.AudioLogSharePath = QStringToWString(audioLogSharePath_);
  c.OpenDialerOnStartup = openDialerOnStartup_;
  c.DialerWindowBehavior = U::windowBehaviorMap().ToCore(dialerWindowBehavior_);
}

void Settings::copyToDesktopConnectionState(DesktopConnectionState& s) const {
  s.StreamingProtocol = CorvaneCommon::Ui::streamingProtocolMap().ToCore(
      static_cast<CorvaneCommon::Ui::StreamingProtocol>(streamingProtocol_));
}

void Settings::copyToUserPreferences(UserPreferences& p) const {
  media::AudioSystemReference audioSystem;
  auto pick = [](const QString& name, media::AudioDeviceType type, media::AudioDeviceRef& target) {
    if (name.isEmpty()) return;
    media::AudioDeviceRef found = media::GetAudioSystem()->FindDevice(
        QStringToWString(name), type, {media::AudioDeviceDriverType::Platform}, true);
    if (found.DriverType != media::AudioDeviceDriverType::NullDevice) target = found;
  };
  pick(audioInputName_, media::AudioDeviceType::Capture, p.InputAudioDevice);
  pick(audioOutputName_, media::AudioDeviceType::Playback, p.OutputAudioDevice);
  p.Language = static_cast<::CorvaneCommon::UiLanguage>(uiLanguage_);
}

}  // namespace CrvDesktop::Ui
