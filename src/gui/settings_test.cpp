#include "gui/settings.h"

#include <gtest/gtest.h>

#include <QMetaMethod>
#include <QSignalSpy>
#include <QTranslator>
#include <QCoreApplication>
#include <memory>
#include <vector>

#include "audiodev_testing/fake_wave_backend.h"
#include "desktop/build_version_info.h"
#include "desktop/desktop_config.h"
#include "desktop/desktop_records.h"
#include "platform/net_adapters.h"
#include "uicommon_testing/gui_test_app.h"

namespace {

using CrvDesktop::DesktopConfig;
using CrvDesktop::DesktopConnectionState;
using CrvDesktop::UserPreferences;
using CrvDesktop::Ui::Settings;
using UiWindowBehavior = CorvaneCommon::Ui::WindowBehavior;

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::EnsureGuiApplication();
    settings.setAdapterTableSource([] { return Ipv4AdapterTable(std::vector<platform::NetAdapter>{}); });
  }
  // Makes every RTP number valid.
  void ValidRtp() {
    settings.setRtpRecvDelaySize(50);
    settings.setRtpRecvDelayMaxSize(100);
    settings.setRtpAudioDataLength(20);
    ASSERT_TRUE(settings.valid());
  }
  Settings settings;
};

// Counts every signal of the object.
class AllSignals {
 public:
  explicit AllSignals(QObject* object) {
    const QMetaObject* meta = object->metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
      if (meta->method(i).methodType() == QMetaMethod::Signal)
        spies_.push_back(std::make_unique<QSignalSpy>(object, meta->method(i)));
  }
  int Total() const {
    int n = 0;
    for (const auto& s : spies_) n += static_cast<int>(s->count());
    return n;
  }

 private:
  std::vector<std::unique_ptr<QSignalSpy>> spies_;
};

TEST_F(SettingsTest, PortsAndQueueSizesOutsideTheirRangeAreRefusedButSignalled) {
  struct Case {
    void (Settings::*set)(int);
    int (Settings::*get)() const;
    void (Settings::*changed)();
    int limit;
  };
  for (Case c : {Case{&Settings::setServerJsonPortA, &Settings::serverJsonPortA, &Settings::serverJsonPortAChanged, 65535},
                 Case{&Settings::setServerJsonPortB, &Settings::serverJsonPortB, &Settings::serverJsonPortBChanged, 65535},
                 Case{&Settings::setDesktopRtpPort, &Settings::desktopRtpPort, &Settings::desktopRtpPortChanged, 65535},
                 Case{&Settings::setRecordQueueSizeMs, &Settings::recordQueueSizeMs, &Settings::recordQueueSizeMsChanged, 9999},
                 Case{&Settings::setPlaybackQueueSizeMs, &Settings::playbackQueueSizeMs,
                      &Settings::playbackQueueSizeMsChanged, 9999}}) {
    QSignalSpy spy(&settings, c.changed);
    (settings.*c.set)(100);
    EXPECT_EQ((settings.*c.get)(), 100);
    (settings.*c.set)(c.limit + 1);
    EXPECT_EQ((settings.*c.get)(), 100);
    (settings.*c.set)(-1);
    EXPECT_EQ((settings.*c.get)(), 100);
    (settings.*c.set)(100);  // equal: nothing
    (settings.*c.set)(c.limit);
    EXPECT_EQ((settings.*c.get)(), c.limit);
    EXPECT_EQ(spy.count(), 4) << c.limit;
  }
}

TEST_F(SettingsTest, AddressesAreTrimmedCheckedAndPartialOnesKeepTheObjectInvalid) {
  ValidRtp();
  QSignalSpy changed(&settings, &Settings::desktopIpAddr1Changed);
  settings.setDesktopIpAddr1(QStringLiteral(" 192.168.0.5 "));
  EXPECT_EQ(settings.desktopIpAddr1(), QStringLiteral("192.168.0.5"));
  EXPECT_EQ(changed.count(), 1);
  settings.setDesktopIpAddr1(QStringLiteral(" 192.168.0.5 "));
  EXPECT_EQ(changed.count(), 2);
  settings.setDesktopIpAddr1(QStringLiteral("192.168.0.5"));
  EXPECT_EQ(changed.count(), 2);
  settings.setDesktopIpAddr1(QStringLiteral("300.1.1.1"));
  EXPECT_EQ(settings.desktopIpAddr1(), QStringLiteral("192.168.0.5"));
  EXPECT_EQ(changed.count(), 3);

  QSignalSpy validChanged(&settings, &Settings::validChanged);
  for (auto setter : {&Settings::setServerIpAddrA1, &Settings::setDesktopIpMask2}) {
    (settings.*setter)(QStringLiteral("10.0."));
    EXPECT_FALSE(settings.valid());
    (settings.*setter)(QStringLiteral("10.0.0.1"));
    EXPECT_TRUE(settings.valid());
    (settings.*setter)(QStringLiteral("10.0."));
    EXPECT_FALSE(settings.valid());
    (settings.*setter)(QString());
    EXPECT_TRUE(settings.valid());
  }
  EXPECT_EQ(validChanged.count(), 8);
}

TEST_F(SettingsTest, RtpNumbersAreCheckedAgainstEachOtherWithANotice) {
  EXPECT_FALSE(settings.valid());  // nothing checked yet
  settings.setRtpRecvDelaySize(15);
  settings.setRtpRecvDelayMaxSize(30);
  QSignalSpy lengthNotice(&settings, &Settings::rtpAudioDataLengthValidationNoticeChanged);
  settings.setRtpAudioDataLength(20);  // one notice change, not a clear and a set
  EXPECT_EQ(settings.rtpAudioDataLengthValidationNotice(), QStringLiteral("Must be in interval between 10 and 15"));
  EXPECT_TRUE(settings.rtpRecvDelaySizeValidationNotice().isEmpty());
  EXPECT_FALSE(settings.valid());
  EXPECT_EQ(lengthNotice.count(), 1);

  settings.setRtpRecvDelaySize(5);
  EXPECT_EQ(settings.rtpRecvDelaySizeValidationNotice(), QStringLiteral("Must be in interval between 10 and 9999"));
  EXPECT_TRUE(settings.rtpAudioDataLengthValidationNotice().isEmpty());  // its own rule holds
  settings.setRtpRecvDelaySize(40);
  settings.setRtpAudioDataLength(20);
  EXPECT_EQ(settings.rtpRecvDelayMaxSizeValidationNotice(), QStringLiteral("Must be in interval between 40 and 9999"));
  // A change of the delay or its maximum re-checks the length as well.
  settings.setRtpRecvDelayMaxSize(40);
  EXPECT_TRUE(settings.valid());
  EXPECT_TRUE(settings.rtpRecvDelaySizeValidationNotice().isEmpty());
  EXPECT_TRUE(settings.rtpRecvDelayMaxSizeValidationNotice().isEmpty());
  EXPECT_TRUE(settings.rtpAudioDataLengthValidationNotice().isEmpty());
}

TEST_F(SettingsTest, NoticesFollowTheInstalledCatalogue) {
  QTranslator russian;
  ASSERT_TRUE(russian.load(QStringLiteral(":/gui_test/gui_test_ru_RU.qm")));
  QCoreApplication::installTranslator(&russian);
  settings.setRtpRecvDelaySize(15);
  settings.setRtpRecvDelayMaxSize(30);
  settings.setRtpAudioDataLength(20);
  QCoreApplication::removeTranslator(&russian);
  EXPECT_EQ(settings.rtpAudioDataLengthValidationNotice(), QStringLiteral("Должно быть в интервале от 10 до 15"));
}

TEST_F(SettingsTest, ModifiedFlagsNotifyOnTheirFirstChangeOnly) {
  QSignalSpy modified(&settings, &Settings::modifiedChanged);
  settings.setClientName(QStringLiteral("desk 1"));
  EXPECT_TRUE(settings.modified());
  EXPECT_EQ(modified.count(), 1);
  settings.setClientName(QStringLiteral("desk 2"));
  settings.setStreamingProtocol(1);
  settings.setUiLanguage(1);
  EXPECT_EQ(modified.count(), 1);
  settings.setConfigModified(false);
  settings.setConnectionStateModified(false);
  EXPECT_EQ(modified.count(), 1);  // still user preferences
  settings.setUserPreferencesModified(false);
  EXPECT_EQ(modified.count(), 2);
  EXPECT_FALSE(settings.modified());

  settings.setAbonentCellWidth(500);
  settings.setAbonentCellHeight(90);
  settings.setOpenDialerOnStartup(true);
  settings.setDialerWindowBehavior(UiWindowBehavior::Modal);
  settings.setUseAboCellAsButton(true);
  settings.setAudioLogSharePath(QStringLiteral("/share"));
  settings.setEnabled(false);
  EXPECT_EQ(settings.dialerWindowBehavior(), UiWindowBehavior::Modal);
  EXPECT_FALSE(settings.modified());
  EXPECT_EQ(modified.count(), 2);
}

DesktopConfig EveryMirroredFieldSet() {
  DesktopConfig c;
  c.ClientUniq = L"client-uniq";
  c.ClientName = L"Desk \u00e9";
  c.AbonentUniq = L"abo-uniq";
  c.AbonentName = L"Abonent";
  c.ServerIpAddrA1 = L"10.0.0.1";
  c.ServerIpAddrA2 = L"10.0.1.1";
  c.ServerJsonPortA = 15352;
  c.ServerIpAddrB1 = L"10.0.0.2";
  c.ServerIpAddrB2 = L"10.0.1.2";
  c.ServerJsonPortB = 15351;
  c.AutoSelfIpEnabled = true;
  c.DesktopIpAddr1 = L"10.0.0.50";
  c.DesktopIpAddr2 = L"10.0.1.50";
  c.DesktopIpMask1 = L"255.255.255.0";
  c.DesktopIpMask2 = L"255.255.0.0";
  c.DesktopRtpPort = 40000;
  c.UseOwnRtpQueueParams = true;
  c.RtpQueueParams.RecvDelay = 40;
  c.RtpQueueParams.RecvDelayMax = 80;
  c.RtpAudioDataLength = 20;
  c.RecordQueueSizeMs = 120;
  c.PlaybackQueueSizeMs = 140;
  c.AudioProcessorInfo.EchoCancellerEnabled = false;
  c.AudioProcessorInfo.NoiseSuppressionEnabled = true;
  c.AudioProcessorInfo.NoiseSuppressionLvl = Media::AudioProcessing::NoiseSuppressionLevel::VeryHigh;
  c.AudioProcessorInfo.GainControllerEnabled = true;
  c.AudioProcessorInfo.TransientSuppressionEnabled = true;
  c.RtpAudioFormat.SetNumChans(2);
  c.AbonentsLayout = {5, 6, 400, 120};
  c.UseAboCellAsButton = true;
  c.AudioLogSharePath = L"/srv/share";
  c.OpenDialerOnStartup = true;
  c.DialerWindowBehavior = CorvaneCommon::WindowBehavior::StaysOnTop;
  return c;
}

TEST_F(SettingsTest, LoadThenCopyBackKeepsEveryMirroredField) {
  const DesktopConfig source = EveryMirroredFieldSet();
  settings.loadFromDesktopConfig(source);
  EXPECT_FALSE(settings.modified());
  EXPECT_TRUE(settings.valid());
  EXPECT_EQ(settings.noiseReductionLevel(), static_cast<int>(CorvaneCommon::Ui::NoiseReductionLevel::VeryHigh));
  EXPECT_EQ(settings.dialerWindowBehavior(), UiWindowBehavior::StaysOnTop);
  DesktopConfig copy;  // defaults everywhere the source has them
  settings.copyToDesktopConfig(copy);
  EXPECT_TRUE(copy == source);
  EXPECT_EQ(copy.ClientUniq, source.ClientUniq);

  DesktopConnectionState state;
  state.StreamingProtocol = CorvaneCommon::StreamingProtocol::RtpOverTcp;
  settings.loadFromDesktopConnectionState(state);
  DesktopConnectionState stateCopy;
  settings.copyToDesktopConnectionState(stateCopy);
  EXPECT_EQ(stateCopy.StreamingProtocol, CorvaneCommon::StreamingProtocol::RtpOverTcp);

  // The stereo flag travels as a channel count of 2 or 1.
  for (auto [loaded, written] : {std::pair{6u, 2u}, std::pair{1u, 1u}, std::pair{2u, 2u}}) {
    DesktopConfig c = source;
    c.RtpAudioFormat.SetNumChans(loaded);
    settings.loadFromDesktopConfig(c);
    DesktopConfig out;
    settings.copyToDesktopConfig(out);
    EXPECT_EQ(out.RtpAudioFormat.GetNumChans(), written) << loaded;
  }
}

TEST_F(SettingsTest, LoadNotifiesModifiedOnceAtItsEndAndNothingWhenUnchanged) {
  const DesktopConfig source = EveryMirroredFieldSet();
  {
    // The load's own changes set the flag, which its end clears with one notification.
    QSignalSpy modified(&settings, &Settings::modifiedChanged);
    settings.loadFromDesktopConfig(source);
    EXPECT_EQ(modified.count(), 1);
    EXPECT_FALSE(settings.modified());
  }
  {
    AllSignals all(&settings);
    settings.loadFromDesktopConfig(source);
    settings.loadFromDesktopConnectionState(DesktopConnectionState());
    settings.loadFromUserPreferences(UserPreferences());
    settings.loadFromUserPreferences(UserPreferences());
    EXPECT_GT(all.Total(), 0);  // the preferences' names were new once
  }
  {
    AllSignals all(&settings);
    settings.loadFromDesktopConfig(source);
    settings.loadFromUserPreferences(UserPreferences());
    EXPECT_EQ(all.Total(), 0);
  }
  settings.setClientName(QStringLiteral("edited"));
  QSignalSpy modified(&settings, &Settings::modifiedChanged);
  settings.loadFromDesktopConfig(source);
  EXPECT_FALSE(settings.modified());
  EXPECT_EQ(modified.count(), 1);
}

platform::NetAdapter Adapter(const std::string& name, std::initializer_list<platform::Ipv4AddrMaskRaw> entries) {
  platform::NetAdapter a;
  a.name = name;
  a.up = true;
  a.ipv4 = entries;
  return a;
}

TEST_F(SettingsTest, AutoSelfIpTakesTheAdapterEntryInTheServersSubnet) {
  settings.setAdapterTableSource([] {
    return Ipv4AdapterTable(std::vector<platform::NetAdapter>{
        Adapter("eth0", {{0xC0A80105, 0xFFFFFF00}, {0x0A010203, 0xFFFFFF00}}),  // 192.168.1.5, 10.1.2.3
        Adapter("eth1", {{0x0A010204, 0xFFFFFF00}}),
    });
  });
  settings.setDesktopIpAddr2(QStringLiteral("172.16.0.1"));
  settings.setServerIpAddrA1(QStringLiteral("10.1.2.7"));
  EXPECT_EQ(settings.desktopIpAddr1(), QString());  // auto self IP still off
  settings.setAutoSelfIpEnabled(true);
  EXPECT_EQ(settings.desktopIpAddr1(), QStringLiteral("10.1.2.3"));
  EXPECT_EQ(settings.desktopIpMask1(), QStringLiteral("255.255.255.0"));
  EXPECT_EQ(settings.desktopIpAddr2(), QString());  // no net-2 server: cleared
  settings.setServerIpAddrB2(QStringLiteral("192.168.1.200"));
  EXPECT_EQ(settings.desktopIpAddr2(), QStringLiteral("192.168.1.5"));
  settings.setServerIpAddrA1(QStringLiteral("not an address"));  // refused: nothing runs
  EXPECT_EQ(settings.desktopIpAddr1(), QStringLiteral("10.1.2.3"));
  settings.setServerIpAddrA1(QStringLiteral("10.9.9.9"));
  EXPECT_EQ(settings.desktopIpAddr1(), QString());
  EXPECT_EQ(settings.desktopIpMask1(), QString());
}

TEST_F(SettingsTest, AutoSelfIpOnThisMachineFindsTheLoopbackAdapter) {
  settings.setAdapterTableSource([] { return Ipv4AdapterTable(); });
  settings.setServerIpAddrA1(QStringLiteral("127.0.0.9"));
  settings.setAutoSelfIpEnabled(true);
  EXPECT_EQ(settings.desktopIpAddr1(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(settings.desktopIpMask1(), QStringLiteral("255.0.0.0"));
}

TEST_F(SettingsTest, DeviceNamesAreLookedUpAndUnknownOnesKeepTheRecordsDevice) {
  testing_support::ScopedFakeWaveBackend fake;
  fake.backend->captureDevices = {L"Mic A", L"Mic B"};
  fake.backend->playbackDevices = {L"Speaker"};
  UserPreferences prefs;
  prefs.InputAudioDevice = {L"Old mic", media::AudioDeviceType::Capture, media::AudioDeviceDriverType::ASIO};
  settings.loadFromUserPreferences(prefs);
  EXPECT_EQ(settings.audioInputName(), QStringLiteral("Old mic"));
  settings.setaudioInputName(QStringLiteral("Mic B"));
  settings.setaudioOutputName(QStringLiteral("No such speaker"));
  settings.setUiLanguage(1);
  UserPreferences out = prefs;
  settings.copyToUserPreferences(out);
  EXPECT_EQ(out.InputAudioDevice,
            (media::AudioDeviceRef{L"Mic B", media::AudioDeviceType::Capture, media::AudioDeviceDriverType::Platform}));
  EXPECT_EQ(out.OutputAudioDevice, prefs.OutputAudioDevice);
  EXPECT_EQ(out.Language, CorvaneCommon::UiLanguage::ru);
}

TEST_F(SettingsTest, BuildTextsComeFromTheBuildIdentity) {
  const auto build = CrvDesktop::GetBuildVersionInfo();
  EXPECT_EQ(settings.buildRelease(), QString::fromStdWString(build.Version));
  EXPECT_EQ(settings.buildFullInfo(), settings.buildRelease());
  EXPECT_EQ(settings.buildDate(), QString::fromStdWString(build.Date));
  EXPECT_FALSE(settings.buildRelease().isEmpty());
  EXPECT_TRUE(settings.enabled());
}

}  // namespace
