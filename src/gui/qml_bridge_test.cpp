/*
 * Drives the bridge between the QML window and the core with the calls that the window, the core
 * and the server link make, and checks what the bridge then shows, sends or stores. Three fixtures
 * set the stage: one logged in to a server, one whose core is not started so that the tests push
 * state in themselves, and one whose settings are loaded from the storage. Requests and records
 * cross threads, so a test first waits with WaitReceived, GuiUntil or an empty OnBrain task and
 * only then reads the outcome. The process log is shared by the whole process: a test that swaps
 * in a fake one also puts the former one back.
 */
#include "gui/qml_bridge.h"
#include "gui_testing/grid_rig.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTranslator>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <tuple>

#include "base/process_log.h"
#include "base_testing/fake_process_log.h"
#include "core/stored_value.h"
#include "gui_testing/bridge_fixture.h"
#include "intercom/messages/device_settings_messages.h"
#include "intercom/messages/intercom_gui_action_messages.h"
#include "intercom/messages/setup_messages.h"
#include "media/codec_parameters.h"

namespace {

using namespace CrvDesktop;
using CorvaneCommon::IntercomConnectionState;
using GuiTest::BridgeFixture;
using Network::Corvane::JsonMsgIntercomGuiActions;
using Network::Corvane::JsonMsgSetup;
using Network::Corvane::JsonMsgUserAuthorization;

// The server is started before the bridge is made and the login is awaited, so a test body may
// send requests at once.
class QmlBridgeServerTest : public BridgeFixture {
 protected:
  void SetUp() override {
    BridgeFixture::SetUp();
    StartServer();
    Make(Config());
    WaitLoggedIn();
  }
};

TEST_F(QmlBridgeServerTest, RequestsReachTheServerAsOneMessageEachAndEmptyOnesAsNothing) {
  // c1 and c2 share slot 0 while c3 is alone on slot 6: a request for slot 0 has to carry two
  // actions, a request for slot 6 just one.
  ServerList({Conversation(L"c1", L"p1", 0), Conversation(L"c2", L"p2", 0), Conversation(L"c3", L"p3", 6)});

  bridge_->changeSlotListenState(0);
  ASSERT_TRUE(WaitReceived<JsonMsgIntercomGuiActions>(1));
  auto actions = Received<JsonMsgIntercomGuiActions>()[0]->Actions;
  ASSERT_EQ(actions.size(), 2u);
  for (const auto& a : actions) {
    EXPECT_EQ(a.SelfState, IntercomConnectionState::Listen);
    // A change of state leaves Slot unset; the move below is the request that fills it in.
    EXPECT_FALSE(a.Slot.has_value());
  }
  EXPECT_EQ(actions[0].ConnectionId, L"c1");
  EXPECT_EQ(actions[1].Partner.Id, L"p2");

  // The target slot travels in the action of the one conversation found on slot 6, so 6 to 9 gives
  // a single action with the slot list {9}.
  bridge_->moveConnections(6, 9);
  ASSERT_TRUE(WaitReceived<JsonMsgIntercomGuiActions>(2));
  actions = Received<JsonMsgIntercomGuiActions>()[1]->Actions;
  ASSERT_EQ(actions.size(), 1u);
  ASSERT_TRUE(actions[0].Slot.has_value());
  EXPECT_EQ(actions[0].Slot->Slots, std::vector<uint32_t>{9});

  // Nothing to change: no message. The gain request after them shows they were handled.
  bridge_->changeSlotListenState(7);
  bridge_->changeChannelInputGain(6, 1.0f);
  bridge_->changeConnectionSpeakState(QStringLiteral("no-such-connection"));
  EXPECT_EQ(bridge_->outputGain(), 0.0f);
  bridge_->sendOutputGain(3.0f);
  ASSERT_TRUE(WaitReceived<JsonMsgSetup>(1));
  const auto setups = Received<JsonMsgSetup>();
  ASSERT_EQ(setups.size(), 1u);
  ASSERT_FALSE(setups[0]->GainIn.empty());
  // One setup message carries both gains: the input gain goes along unchanged when only the output
  // gain was asked for.
  EXPECT_EQ(setups[0]->GainIn[0], bridge_->inputGain());
  EXPECT_EQ(setups[0]->GainOut[0], 3.0f);
  // Still the two messages from the listen and move requests, so the three calls before the gain
  // request sent no action.
  EXPECT_EQ(Received<JsonMsgIntercomGuiActions>().size(), 2u);
  EXPECT_EQ(bridge_->outputGain(), 0.0f);  // until the server answers

  bridge_->sendLoginAndPassToServer(QStringLiteral("operator"), QStringLiteral("secret"));
  ASSERT_TRUE(WaitReceived<JsonMsgUserAuthorization>(1));
  const auto login = Received<JsonMsgUserAuthorization>()[0];
  EXPECT_EQ(login->Login, L"operator");
  EXPECT_EQ(login->Password, L"secret");
  EXPECT_EQ(login->NeedAuthorize, true);
  // NeedAuthorize is the one flag a plain login sets; a password change or a result must not be
  // signalled by it.
  EXPECT_FALSE(login->NewPassword || login->NeedChangePassword || login->AuthorizationalResult || login->Error);
}

// A first load that passes the settings' own checks is judged by the core at once: Apply needs no edit first.
TEST_F(QmlBridgeServerTest, AStoredConfigWithinTheRulesIsCheckedOnItsFirstLoad) {
  auto stored = brain_->GetStorageProxy()->GetValue<DesktopConfig>(DesktopBrain::GetDesktopConfigKey());
  ASSERT_TRUE(stored);
  // The rules are run on a copy, so the stored record handed to the bridge below stays as it was
  // read.
  DesktopConfig probe = stored->Record();
  ASSERT_EQ(probe.ValidateRtpParams(), 0u);
  bridge_->setDesktopConfig(stored);
  ASSERT_TRUE(GuiUntil([&] { return bridge_->settings()->valid(); }));
  // valid() speaks for the settings' own rules only. The core's verdict counts once the pending
  // flag has dropped, so both are awaited together.
  EXPECT_TRUE(GuiUntil([&] { return !bridge_->settingsCheckPending() && bridge_->isSettingsValid()->isOk(); }));
}

TEST_F(QmlBridgeServerTest, TheSettingsCheckNamesAConnectionOutsideASmallerTable) {
  ServerList({Conversation(L"c1", L"p1", 0), Conversation(L"c9", L"p9", 9)});  // 4 columns: row 2
  auto stored = brain_->GetStorageProxy()->GetValue<DesktopConfig>(DesktopBrain::GetDesktopConfigKey());
  bridge_->setDesktopConfig(stored);
  Ui::Settings* s = bridge_->settings();
  // The three RTP values are brought within the rules first, because the core is not asked while
  // the settings' own rules fail, as the end of this test shows.
  s->rows()->setValue(QStringLiteral("rtpRecvDelaySize"), 50);
  s->rows()->setValue(QStringLiteral("rtpRecvDelayMaxSize"), 100);
  s->rows()->setValue(QStringLiteral("rtpAudioDataLength"), 20);
  ASSERT_TRUE(GuiUntil([&] { return !bridge_->settingsCheckPending() && bridge_->isSettingsValid()->isOk(); }));

  // The fake log is in place only for the one check whose log line is examined, and the former log
  // returns as soon as that check has answered.
  auto log = std::make_shared<testing_support::FakeProcessLog>(testing_support::FakeProcessLog::kAllLevels);
  auto previous = cmn::GetProcessLog();
  cmn::SetProcessLog(log);
  QSignalSpy changed(bridge_.get(), &QmlBridge::isSettingsValidChanged);
  // Two rows of 4 columns hold slots 0 to 7. Slot 9 lies in row 9 / 4 = 2 and column 9 % 4 = 1,
  // counted from 0: the log says row 2 with last row 1, the operator reads row 3, column 2.
  s->rows()->setValue(QStringLiteral("layoutRows"), 2);
  // The edit raises the flag within the same call, so the wait below cannot end on the answer to
  // an earlier check.
  EXPECT_TRUE(bridge_->settingsCheckPending());
  ASSERT_TRUE(GuiUntil([&] { return !bridge_->settingsCheckPending(); }));
  cmn::SetProcessLog(previous);
  EXPECT_FALSE(bridge_->isSettingsValid()->isOk());
  // The operator reads the rule with the cell counted from 1; the connection's id and the slot
  // number go to the log only.
  EXPECT_EQ(bridge_->isSettingsValid()->errorString(),
            QStringLiteral("The layout must keep room for the conversation in row 3, column 2."));
  EXPECT_EQ(bridge_->isSettingsValid()->fields(), QStringList{QStringLiteral("layoutRows")});
  EXPECT_GE(changed.count(), 1);
  EXPECT_TRUE(log->Contains(L"Connection c9 on slot 9 will exceed new table size. Requested row: 2, last row: 1"));

  // No column or no row (not to be typed, so loaded): refused at once by the rule, whatever the connections.
  for (auto [columns, rows, field] : {std::tuple{0, 2, "layoutColumns"}, std::tuple{4, 0, "layoutRows"}}) {
    // Each case starts from a fresh copy of the stored record, so the zero columns of the first
    // case do not leak into the second.
    DesktopConfig empty = stored->Record();
    empty.AbonentsLayout.Columns = columns;
    empty.AbonentsLayout.Rows = rows;
    s->loadFromDesktopConfig(empty);
    // The rule answers inside loadFromDesktopConfig, so the result is read without a wait.
    EXPECT_FALSE(bridge_->settingsCheckPending());
    EXPECT_FALSE(bridge_->isSettingsValid()->isOk());
    EXPECT_EQ(bridge_->isSettingsValid()->errorString(),
              QStringLiteral("The layout needs at least one column and one row."));
    EXPECT_EQ(bridge_->isSettingsValid()->fields(), QStringList{QString::fromLatin1(field)});
  }
  // The last load left 4 x 0. With 4 x 3 the grid holds slots 0 to 11, slot 9 fits again and the
  // check passes, so an earlier refusal does not stick.
  s->rows()->setValue(QStringLiteral("layoutColumns"), 4);
  s->rows()->setValue(QStringLiteral("layoutRows"), 3);
  ASSERT_TRUE(GuiUntil([&] { return !bridge_->settingsCheckPending(); }));
  EXPECT_TRUE(bridge_->isSettingsValid()->isOk());

  // Invalid settings: not OK, no text, the core not asked.
  s->rows()->setValue(QStringLiteral("rtpAudioDataLength"), 30);
  EXPECT_FALSE(bridge_->settingsCheckPending());
  EXPECT_FALSE(bridge_->isSettingsValid()->isOk());
  EXPECT_TRUE(bridge_->isSettingsValid()->errorString().isEmpty());
  EXPECT_EQ(bridge_->isSettingsValid()->fields(), QStringList{QStringLiteral("rtpAudioDataLength")});
}

// The server placed slot 14, below the stored 4 x 3 grid: the unedited layout and larger ones are
// valid; a layout that would hide the shown slot 5 (row 1, column 1) names the fields at fault.
TEST_F(QmlBridgeServerTest, TheSettingsCheckJudgesOnlyWhatTheNewLayoutHides) {
  ServerList({Conversation(L"c5", L"p5", 5), Conversation(L"c14", L"p14", 14)});
  bridge_->setDesktopConfig(
      brain_->GetStorageProxy()->GetValue<DesktopConfig>(DesktopBrain::GetDesktopConfigKey()));
  Ui::Settings* s = bridge_->settings();
  s->rows()->setValue(QStringLiteral("rtpRecvDelaySize"), 50);
  s->rows()->setValue(QStringLiteral("rtpRecvDelayMaxSize"), 100);
  s->rows()->setValue(QStringLiteral("rtpAudioDataLength"), 20);
  struct Case {
    int columns, rows;
    QStringList fields;  // empty: valid
  };
  // With 4 columns slot 5 is at row 1, column 1: 4 x 1 loses its row, 1 x 3 its column and 1 x 1
  // both. Slot 14 is at row 14 / 4 = 3, column 2, already below the three stored rows, so no case
  // is refused on its account.
  const Case cases[] = {
      {4, 3, {}}, {4, 5, {}}, {5, 3, {}}, {4, 1, {"layoutRows"}}, {1, 3, {"layoutColumns"}}, {1, 1, {"layoutColumns", "layoutRows"}},
  };
  for (const Case& c : cases) {
    // Between the two edits the settings hold a mixed grid, such as 1 x 1 on the way from 4 x 1 to
    // 1 x 3. The result is therefore read only after both edits are in and no check is pending.
    s->rows()->setValue(QStringLiteral("layoutColumns"), c.columns);
    s->rows()->setValue(QStringLiteral("layoutRows"), c.rows);
    ASSERT_TRUE(GuiUntil([&] { return !bridge_->settingsCheckPending(); }));
    const ErrorInfo* check = bridge_->isSettingsValid();
    EXPECT_EQ(check->isOk(), c.fields.isEmpty()) << c.columns << " x " << c.rows << ": " << check->errorString().toStdString();
    EXPECT_EQ(check->fields(), c.fields) << c.columns << " x " << c.rows;
  }
}

// With start set to false there is no login to wait for: connection, device and config states come
// in through the bridge's setters, called by the tests.
class QmlBridgeTest : public BridgeFixture {
 protected:
  void SetUp() override {
    BridgeFixture::SetUp();
    Make(Config(), /*start=*/false);
  }
};

TEST_F(QmlBridgeTest, StatusTextsFollowTheStateAndTheInstalledCatalogue) {
  // Nothing runs before the server's RTP parameters.
  EXPECT_EQ(bridge_->audioDevicesState(),
            QStringLiteral("Capture: waiting for RTP parameters\nPlayback: waiting for RTP parameters"));
  EXPECT_TRUE(bridge_->connectionState().isEmpty());
  // The connection text is empty until this first call composes it, whereas the audio device text
  // can be read from the start.
  bridge_->updateStatusTexts();
  EXPECT_EQ(bridge_->connectionState(), QStringLiteral("Disconnected"));
  EXPECT_EQ(bridge_->rtpStreamState(), QStringLiteral("Inactive"));

  QSignalSpy text(bridge_.get(), &QmlBridge::connectionStateChanged);
  bridge_->setEnabled(true);  // not connected: the text stays
  EXPECT_EQ(text.count(), 0);
  // The enabled flag set while disconnected was kept, so connecting alone is enough for the active
  // text.
  bridge_->setConnectedToServer(true);
  EXPECT_EQ(bridge_->connectionState(), QStringLiteral("Connected, active"));
  bridge_->setEnabled(false);
  EXPECT_EQ(bridge_->connectionState(), QStringLiteral("Connected, inactive"));
  bridge_->setRtpInputStreamActive(true);
  EXPECT_EQ(bridge_->rtpStreamState(), QStringLiteral("OK"));

  // The engine's error text is summed up by its kind.
  struct DeviceError {
    const char* engine;
    const char* shown;
  };
  // The first two engine texts are worded differently but share the format kind. The last one fits
  // neither the format kind nor the missing device kind and gets the general text.
  const DeviceError errors[] = {
      {"InitCapture error: capture device does not support any of the requested formats. Try using custom "
       "format in the config file.",
       "the device does not support the audio format (details in the log)"},
      {"ASIO driver doesn't support sample rate 44 kHz. You should either set server rate to 48 kHz",
       "the device does not support the audio format (details in the log)"},
      {"InitPlayback error: playback device object not created", "the device is not available (details in the log)"},
      {"no mic", "the device does not work (details in the log)"},
  };
  // Playback is held at OK so that only the capture line varies through the loop.
  bridge_->setPlaybackDeviceErrState(true);
  for (const DeviceError& e : errors) {
    bridge_->setCaptureDeviceErrState(false, QString::fromUtf8(e.engine));
    EXPECT_EQ(bridge_->audioDevicesState(), QStringLiteral("Capture: error: %1\nPlayback: OK").arg(e.shown));
  }
  // The same with the sides swapped: each device keeps its own state, and clearing the capture
  // error leaves no trace of it.
  bridge_->setCaptureDeviceErrState(true);
  bridge_->setPlaybackDeviceErrState(false, QStringLiteral("gone"));
  EXPECT_EQ(bridge_->audioDevicesState(),
            QStringLiteral("Capture: OK\nPlayback: error: the device does not work (details in the log)"));
  bridge_->setPlaybackDeviceErrState(false);  // same flag, the text goes: stopped without an error
  EXPECT_EQ(bridge_->audioDevicesState(),
            QStringLiteral("Capture: OK\nPlayback: waiting for RTP parameters"));

  EXPECT_EQ(bridge_->qtVersionDetails(), QStringLiteral("compiled against: %1, run-time: %2").arg(QT_VERSION_STR, qVersion()));
  // This pins the Qt version in use as well as the wording: a build or a run with another Qt fails
  // here.
  EXPECT_EQ(bridge_->qtVersionDetails(), QStringLiteral("compiled against: 6.4.2, run-time: 6.4.2"));
  EXPECT_EQ(bridge_->systemNameToQstr(4), QStringLiteral("macOS"));
  CorvaneCommon::Ui::EnumConvert texts;
  EXPECT_EQ(bridge_->deviceTypeToLocalizedQStr(static_cast<int>(CorvaneCommon::Ui::DeviceType::Desktop)),
            QStringLiteral("Abonent"));
  // A number without a matching type gives an empty string, not a substitute text; the same is
  // expected below for system number 40.
  EXPECT_EQ(bridge_->deviceTypeToLocalizedQStr(25), QString());
  EXPECT_EQ(bridge_->sipStatusToLocalizedQStr(1), texts.sipStatusToStr(CorvaneCommon::Ui::SipStatus(1)));
  EXPECT_EQ(bridge_->systemNameToQstr(40), QString());

  QTranslator russian;
  ASSERT_TRUE(russian.load(QStringLiteral(":/gui_test/gui_test_ru_RU.qm")));
  // The texts are collected while the catalogue is installed and compared after its removal, so
  // the comparisons run without it.
  QCoreApplication::installTranslator(&russian);
  bridge_->setEnabled(true);
  const QString active = bridge_->connectionState();
  bridge_->setConnectedToServer(false);
  const QString off = bridge_->connectionState();
  // The device states have not changed since the catalogue was installed, so this call is what
  // composes their text anew in the other language.
  bridge_->updateStatusTexts();
  const QString devices = bridge_->audioDevicesState();
  QCoreApplication::removeTranslator(&russian);
  EXPECT_EQ(active, QStringLiteral("Подключено, активно"));
  EXPECT_EQ(off, QStringLiteral("Отключен"));
  EXPECT_EQ(devices, QStringLiteral("Захват: OK\nВоспроизведение: ожидание параметров RTP"));
}

// The Status page's voice address: what the server link's RTP receiver uses, marked when no own
// address is set and it was found facing the server; none without a link.
TEST_F(QmlBridgeTest, VoiceAddressShowsWhatTheLinkUsesAndWhetherItWasFound) {
  EXPECT_EQ(bridge_->voiceAddress(), QStringLiteral("none"));
  QSignalSpy changed(bridge_.get(), &QmlBridge::voiceAddressChanged);
  DesktopConfig config = Config();
  config.DesktopIpAddr1.clear();
  DesktopConnectionState state;
  state.ConnectedToServer = true;
  state.ClientIpAddr1 = L"10.1.2.5";
  // The mark belongs to a single address, not to the whole line. In the third step the first
  // address is set and the second is not, so only the second one is marked as automatic.
  struct Step {
    const wchar_t* own1;
    const wchar_t* own2;
    const wchar_t* used1;
    const wchar_t* used2;
    const char* shown;
  } steps[] = {
      {L"", L"", L"10.1.2.5", L"", "10.1.2.5 (automatic)"},
      {L"10.1.2.5", L"", L"10.1.2.5", L"", "10.1.2.5"},
      {L"10.1.2.5", L"", L"10.1.2.5", L"192.168.7.20", "10.1.2.5, 192.168.7.20 (automatic)"},
      {L"10.1.2.5", L"192.168.7.20", L"10.1.2.5", L"192.168.7.20", "10.1.2.5, 192.168.7.20"},
      {L"10.1.2.5", L"192.168.7.20", L"", L"", "none"},  // the link went
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.shown);
    config.DesktopIpAddr1 = step.own1;
    config.DesktopIpAddr2 = step.own2;
    state.ClientIpAddr1 = step.used1;
    state.ClientIpAddr2 = step.used2;
    // Config and link state arrive as separate records and the text depends on both, so the wait
    // below looks for the text that fits the pair.
    bridge_->setDesktopConfig(Storage::MakeValue(config));
    bridge_->setDesktopConnectionState(Storage::MakeValue(state));
    EXPECT_TRUE(GuiUntil([&] { return bridge_->voiceAddress() == QString::fromUtf8(step.shown); }))
        << bridge_->voiceAddress().toStdString();
  }
  // One signal per step. Steps two and four change the text through the config alone, the others
  // through the link state; the other setter of the step leaves the text as it was and must emit
  // nothing.
  EXPECT_EQ(changed.count(), 5);
}

TEST_F(QmlBridgeTest, MetersFallByOnePointTwoDecibelsPerRefreshAndJumpUpAtOnce) {
  std::function<void()> armed;
  // The bridge's timer is replaced by a stored callback, so the test decides when a refresh
  // happens and no real time passes.
  bridge_->setScheduler([&](int ms, std::function<void()> fn) {
    EXPECT_EQ(ms, 100);
    armed = std::move(fn);
  });
  auto refresh = [&] {
    // The callback is moved out before it runs, because running it arms the next one in the same
    // variable.
    auto fn = std::move(armed);
    ASSERT_TRUE(fn);
    fn();
  };
  // The engine takes a linear amplitude while the meter shows decibels: 10^(-10/20) is about 0.316
  // and must read as -10 dB.
  engine_->captureLevel(std::pow(10.0f, -10.0f / 20.0f));
  engine_->playbackLevel(0.0f);
  QObject meter;
  // Showing the first meter reads the levels within the call, so -10 dB is there before any
  // refresh.
  bridge_->showLevels(&meter, true);
  EXPECT_NEAR(bridge_->captureLevel(), -10.0f, 1e-4);
  engine_->captureLevel(0.0f);  // -740 dB
  // Silence does not pull the meter down at once: each refresh takes off 1.2, from -10 to -11.2,
  // -12.4 and -13.6.
  for (float expected : {-11.2f, -12.4f, -13.6f}) {
    refresh();
    EXPECT_NEAR(bridge_->captureLevel(), expected, 1e-4);
  }
  // A louder level is not smoothed: one refresh goes from -13.6 straight to -5.
  engine_->captureLevel(std::pow(10.0f, -5.0f / 20.0f));
  refresh();
  EXPECT_NEAR(bridge_->captureLevel(), -5.0f, 1e-4);

  // Silence falls to the floor, and a meter at the floor emits nothing.
  engine_->captureLevel(0.0f);
  // From -5 to -740 are 735 dB, and 735 / 1.2 = 612.5, so the floor is reached at refresh 613 and
  // 700 are enough. The exact comparison below shows that the last step is cut off at the floor
  // and does not run on to -740.6.
  for (int i = 0; i < 700; ++i) refresh();
  EXPECT_EQ(bridge_->captureLevel(), -740.0f);
  EXPECT_EQ(bridge_->playbackLevel(), -740.0f);
  QSignalSpy capture(bridge_.get(), &QmlBridge::captureLevelChanged);
  QSignalSpy playback(bridge_.get(), &QmlBridge::playbackLevelChanged);
  refresh();
  EXPECT_EQ(capture.count() + playback.count(), 0);
}

// The levels are read only while a meter is seen: the first seen meter starts the reading, and the
// refresh after the last one was hidden or destroyed reads nothing and stops.
TEST_F(QmlBridgeTest, LevelsAreReadOnlyWhileAMeterIsSeen) {
  int scheduled = 0;
  std::function<void()> armed;
  bridge_->setScheduler([&](int, std::function<void()> fn) {
    ++scheduled;
    armed = std::move(fn);
  });
  auto refresh = [&] {
    // Unlike in the test above, nothing may be armed here, since the reading is expected to stop.
    auto fn = std::move(armed);
    if (fn) fn();
  };
  engine_->captureLevel(std::pow(10.0f, -10.0f / 20.0f));
  bridge_->updateVolumeIndicators();  // as at the start: no meter, nothing read
  EXPECT_EQ(scheduled, 0);
  // The engine already reports -10 dB, so the starting value of -100 shows that nothing was read.
  EXPECT_EQ(bridge_->captureLevel(), -100.0f);

  QObject dialer, footer;
  bridge_->showLevels(&dialer, true);
  bridge_->showLevels(&footer, true);
  // The same meter shown a second time must not count twice, or the single hide below would leave
  // it over and the reading would never stop.
  bridge_->showLevels(&dialer, true);
  EXPECT_EQ(scheduled, 1);  // one reading chain, however many meters
  EXPECT_NEAR(bridge_->captureLevel(), -10.0f, 1e-4);
  bridge_->showLevels(&dialer, false);
  // The footer is still seen, so this refresh arms the next one.
  refresh();
  EXPECT_EQ(scheduled, 2);
  {
    // This meter is never hidden: it goes out of scope while shown, and its destruction alone has
    // to take it off the list of seen meters.
    QObject gone;
    bridge_->showLevels(&footer, false);
    bridge_->showLevels(&gone, true);  // a refresh is pending: no second chain
    EXPECT_EQ(scheduled, 2);
  }
  // The level is raised on purpose. A rise shows at once, so a stray read in the next refresh
  // would turn -10 into -3 and be noticed.
  engine_->captureLevel(std::pow(10.0f, -3.0f / 20.0f));
  refresh();
  EXPECT_EQ(scheduled, 2);
  EXPECT_NEAR(bridge_->captureLevel(), -10.0f, 1e-4);  // not read again

  // Seen again (the window restored): reading resumes at once.
  bridge_->showLevels(&footer, true);
  EXPECT_EQ(scheduled, 3);
  EXPECT_NEAR(bridge_->captureLevel(), -3.0f, 1e-4);
}

TEST_F(QmlBridgeTest, WindowStateAndRecentlyCalledNumbers) {
  QSignalSpy visibility(bridge_.get(), &QmlBridge::visibilityChanged);
  QSignalSpy x(bridge_.get(), &QmlBridge::appWindowXChanged);
  bridge_->setVisibility(QWindow::FullScreen);
  // In full screen the position is not taken over, so the stored value for the normal window
  // survives.
  bridge_->setAppWindowX(500);
  EXPECT_EQ(bridge_->appWindowX(), 100);
  EXPECT_EQ(x.count(), 0);
  // Hiding is no state to restore later, so it is ignored and full screen stays. The signal count
  // of 2 below includes only the full screen and the maximized change.
  bridge_->setVisibility(QWindow::Hidden);
  EXPECT_EQ(bridge_->visibility(), QWindow::FullScreen);
  // Maximized is kept as AutomaticVisibility, and from then on a new window position is accepted
  // again.
  bridge_->setVisibility(QWindow::Maximized);
  EXPECT_EQ(bridge_->visibility(), QWindow::AutomaticVisibility);
  EXPECT_EQ(visibility.count(), 2);
  bridge_->setAppWindowX(500);
  EXPECT_EQ(bridge_->appWindowX(), 500);

  // Eleven calls, 100 to 110, into a list that keeps ten with the newest first: 110 leads, 101 is
  // last and 100 has dropped out.
  for (int i = 0; i < 11; ++i) bridge_->requestMakeSipCall("c", "sip", QString::number(100 + i));
  QVariantList numbers = bridge_->sipNumbers();
  ASSERT_EQ(numbers.size(), 10);
  EXPECT_EQ(numbers.first().toMap().value("number").toString(), QStringLiteral("110"));
  EXPECT_EQ(numbers.last().toMap().value("number").toString(), QStringLiteral("101"));
  bridge_->changeSipNumberComment("105", "desk five");
  // With 110 at index 0, number 105 stands at index 110 - 105 = 5.
  EXPECT_EQ(bridge_->sipNumbers()[5].toMap().value("comment").toString(), QStringLiteral("desk five"));
  // Calling a listed number again moves it to the front without a second entry, so the size stays
  // 10. The comment given to it does not survive the new call.
  bridge_->requestMakeSipCall("c", "sip", "105");
  numbers = bridge_->sipNumbers();
  ASSERT_EQ(numbers.size(), 10);
  EXPECT_EQ(numbers.first().toMap().value("number").toString(), QStringLiteral("105"));
  EXPECT_TRUE(numbers.first().toMap().value("comment").toString().isEmpty());
  EXPECT_EQ(bridge_->getLastCalledNumber(), QStringLiteral("105"));

  QSignalSpy listChanged(bridge_.get(), &QmlBridge::sipNumbersChanged);
  // Removing a number that is not listed changes nothing and must not make the window rebuild its
  // list.
  bridge_->removeSipNumber("999");
  EXPECT_EQ(listChanged.count(), 0);
  bridge_->removeSipNumber("110");
  EXPECT_EQ(bridge_->sipNumbers().size(), 9);
}

TEST_F(QmlBridgeTest, RecordIntakeRunsOnTheGuiThreadFromAnyThread) {
  auto config = brain_->GetStorageProxy()->GetValue<DesktopConfig>(DesktopBrain::GetDesktopConfigKey());
  ASSERT_TRUE(config);
  EXPECT_TRUE(bridge_->disableAutoGainControl());  // no record yet
  std::thread brainSide([&] {
    bridge_->setDesktopConfig(config);
    AudioConfig audio;
    audio.OutputMuted = true;
    bridge_->setAudioConfig(Storage::MakeValue(audio));
  });
  // Both setters have returned by now, yet nothing has been applied, because the GUI queue has not
  // been run since.
  brainSide.join();
  EXPECT_TRUE(bridge_->settings()->rows()->value(QStringLiteral("clientUniq")).toString().isEmpty());  // still queued
  // The audio record was queued after the desktop config, so once the mute is visible the config
  // has been taken in too.
  ASSERT_TRUE(GuiUntil([&] { return bridge_->outputMuted(); }));
  EXPECT_EQ(bridge_->settings()->rows()->value(QStringLiteral("clientUniq")).toString(), QString::fromStdWString(config->Record().ClientUniq));
  EXPECT_EQ(bridge_->disableAutoGainControl(), config->Record().DisableAutoGainControl);
}

TEST_F(QmlBridgeTest, StretchBufferChoicesLeaveOutChannelsForAStereoFormat) {
  DesktopConfig c = Config();
  c.RtpAudioFormat.SetNumChans(1);
  bridge_->setDesktopConfig(Storage::MakeValue(c));
  EXPECT_EQ(bridge_->getAvailableStretchBuffers().size(), 5);
  // Called on the GUI thread, the setter applies the record before it returns, so the choices are
  // read next without a wait.
  c.RtpAudioFormat.SetNumChans(2);
  bridge_->setDesktopConfig(Storage::MakeValue(c));
  const QVariantList choices = bridge_->getAvailableStretchBuffers();
  ASSERT_EQ(choices.size(), 4);
  // The one choice that stereo removes from the five is the one with number 2.
  for (const QVariant& entry : choices) EXPECT_NE(entry.toMap().value("number").toInt(), 2);
  EXPECT_FALSE(choices[0].toMap().value("string").toString().isEmpty());
}

TEST_F(QmlBridgeTest, TheShareFolderStaysBelowItsRoot) {
  {
    DesktopConfig c = Config();
    c.AudioLogSharePath = folder_.wpath();
    // AbonentUniq becomes the name of the folder below the share path, so the URL appears only
    // once that folder exists.
    c.AbonentUniq = L"abo";
    bridge_->setDesktopConfig(Storage::MakeValue(c));
    EXPECT_TRUE(bridge_->getAudioLogShareFolderUrl().isEmpty()) << "a missing folder";
    std::filesystem::create_directory(folder_.path() + "/abo");
    EXPECT_EQ(bridge_->getAudioLogShareFolderUrl(), QUrl::fromLocalFile(QString::fromStdString(folder_.path() + "/abo")));
    // Names with a separator of either kind, or the parent folder, give no URL. For the plain
    // parent name the folder does exist, so the empty result cannot come from a missing folder.
    for (const wchar_t* bad : {L"../etc", L"a/b", L"a\\b", L".."}) {
      c.AbonentUniq = bad;
      bridge_->setDesktopConfig(Storage::MakeValue(c));
      EXPECT_TRUE(bridge_->getAudioLogShareFolderUrl().isEmpty()) << QString::fromStdWString(bad).toStdString();
    }
  }
}

// Config and preferences are handed to the bridge from the storage, so a save in these tests is
// measured against what is really stored.
class QmlBridgeStorageTest : public BridgeFixture {
 protected:
  void SetUp() override {
    BridgeFixture::SetUp();
    Make(Config());
    bridge_->setDesktopConfig(brain_->GetStorageProxy()->GetValue<DesktopConfig>(DesktopBrain::GetDesktopConfigKey()));
    bridge_->setUserPreferences(
        brain_->GetStorageProxy()->GetValue<UserPreferences>(DesktopBrain::GetUserPreferencesKey()));
  }
  // Writes are counted under the name of the operation that made them, so those of other origin do
  // not disturb the count.
  const std::wstring kSave = L"QmlBridge::writeSettingsToStorage";
};

TEST_F(QmlBridgeStorageTest, ASaveCorrectsAndLogsBadRtpSettingsAndAnUnchangedOneStoresNothing) {
  auto log = std::make_shared<testing_support::FakeProcessLog>(testing_support::FakeProcessLog::kAllLevels);
  auto previous = cmn::GetProcessLog();
  cmn::SetProcessLog(log);
  bridge_->settings()->rows()->setValue(QStringLiteral("rtpRecvDelaySize"), 50);
  bridge_->settings()->rows()->setValue(QStringLiteral("rtpRecvDelayMaxSize"), 100);
  // The delays of 50 and 100 are acceptable, so the length of 30 is the only value that the save
  // has to correct.
  bridge_->settings()->rows()->setValue(QStringLiteral("rtpAudioDataLength"), 30);
  QSignalSpy saved(bridge_.get(), &QmlBridge::settingsSaved);
  bridge_->writeSettingsToStorage();
  // The flag drops as soon as the save is handed over, before the core has finished with it.
  EXPECT_FALSE(bridge_->settings()->modified());
  // An empty task that runs behind the save: once it is done, the log lines and the write can be
  // examined.
  OnBrain([] {});
  cmn::SetProcessLog(previous);
  EXPECT_TRUE(log->Contains(L"Tried to set incorrect rtp params: Rtp packet length is more than maximal"));
  EXPECT_TRUE(log->Contains(L"RtpAudioDataLength 30 -> 20 (from the settings window)"));
  EXPECT_EQ(WritesOf(DesktopBrain::GetDesktopConfigKey(), kSave), 1u);
  const auto stored = brain_->GetStorageProxy()->GetValue<DesktopConfig>(DesktopBrain::GetDesktopConfigKey());
  EXPECT_LE(stored->Record().RtpAudioDataLength, 20u);
  // The window hears of the correction and shows the stored length.
  ASSERT_TRUE(GuiUntil([&] { return saved.count() == 1; }));
  // The signal carries one entry per corrected setting, with the value the window sent and the
  // value that was kept.
  EXPECT_EQ(saved[0][0].toList(),
            (QVariantList{QVariantMap{{QStringLiteral("key"), QStringLiteral("rtpAudioDataLength")},
                                      {QStringLiteral("sent"), 30},
                                      {QStringLiteral("kept"), 20}}}));
  EXPECT_EQ(bridge_->settings()->rows()->value(QStringLiteral("rtpAudioDataLength")), QVariant(20));

  // Reload what is stored, then save without a change: nothing is written, the flags are clear.
  bridge_->setDesktopConfig(stored);
  bridge_->guiQueue().runPending();  // behind the settings checks' answers
  const size_t before = Writes().size();
  // The name is changed and then set back. The settings count as modified after any edit, even
  // with equal values, so it is the save that has to find out that nothing differs.
  bridge_->settings()->rows()->setValue(QStringLiteral("clientName"), QStringLiteral("renamed"));
  bridge_->settings()->rows()->setValue(QStringLiteral("clientName"), QString::fromStdWString(stored->Record().ClientName));
  EXPECT_TRUE(bridge_->settings()->modified());
  QSignalSpy reset(bridge_.get(), &QmlBridge::resetPasswordProtect);
  bridge_->writeSettingsToStorage();
  OnBrain([] {});
  EXPECT_EQ(Writes().size(), before);
  EXPECT_FALSE(bridge_->settings()->modified());
  EXPECT_EQ(reset.count(), 0);  // the server addresses are the stored ones
  // A changed server address makes the save ask for the password protection to be reset; the save
  // before it, with the same addresses, did not.
  bridge_->settings()->rows()->setValue(QStringLiteral("serverIpAddrB2"), QStringLiteral("10.9.9.9"));
  bridge_->writeSettingsToStorage();
  EXPECT_EQ(reset.count(), 1);
}

// A format that runs on one channel only is refused in stereo by the check: the window hears what was
// kept, the settings show the stored record, and a later save of another change neither sends the
// refused value again nor logs it.
TEST_F(QmlBridgeStorageTest, ASaveTellsWhatTheCheckKeptAndTheSettingsShowWhatIsStored) {
  DesktopConfig monoOnly =
      brain_->GetStorageProxy()->GetValue<DesktopConfig>(DesktopBrain::GetDesktopConfigKey())->Record();
  monoOnly.RtpAudioFormat = GuiTest::MonoOnlyFormat();
  monoOnly.RtpAudioDataLength = 20;
  monoOnly.RtpQueueParams.RecvDelay = 50;
  monoOnly.RtpQueueParams.RecvDelayMax = 100;
  // The record is valid in mono, so the refusal below can come only from the switch to stereo.
  ASSERT_EQ(monoOnly.ValidateRtpParams(), 0u);
  brain_->GetStorageProxy()->SetTypedValue(DesktopBrain::GetDesktopConfigKey(), Storage::MakeValue(monoOnly),
                                           Storage::MakeOperationInfo(L"test"));
  bridge_->setDesktopConfig(
      brain_->GetStorageProxy()->GetValue<DesktopConfig>(DesktopBrain::GetDesktopConfigKey()));
  Ui::SettingsListModel* rows = bridge_->settings()->rows();
  const QString stereo = QStringLiteral("stereoEnabled");
  // The length of 20 shows that the prepared record has reached the settings; an edit made before
  // that could be overwritten by the load.
  ASSERT_TRUE(GuiUntil([&] { return rows->value(QStringLiteral("rtpAudioDataLength")) == QVariant(20); }));

  auto log = std::make_shared<testing_support::FakeProcessLog>(testing_support::FakeProcessLog::kAllLevels);
  auto previous = cmn::GetProcessLog();
  cmn::SetProcessLog(log);
  QSignalSpy saved(bridge_.get(), &QmlBridge::settingsSaved);
  // The settings themselves accept the value; only the check during the save turns it down.
  ASSERT_TRUE(rows->setValue(stereo, true));
  bridge_->writeSettingsToStorage();
  ASSERT_TRUE(GuiUntil([&] { return saved.count() == 1; }));
  EXPECT_EQ(saved[0][0].toList(), (QVariantList{QVariantMap{{QStringLiteral("key"), stereo},
                                                            {QStringLiteral("sent"), true},
                                                            {QStringLiteral("kept"), false}}}));
  EXPECT_EQ(rows->value(stereo), QVariant(false));
  EXPECT_FALSE(bridge_->settings()->modified());

  // A second save with an unrelated change: had the settings kept the refused stereo value, it
  // would be sent and corrected once more.
  ASSERT_TRUE(rows->setValue(QStringLiteral("recordQueueSizeMs"), 70));
  bridge_->writeSettingsToStorage();
  ASSERT_TRUE(GuiUntil([&] { return saved.count() == 2; }));
  cmn::SetProcessLog(previous);
  EXPECT_TRUE(saved[1][0].toList().isEmpty());
  // The fake log spans both saves, so a count of 1 means that the first one logged the format and
  // the second did not.
  EXPECT_EQ(log->Count(L"RtpAudioFormat"), 1) << log->Dump();
  const DesktopConfig stored =
      brain_->GetStorageProxy()->GetValue<DesktopConfig>(DesktopBrain::GetDesktopConfigKey())->Record();
  EXPECT_EQ(stored.RecordQueueSizeMs, 70u);
  EXPECT_EQ(stored.RtpAudioFormat, monoOnly.RtpAudioFormat);
}

TEST_F(QmlBridgeStorageTest, MuteWritesAndTheShutDownWriteReachTheFiles) {
  // Muting stores the audio record on its own, without an explicit save.
  bridge_->setOutputMuted(true);
  OnBrain([] {});
  EXPECT_EQ(WritesOf(DesktopBrain::GetAudioConfigKey(), L"QmlBridge::writeAudioConfigToStorage"), 1u);
  EXPECT_TRUE(brain_->GetStorageProxy()->GetValue<AudioConfig>(DesktopBrain::GetAudioConfigKey())->Record().OutputMuted);

  // The called number joins the recent numbers, which are part of the desktop config, so the
  // shutdown write has two files to bring up to date.
  bridge_->requestMakeSipCall("c", "sip", "4711");
  bridge_->setAppWindowWidth(1234);
  bridge_->writeAppWindowPropertiesToStorage();  // waits for the files
  std::string windowFile, configFile;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.path())) {
    // Files under the copy folder are skipped, since a match there could replace the text of the
    // main file and hide that it was not written.
    if (!entry.is_regular_file() || entry.path().string().find("/copy/") != std::string::npos) continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    if (entry.path().filename().string().find("AppWindowProperties0") != std::string::npos) windowFile = text.str();
    if (entry.path().filename().string().find("DesktopConfig0") != std::string::npos) configFile = text.str();
  }
  // The files are searched as plain text for the new width and the called number, so the test does
  // not depend on the bridge reading them back.
  EXPECT_NE(windowFile.find("1234"), std::string::npos) << windowFile;
  EXPECT_NE(configFile.find("\"SipNumbers\""), std::string::npos);
  EXPECT_NE(configFile.find("4711"), std::string::npos);
}

}  // namespace
