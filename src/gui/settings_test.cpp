/*
 * Drives a Settings object through its row list, as the screen does, and checks what it keeps,
 * refuses, reports as invalid and marks as modified. Edits go in by key through Set; results come
 * back as row values, notices, invalidFields and signal counts. Whole records enter through the
 * load calls and leave through the copy calls, so a round trip shows whether a field survives both
 * ways. Many checks count signals exactly, so the order of edits inside a test is part of what it
 * tests.
 */
#include "gui/settings.h"

#include <gtest/gtest.h>

#include <QMetaMethod>
#include <QSignalSpy>
#include <QTranslator>
#include <QCoreApplication>
#include <initializer_list>
#include <memory>
#include <utility>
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
using CrvDesktop::Ui::SettingsListModel;
using UiWindowBehavior = CorvaneCommon::Ui::WindowBehavior;

// GoogleTest builds a new fixture for each test, so no edit leaks from one test to the next. The
// settings member is constructed before SetUp runs; whatever its constructor needs cannot be
// prepared there.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::EnsureGuiApplication();
    // With no adapters, an automatic address lookup gives the same result on every machine. Tests
    // that need adapters install their own source over this one.
    settings.setAdapterTableSource([] { return Ipv4AdapterTable(std::vector<platform::NetAdapter>{}); });
  }
  // Makes every RTP number valid.
  void ValidRtp() {
    // The three numbers are judged against each other: the delay 50 lies in 10 to 9999, the
    // maximum 100 is not below the delay, and the length 20 is not above it.
    Set("rtpRecvDelaySize", 50);
    Set("rtpRecvDelayMaxSize", 100);
    Set("rtpAudioDataLength", 20);
    // A failed ASSERT leaves only this helper. The calling test goes on with the failure recorded,
    // so later failures there may just follow from this one.
    ASSERT_TRUE(settings.valid());
  }
  // An edit of a row of the list, as the screen makes it.
  bool Set(const char* key, const QVariant& value) { return settings.rows()->setValue(QLatin1String(key), value); }
  QVariant Value(const char* key) const { return settings.rows()->value(QLatin1String(key)); }
  QString Text(const char* key) const { return Value(key).toString(); }
  QString Notice(const char* key) const { return settings.rows()->notice(QLatin1String(key)); }
  // The group's rows are these (key, label) pairs, in order.
  void ExpectGroup(const char* name, std::initializer_list<std::pair<const char*, const char*>> expected) {
    // The cast gives null when the group is not an item model, and the ASSERT then stops before
    // the pointer is used. The row count is checked next, so the loop below cannot run past the
    // last row.
    auto* group = qobject_cast<QAbstractItemModel*>(settings.rows()->group(QLatin1String(name)));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->rowCount(), static_cast<int>(expected.size()));
    int i = 0;
    for (const auto& [key, label] : expected) {
      const QModelIndex at = group->index(i++, 0);
      EXPECT_EQ(at.data(SettingsListModel::KeyRole).toString(), QLatin1String(key));
      EXPECT_EQ(at.data(SettingsListModel::LabelRole).toString(), QLatin1String(label));
    }
  }
  Settings settings;
};

// Counts every signal of the object, and the changes of the rows of its row list.
class AllSignals {
 public:
  // Starting at methodOffset leaves out the signals inherited from QObject and takes those the
  // object's own class declares. The row list is a separate object, so its dataChanged needs a spy
  // of its own. The spies are held by pointer because a QSignalSpy can be neither copied nor moved
  // into the vector.
  explicit AllSignals(Settings* object) {
    const QMetaObject* meta = object->metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
      if (meta->method(i).methodType() == QMetaMethod::Signal)
        spies_.push_back(std::make_unique<QSignalSpy>(object, meta->method(i)));
    spies_.push_back(std::make_unique<QSignalSpy>(object->rows(), &QAbstractItemModel::dataChanged));
  }
  int Total() const {
    int n = 0;
    for (const auto& s : spies_) n += static_cast<int>(s->count());
    return n;
  }

 private:
  std::vector<std::unique_ptr<QSignalSpy>> spies_;
};

// Each number row takes the bounds its field has on every way in, from the one place they are kept.
TEST_F(SettingsTest, NumbersOutsideTheirFieldsBoundsAreRefusedButSignalled) {
  using Storage::FieldCheck;
  SettingsListModel* rows = settings.rows();
  for (const auto& [name, check] :
       {std::pair{"serverJsonPortA", FieldCheck::Port}, std::pair{"serverJsonPortB", FieldCheck::Port},
        std::pair{"desktopRtpPort", FieldCheck::OwnPort}, std::pair{"recordQueueSizeMs", FieldCheck::QueueMs},
        std::pair{"playbackQueueSizeMs", FieldCheck::QueueMs},
        std::pair{"layoutColumns", FieldCheck::LayoutSide},
        std::pair{"layoutRows", FieldCheck::LayoutSide}}) {
    // The bounds are read from the storage check instead of being written out here, so a changed
    // bound moves the test with it. Both must fit an int with room for the one step beyond them
    // taken below.
    const int least = static_cast<int>(Storage::FieldCheckMin(check));
    const int most = static_cast<int>(Storage::FieldCheckMax(check));
    const QString key = QString::fromLatin1(name);
    QSignalSpy spy(rows, &SettingsListModel::edited);
    // The value 50 has to lie strictly inside every range listed and differ from the row's initial
    // value, or the signal count at the end would not come out.
    rows->setValue(key, 50);
    EXPECT_EQ(rows->value(key), QVariant(50));
    // A refused number leaves the row at 50 but still emits edited, so whoever shows the row
    // learns that the typed number was not taken.
    rows->setValue(key, most + 1);
    EXPECT_EQ(rows->value(key), QVariant(50));
    rows->setValue(key, least - 1);
    EXPECT_EQ(rows->value(key), QVariant(50));
    rows->setValue(key, 50);  // equal: nothing
    rows->setValue(key, most);
    EXPECT_EQ(rows->value(key), QVariant(most));
    rows->setValue(key, least);
    EXPECT_EQ(rows->value(key), QVariant(least));
    // The five are: 50 taken, most + 1 refused, least - 1 refused, most taken, least taken.
    // Setting 50 over 50 adds none.
    EXPECT_EQ(spy.count(), 5) << name;
  }
}

// A server with an address is reached at a port of 1 or above: a port of 0 makes the copy invalid,
// naming the port's field with a notice; a server without an address may keep one.
TEST_F(SettingsTest, AServerPortOfZeroIsRefusedWhileItsServerHasAnAddress) {
  DesktopConfig config;
  config.ServerIpAddrA1 = L"10.0.0.1";
  config.ServerJsonPortA = 15351;
  settings.loadFromDesktopConfig(config);
  // Comes after the load, which replaces the RTP numbers with the configuration's own. With these
  // valid, a port is the only thing left that can make the object invalid.
  ValidRtp();
  const QString portA = QStringLiteral("serverJsonPortA"), portB = QStringLiteral("serverJsonPortB");
  // The steps build on each other and cannot be reordered: the third fails on server B only
  // because its port was never set, and the last becomes valid by removing the address while the
  // port stays 0.
  const struct {
    const char* key;
    QVariant value;
    QStringList invalid;
  } steps[] = {
      {"serverJsonPortA", 0, {portA}},
      {"serverJsonPortA", 15351, {}},
      {"serverIpAddrB2", QStringLiteral("10.0.0.2"), {portB}},  // server B's port is still 0
      {"serverJsonPortB", 15351, {}},
      {"serverJsonPortB", 0, {portB}},
      {"serverIpAddrB2", QString(), {}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(std::string(step.key) + " " + step.value.toString().toStdString());
    Set(step.key, step.value);
    EXPECT_EQ(settings.invalidFields(), step.invalid);
    EXPECT_EQ(settings.valid(), step.invalid.isEmpty());
    // Both ports are looked at after each step, so a notice left behind on the other server's row
    // would show.
    for (const char* key : {"serverJsonPortA", "serverJsonPortB"})
      EXPECT_EQ(Notice(key), step.invalid.contains(QLatin1String(key))
                                 ? QStringLiteral("Must be in interval between 1 and 65535")
                                 : QString())
          << key;
  }
  // A stored port of 0 is found at the load.
  config.ServerJsonPortA = 0;
  // The load also brings back the default RTP numbers and an empty server B, so finding port A
  // alone means that those pass.
  settings.loadFromDesktopConfig(config);
  EXPECT_EQ(settings.invalidFields(), QStringList{portA});
}

// The Status rows as the screen shows them: the table's layout, then the identities and names. A
// layout number is an unsaved change of the configuration; the cell switch is not, nor the cell size,
// which is on no group the screen shows.
TEST_F(SettingsTest, StatusRowsLeadWithTheLayoutWhoseNumbersMarkTheConfiguration) {
  ExpectGroup("Status", {{"layoutColumns", "Layout columns"},
                         {"layoutRows", "Layout rows"},
                         {"useAboCellAsButton", "Use cell as button"},
                         {"", ""},  // a spacer
                         {"clientUniq", "Unique device ID"},
                         {"clientName", "Device name"},
                         {"abonentUniq", "Unique abonent ID"},
                         {"abonentName", "Abonent name"}});

  // Loading defaults gives a known start with nothing marked as modified.
  settings.loadFromDesktopConfig(DesktopConfig());
  const std::pair<const char*, QVariant> edits[] = {
      {"layoutColumns", 7}, {"layoutRows", 2}, {"useAboCellAsButton", true},
      {"abonentCellWidth", 420}, {"abonentCellHeight", 130}};
  for (const auto& [key, value] : edits) {
    SCOPED_TRACE(key);
    // Of the five keys, just the two beginning with "layout" are expected to mark the
    // configuration.
    const bool marks = QLatin1String(key).startsWith(QLatin1String("layout"));
    EXPECT_TRUE(Set(key, value));
    EXPECT_EQ(Value(key), value);
    EXPECT_EQ(settings.configModified(), marks);
    EXPECT_EQ(settings.rows()->modified(), marks);
    // Clearing the flag after each edit keeps a mark set by one row from being taken for a mark
    // set by the next.
    settings.setConfigModified(false);
  }
  DesktopConfig copy;
  settings.copyToDesktopConfig(copy);
  // The switch and the cell size left the flag alone, yet the copy carries them: columns 7, rows
  // 2, width 420 and height 130 come from four separate edits.
  EXPECT_EQ(copy.AbonentsLayout, (CrvDesktop::AbonentsLayoutInfo{7, 2, 420, 130}));
  EXPECT_TRUE(copy.UseAboCellAsButton);
}

// The Audio rows as the screen shows them, and an edit of one is an unsaved change of the configuration.
TEST_F(SettingsTest, AudioRowsComeInTheScreensOrderAndMarkTheConfiguration) {
  ExpectGroup("Audio", {{"audioInputName", "Capture device"},
                        {"audioOutputName", "Playback device"},
                        {"recordQueueSizeMs", "Record queue size (ms)"},
                        {"playbackQueueSizeMs", "Playback queue size (ms)"},
                        {"stereoEnabled", "Stereo"},
                        {"echoCancellerEnabled", "Enable echo cancellation"},
                        {"gainControllerEnabled", "Enable gain control"},
                        {"transientSuppressionEnabled", "Transient Suppression"},
                        {"noiseSuppressionEnabled", "Enable noise suppression"},
                        {"noiseReductionLevel", "Noise reduction level"}});

  settings.loadFromDesktopConfig(DesktopConfig());
  QSignalSpy modified(&settings, &Settings::modifiedChanged);
  // Inverting the current value makes a real change whatever the default is; writing a value equal
  // to the kept one would mark nothing.
  auto toggle = [this](const char* key) { Set(key, !Value(key).toBool()); };
  toggle("echoCancellerEnabled");
  EXPECT_TRUE(settings.modified());
  EXPECT_TRUE(settings.configModified());
  EXPECT_EQ(modified.count(), 1);
  // Clearing the flag on the object must clear it on its row list too, as both are read below.
  settings.setConfigModified(false);
  EXPECT_FALSE(settings.modified());
  EXPECT_FALSE(settings.rows()->modified());
  toggle("stereoEnabled");
  EXPECT_TRUE(settings.modified());
  settings.loadFromDesktopConfig(DesktopConfig());  // a load clears it
  EXPECT_FALSE(settings.modified());
  // Four changes: the echo edit sets the flag, setConfigModified clears it, the stereo edit sets
  // it and the load clears it.
  EXPECT_EQ(modified.count(), 4);
  // The choosers of the other records mark theirs.
  Set("audioInputName", QStringLiteral("Mic"));
  // The capture device belongs to the user preferences and the protocol to the connection state,
  // so the configuration's flag stays off although its row is in the Audio group.
  Set("streamingProtocol", 1);
  EXPECT_TRUE(settings.userPreferencesModified());
  EXPECT_TRUE(settings.connectionStateModified());
  EXPECT_FALSE(settings.configModified());
}

TEST_F(SettingsTest, AddressesAreTrimmedCheckedAndPartialOnesKeepTheObjectInvalid) {
  ValidRtp();
  QSignalSpy changed(settings.rows(), &SettingsListModel::edited);
  // The blanks are cut before the text is checked and kept.
  Set("desktopIpAddr1", QStringLiteral(" 192.168.0.5 "));
  EXPECT_EQ(Text("desktopIpAddr1"), QStringLiteral("192.168.0.5"));
  EXPECT_EQ(changed.count(), 1);
  // The same text with blanks trims to the kept value, but what was typed differs from it, so
  // edited is emitted again. The exact text on the next edit emits nothing.
  Set("desktopIpAddr1", QStringLiteral(" 192.168.0.5 "));
  EXPECT_EQ(changed.count(), 2);
  Set("desktopIpAddr1", QStringLiteral("192.168.0.5"));
  EXPECT_EQ(changed.count(), 2);
  // An octet above 255 can never become an address by typing on, so the text is refused and the
  // old address stays, with one more signal.
  Set("desktopIpAddr1", QStringLiteral("300.1.1.1"));
  EXPECT_EQ(Text("desktopIpAddr1"), QStringLiteral("192.168.0.5"));
  EXPECT_EQ(changed.count(), 3);

  Set("serverJsonPortA", 15351);  // a server address with a port of 0 is refused on its own
  QSignalSpy validChanged(&settings, &Settings::validChanged);
  for (const char* key : {"serverIpAddrA1", "desktopIpMask2"}) {
    Set(key, QStringLiteral("10.0."));
    EXPECT_FALSE(settings.valid());
    EXPECT_EQ(settings.invalidFields(), QStringList{QLatin1String(key)});
    Set(key, QStringLiteral("10.0.0.1"));
    EXPECT_TRUE(settings.valid());
    Set(key, QStringLiteral("10.0."));
    EXPECT_FALSE(settings.valid());
    Set(key, QString());
    EXPECT_TRUE(settings.valid());
  }
  // Validity flips four times for each of the two fields: invalid, valid, invalid, valid. The spy
  // was created while the object was valid, so the first partial address already counts.
  EXPECT_EQ(validChanged.count(), 8);
}

// How often the row's notice changed, by the list's notifications.
int NoticeChanges(const QSignalSpy& spy, const SettingsListModel& rows, const char* key) {
  // Reads the arguments of dataChanged: 0 is the first changed index and 2 the list of roles. The
  // count therefore relies on the list emitting for one row at a time and naming NoticeRole.
  int n = 0;
  for (const QList<QVariant>& args : spy)
    if (args.at(2).value<QList<int>>().contains(SettingsListModel::NoticeRole) &&
        rows.data(args.at(0).toModelIndex(), SettingsListModel::KeyRole).toString() == QLatin1String(key))
      ++n;
  return n;
}

TEST_F(SettingsTest, RtpNumbersAreCheckedAgainstEachOtherWithANotice) {
  EXPECT_FALSE(settings.valid());  // nothing checked yet
  Set("rtpRecvDelaySize", 15);
  Set("rtpRecvDelayMaxSize", 30);
  // Created after the first two edits, so that it sees only what the length's edit causes.
  QSignalSpy notices(settings.rows(), &QAbstractItemModel::dataChanged);
  Set("rtpAudioDataLength", 20);  // one notice change, not a clear and a set
  // The length 20 is above the delay 15. The notice goes to the length's row and the delay's row
  // stays without one.
  EXPECT_EQ(Notice("rtpAudioDataLength"), QStringLiteral("Must be in interval between 10 and 15"));
  EXPECT_TRUE(Notice("rtpRecvDelaySize").isEmpty());
  EXPECT_FALSE(settings.valid());
  EXPECT_EQ(settings.invalidFields(), QStringList{QStringLiteral("rtpAudioDataLength")});
  EXPECT_EQ(NoticeChanges(notices, *settings.rows(), "rtpAudioDataLength"), 1);

  Set("rtpRecvDelaySize", 5);
  EXPECT_EQ(Notice("rtpRecvDelaySize"), QStringLiteral("Must be in interval between 10 and 9999"));
  EXPECT_TRUE(Notice("rtpAudioDataLength").isEmpty());  // its own rule holds
  // Raising the delay to 40 puts the maximum, still 30, below it. The notice lands on the
  // maximum's row, with the delay as its lower bound.
  Set("rtpRecvDelaySize", 40);
  Set("rtpAudioDataLength", 20);
  EXPECT_EQ(Notice("rtpRecvDelayMaxSize"), QStringLiteral("Must be in interval between 40 and 9999"));
  // A change of the delay or its maximum re-checks the length as well.
  Set("rtpRecvDelayMaxSize", 40);
  // With 40, 40 and 20 all three pass: the maximum may equal the delay, as the bounds are
  // inclusive.
  EXPECT_TRUE(settings.valid());
  EXPECT_TRUE(Notice("rtpRecvDelaySize").isEmpty());
  EXPECT_TRUE(Notice("rtpRecvDelayMaxSize").isEmpty());
  EXPECT_TRUE(Notice("rtpAudioDataLength").isEmpty());
  // Any number is kept, valid or not.
  EXPECT_TRUE(Set("rtpAudioDataLength", 10000));
  // The port and queue rows fall back to the old number when one is out of range; this row keeps
  // it and relies on the notice and valid() to report it.
  EXPECT_EQ(Value("rtpAudioDataLength"), QVariant(10000));
}

TEST_F(SettingsTest, NoticesFollowTheInstalledCatalogue) {
  QTranslator russian;
  ASSERT_TRUE(russian.load(QStringLiteral(":/gui_test/gui_test_ru_RU.qm")));
  QCoreApplication::installTranslator(&russian);
  Set("rtpRecvDelaySize", 15);
  Set("rtpRecvDelayMaxSize", 30);
  Set("rtpAudioDataLength", 20);
  // Removed before the notice is read. The text still comes back in Russian, so it is composed
  // when the number is checked and then held, not translated on each read.
  QCoreApplication::removeTranslator(&russian);
  EXPECT_EQ(Notice("rtpAudioDataLength"), QStringLiteral("Должно быть в интервале от 10 до 15"));
}

TEST_F(SettingsTest, ModifiedFlagsNotifyOnTheirFirstChangeOnly) {
  QSignalSpy modified(&settings, &Settings::modifiedChanged);
  Set("clientName", QStringLiteral("desk 1"));
  EXPECT_TRUE(settings.modified());
  EXPECT_EQ(modified.count(), 1);
  Set("clientName", QStringLiteral("desk 2"));
  // This edit and the next mark the connection state and the user preferences. The combined flag
  // is already true from the configuration, so modifiedChanged stays silent.
  Set("streamingProtocol", 1);
  Set("uiLanguage", 1);
  EXPECT_EQ(modified.count(), 1);
  // The combined flag falls only when the last of the three records is cleared, which here is the
  // user preferences.
  settings.setConfigModified(false);
  settings.setConnectionStateModified(false);
  EXPECT_EQ(modified.count(), 1);  // still user preferences
  settings.setUserPreferencesModified(false);
  EXPECT_EQ(modified.count(), 2);
  EXPECT_FALSE(settings.modified());

  // The edits from here on are kept, as the reads below show, but mark none of the three records,
  // so the count stays at 2. Disabling the object neither marks it nor loses the values.
  Set("abonentCellWidth", 500);
  Set("abonentCellHeight", 90);
  Set("openDialerOnStartup", true);
  Set("dialerWindowBehavior", static_cast<int>(UiWindowBehavior::Modal));
  Set("useAboCellAsButton", true);
  Set("audioLogSharePath", QStringLiteral("/share"));
  settings.setEnabled(false);
  EXPECT_EQ(Value("dialerWindowBehavior"), static_cast<int>(UiWindowBehavior::Modal));
  EXPECT_EQ(Value("abonentCellWidth"), 500);
  EXPECT_EQ(Value("useAboCellAsButton"), true);
  EXPECT_FALSE(settings.modified());
  EXPECT_EQ(modified.count(), 2);
}

// Source of the round-trip tests. A field that equals its default would pass even if it were never
// copied, so give a newly mirrored field a different value here. The values must also pass
// validation: each server with an address has a port above 0, and the RTP numbers 40, 80 and 20
// fit together.
DesktopConfig EveryMirroredFieldSet() {
  DesktopConfig c;
  c.ClientUniq = L"client-uniq";
  // The letter outside ASCII shows whether the name survives the way from wide string to QString
  // and back.
  c.ClientName = L"Desk \u00e9";
  c.AbonentUniq = L"abo-uniq";
  c.AbonentName = L"Abonent";
  c.ServerIpAddrA1 = L"10.0.0.1";
  c.ServerIpAddrA2 = L"10.0.1.1";
  // The two ports differ, so that mixing up servers A and B would be noticed.
  c.ServerJsonPortA = 15352;
  c.ServerIpAddrB1 = L"10.0.0.2";
  c.ServerIpAddrB2 = L"10.0.1.2";
  c.ServerJsonPortB = 15351;
  // On together with stored addresses on purpose for the round trip: with the fixture's empty
  // adapter table, a lookup during the load would blank them.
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
  // The rows hold the numbers of the UI enums, while the configuration has enums of its own, so
  // both directions go through a mapping.
  EXPECT_EQ(Value("noiseReductionLevel"), static_cast<int>(CorvaneCommon::Ui::NoiseReductionLevel::VeryHigh));
  EXPECT_EQ(Value("dialerWindowBehavior"), static_cast<int>(UiWindowBehavior::StaysOnTop));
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
    // Any count above 1 loads as stereo: 6 channels turn the flag on and come back as 2, while 1
    // stays 1.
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
    // A load's own changes are no edit: an unedited copy stays unmodified, untold.
    QSignalSpy modified(&settings, &Settings::modifiedChanged);
    // Nearly every row changes here, yet modifiedChanged must stay silent, even as a brief true
    // and back.
    settings.loadFromDesktopConfig(source);
    EXPECT_EQ(modified.count(), 0);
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
    // A new counter starts at zero. The same records are loaded once more, so neither a signal of
    // the object nor a dataChanged of the rows may appear.
    AllSignals all(&settings);
    settings.loadFromDesktopConfig(source);
    settings.loadFromUserPreferences(UserPreferences());
    EXPECT_EQ(all.Total(), 0);
  }
  Set("clientName", QStringLiteral("edited"));
  // Created after the edit has set the flag, so the single signal counted is the load clearing it.
  QSignalSpy modified(&settings, &Settings::modifiedChanged);
  settings.loadFromDesktopConfig(source);
  EXPECT_FALSE(settings.modified());
  EXPECT_EQ(modified.count(), 1);
}

// Builds an adapter that is up. Each entry is an address and a mask as 32-bit numbers with the
// first octet in the highest byte, so 0xFFFFFF00 is 255.255.255.0.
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
  // Typed by hand while the switch is off, so that switching it on has something to clear.
  Set("desktopIpAddr2", QStringLiteral("172.16.0.1"));
  Set("serverIpAddrA1", QStringLiteral("10.1.2.7"));
  EXPECT_EQ(Text("desktopIpAddr1"), QString());  // auto self IP still off
  Set("autoSelfIpEnabled", true);
  EXPECT_EQ(Text("desktopIpAddr1"), QStringLiteral("10.1.2.3"));
  EXPECT_EQ(Text("desktopIpMask1"), QStringLiteral("255.255.255.0"));
  EXPECT_EQ(Text("desktopIpAddr2"), QString());  // no net-2 server: cleared
  // While the switch is on, editing a server address runs the lookup again. The second desktop
  // address follows the servers whose key ends in 2, and may come from the same adapter as the
  // first.
  Set("serverIpAddrB2", QStringLiteral("192.168.1.200"));
  EXPECT_EQ(Text("desktopIpAddr2"), QStringLiteral("192.168.1.5"));
  Set("serverIpAddrA1", QStringLiteral("not an address"));  // refused: nothing runs
  EXPECT_EQ(Text("desktopIpAddr1"), QStringLiteral("10.1.2.3"));
  // A well-formed address in no adapter's subnet blanks the address and its mask instead of
  // leaving the previous match.
  Set("serverIpAddrA1", QStringLiteral("10.9.9.9"));
  EXPECT_EQ(Text("desktopIpAddr1"), QString());
  EXPECT_EQ(Text("desktopIpMask1"), QString());
}

// The desktop address rows follow the switch: editable while it is off, read-only with their masks
// shown while it is on.
TEST_F(SettingsTest, AutoSelfIpRowsFollowTheSwitch) {
  const SettingsListModel& rows = *settings.rows();
  auto state = [&rows](const char* key, int role) {
    for (int i = 0; i < rows.rowCount(); ++i)
      if (rows.data(rows.index(i), SettingsListModel::KeyRole).toString() == QLatin1String(key))
        return rows.data(rows.index(i), role).toBool();
    // The returned false alone would satisfy the EXPECT_FALSE checks on the masks, so a missing
    // row has to be reported as a failure here.
    ADD_FAILURE() << key;
    return false;
  };
  // On comes first because the switch starts off; going back to off then shows that the rows
  // return to their earlier state.
  for (bool on : {true, false}) {
    Set("autoSelfIpEnabled", on);
    for (const char* address : {"desktopIpAddr1", "desktopIpAddr2"}) {
      EXPECT_EQ(state(address, SettingsListModel::EnabledRole), !on) << address;
      EXPECT_TRUE(state(address, SettingsListModel::VisibleRole)) << address;
    }
    for (const char* mask : {"desktopIpMask1", "desktopIpMask2"}) {
      EXPECT_FALSE(state(mask, SettingsListModel::EnabledRole)) << mask;
      EXPECT_EQ(state(mask, SettingsListModel::VisibleRole), on) << mask;
    }
  }
}

TEST_F(SettingsTest, AutoSelfIpOnThisMachineFindsTheLoopbackAdapter) {
  settings.setAdapterTableSource([] { return Ipv4AdapterTable(); });
  Set("serverIpAddrA1", QStringLiteral("127.0.0.9"));
  Set("autoSelfIpEnabled", true);
  EXPECT_EQ(Text("desktopIpAddr1"), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(Text("desktopIpMask1"), QStringLiteral("255.0.0.0"));
}

TEST_F(SettingsTest, DeviceNamesAreLookedUpAndUnknownOnesKeepTheRecordsDevice) {
  testing_support::ScopedFakeWaveBackend fake;
  fake.backend->captureDevices = {L"Mic A", L"Mic B"};
  fake.backend->playbackDevices = {L"Speaker"};
  UserPreferences prefs;
  // A device the fake backend does not list, with a driver type that differs from the one a lookup
  // gives.
  prefs.InputAudioDevice = {L"Old mic", media::AudioDeviceType::Capture, media::AudioDeviceDriverType::ASIO};
  settings.loadFromUserPreferences(prefs);
  EXPECT_EQ(Text("audioInputName"), QStringLiteral("Old mic"));
  Set("audioInputName", QStringLiteral("Mic B"));
  Set("audioOutputName", QStringLiteral("No such speaker"));
  Set("uiLanguage", 1);
  // The copy starts from the original record, because a name that is not found leaves the device
  // already in the target untouched.
  UserPreferences out = prefs;
  settings.copyToUserPreferences(out);
  // The whole reference is replaced, not just the name: the driver type goes from ASIO to
  // Platform.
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
  // The comparisons above would also hold between empty texts, so this makes sure there is a
  // version at all.
  EXPECT_FALSE(settings.buildRelease().isEmpty());
  EXPECT_TRUE(settings.enabled());
}

}  // namespace
