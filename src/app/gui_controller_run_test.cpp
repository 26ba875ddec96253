// The GUI controller in-process on the offscreen platform with a real brain in a temporary folder,
// loading the real desktop module (linked here through its static plugin).
#include <signal.h>

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QWindow>

#include <algorithm>
#include <mutex>
#include <optional>

#include "base_log/environment.h"
#include "base_testing/temp_folder.h"
#include "base_testing/wait_until.h"
#include "core/key_storage.h"
#include "core/stored_value.h"
#include "desktop/desktop_brain.h"
#include "desktop/connections_controller.h"
#include "desktop/desktop_config.h"
#include "desktop/desktop_events.h"
#include "desktop_testing/recording_rtp_audio_client.h"
#include "gui/abonents_table_model.h"
#include "gui/gui_controller.h"
#include "gui/qml_bridge.h"
#include "gui/settings.h"
#include "uicommon/ui_debug_log_sniffer.h"
#include "uicommon_testing/gui_test_app.h"
#include "base/mutex.h"
#include "intercom/messages/conversation_list_messages.h"
#include "intercom/messages/json_msg_factory.h"
#include "intercom/messages/setup_messages.h"
#include "intercom_testing/fake_json_server.h"
#include "net/net_manager_multi.h"
#include "net_testing/free_port.h"
#include "net_testing/net_test_log.h"

// Rectangles in test messages as x,y widthxheight.
static void PrintTo(const QRect& r, std::ostream* os) { *os << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height(); }

// The log view's compiled-in catalogue taken out of the resources and put back (the macros declare the
// generated functions, so they are called at global namespace scope).
static void RemoveLogViewCatalogue() { Q_CLEANUP_RESOURCE(orv_qml_logview_translations); }
// Resources belong to the whole process, so a test that removes the catalogue has to put it back
// before it ends, or later tests would run without it.
static void RestoreLogViewCatalogue() { Q_INIT_RESOURCE(orv_qml_logview_translations); }

namespace {

// "Corvane Abonent" in Russian.
const char kRussianTitle[] =
    "\u041a\u043e\u0440\u0432\u0435\u0439\u043d \u0410\u0431\u043e\u043d\u0435\u043d\u0442";

using CrvDesktop::DesktopBrain;
using CrvDesktop::GuiController;

// Lines of the process log, collected from its writer thread.
class LogLines {
 public:
  // Delivery starts in the constructor's body, when the mutex and the list that the callback uses
  // already exist. The callback runs on another thread than the tests, hence the lock.
  LogLines() : sniffer_(EnvironmentRef().Get()->GetDebugLog()) {
    sniffer_.StartDelivery([this](const IDebugLog::LogItem& item) {
      os::MutexLock lock(mutex_);
      lines_.push_back(item.text);
    });
  }
  // Delivery must stop explicitly here. Members are destroyed in reverse order, so the list and
  // the mutex go before the sniffer, and a late line would otherwise reach a callback whose data
  // is gone.
  ~LogLines() { sniffer_.StopDelivery(); }
  // Counts after everything logged so far has reached the sniffer (a marker line is waited for).
  size_t Count(const std::wstring& part) {
    // The number makes each marker unique, so a second call waits for "log marker 2" and is not
    // satisfied by the first call's line.
    const std::wstring marker = L"log marker " + std::to_wstring(++markers_);
    EnvironmentRef().Get()->GetDebugLog()->WriteAlways(marker);
    // This wait also runs pending GUI events, so work queued to the GUI thread can take place
    // during a count.
    const bool seen = testing_support::ProcessEventsUntil([&] {
      os::MutexLock lock(mutex_);
      return std::find(lines_.begin(), lines_.end(), marker) != lines_.end();
    });
    EXPECT_TRUE(seen);
    // Taken anew because the lock inside the wait was released with each check, and further lines
    // may still be arriving.
    os::MutexLock lock(mutex_);
    size_t n = 0;
    // Each matching line adds 1, however often the text occurs in it.
    for (const auto& l : lines_) n += l.find(part) != std::wstring::npos;
    return n;
  }

 private:
  QtCommon::UiDebugLogSniffer sniffer_;
  os::Mutex mutex_;
  std::vector<std::wstring> lines_;
  int markers_ = 0;
};

// A test first sets the fields that shape the start (russian_, config_, initialValues_,
// baseFolder_), then calls Make, queues its actions to the bridge and calls Run, which blocks
// until the window closes or the root file fails to load. Stored values can still be read after
// Run, because the brain lives until TearDown.
class GuiControllerRun : public ::testing::Test {
 protected:
  // Builds, initialises and, unless told otherwise, starts the brain. Settings changed in the
  // fixture after this call have no effect on the running brain.
  void Make(bool start = true) {
    Core::BrainParams params;
    params.BaseFolder = baseFolder_.empty() ? folder_.wpath() : baseFolder_;
    params.SuppressTimeEvents = true;
    // Copied before the language and the configuration are added, so the fixture's own list stays
    // as the test set it.
    params.InitialValues = initialValues_;
    if (russian_) {
      CrvDesktop::UserPreferences prefs;
      prefs.Language = CorvaneCommon::UiLanguage::ru;
      params.InitialValues.push_back({DesktopBrain::GetUserPreferencesKey(), Storage::MakeValue(prefs)});
    }
    if (config_) params.InitialValues.push_back({DesktopBrain::GetDesktopConfigKey(), Storage::MakeValue(*config_)});
    brain_ = std::make_unique<DesktopBrain>(params);
    // Both factories have to be in place before Init, as the controller is fetched from the brain
    // right after it.
    brain_->SetGuiControllerFactory(&GuiController::Create);
    brain_->SetRtpAudioClientFactory(DesktopTest::RecordingRtpAudioClient::Factory(engine_));
    ASSERT_TRUE(brain_->Init().IsOk());
    // Borrowed from the brain and never deleted here. It is used only between Make and TearDown.
    controller_ = dynamic_cast<GuiController*>(brain_->GetGuiController());
    ASSERT_NE(controller_, nullptr);
    if (start) {
      ASSERT_TRUE(brain_->Start().IsOk());
      started_ = true;
    }
  }
  // Undoes Make in reverse order and copes with a Make that ended early: Stop needs a start that
  // succeeded, Deinit only a brain. It can be called by hand between two runs in one test.
  void TearDown() override {
    if (started_) brain_->Stop();
    if (brain_) brain_->Deinit();
    brain_.reset();
  }
  int Run() {
    // Static, so the argument storage outlives each call and is the same for repeated runs.
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    return controller_->Run(argc, argv, nullptr);
  }
  // Reads the value in a function run by the brain. The call is synchronous, so the local variable
  // captured by reference is filled before it is returned. The result is null if the function did
  // not run.
  Storage::ValuePtr Stored(const std::wstring& key) {
    Storage::ValuePtr v;
    EXPECT_TRUE(brain_->DoVoidFuncSync([&] { v = brain_->GetStorage()->GetValue(key); }));
    return v;
  }

  // Declared first, so it exists before the brain and is destroyed after it. Lines logged during
  // start-up and shutdown are therefore collected as well.
  LogLines log_;
  testing_support::TempFolder folder_;
  std::shared_ptr<DesktopTest::RecordingRtpAudioClient::Shared> engine_ =
      std::make_shared<DesktopTest::RecordingRtpAudioClient::Shared>();
  std::unique_ptr<DesktopBrain> brain_;
  GuiController* controller_ = nullptr;
  bool started_ = false;
  bool russian_ = false;
  // Takes its type from the brain's parameters, so the two cannot drift apart.
  decltype(Core::BrainParams::InitialValues) initialValues_;
  std::wstring baseFolder_;  // folder_ when empty
  std::optional<CrvDesktop::DesktopConfig> config_;
};

// Once the root window is exposed, SIGTERM: the window closes as the operator would close it.
void SignalOnceTheWindowIsUp(int triesLeft = 2000) {
  // Checks every 5 ms by arming a new single shot. The default of 2000 tries comes to about ten
  // seconds; after that the signal is raised regardless, so that a window that never shows leads
  // to failed expectations and not to a test that hangs.
  QTimer::singleShot(5, [triesLeft] {
    const auto windows = QGuiApplication::topLevelWindows();
    const bool up = !windows.isEmpty() && windows.front()->isExposed();
    if (up || triesLeft == 0)
      ::raise(SIGTERM);
    else
      SignalOnceTheWindowIsUp(triesLeft - 1);
  });
}

TEST_F(GuiControllerRun, WindowRunsUntilASignalAndTheGeometryIsStored) {
  Make();
  testing_support::EnsureGuiApplication();
  // Queued before Run is called, so it is carried out only when events are processed inside Run.
  // Calling the function directly would start its timer ahead of the window's creation.
  QMetaObject::invokeMethod(&controller_->Bridge(), [] { SignalOnceTheWindowIsUp(); }, Qt::QueuedConnection);
  EXPECT_EQ(Run(), 0);
  auto windows = Storage::ValueCast<CrvDesktop::AppWindowProperties>(
      Stored(DesktopBrain::GetAppWindowPropertiesKey()));
  ASSERT_TRUE(windows);
  // No geometry was put into the store beforehand, so these are the sizes that a first start gives
  // the window.
  EXPECT_EQ(windows->Record().Width, 1200);
  EXPECT_EQ(windows->Record().Height, 800);
  EXPECT_EQ(log_.Count(L"GuiController: signal 15 received, closing the window"), 1u);
  // An ordinary start and close must leave no QML warning and no missing catalogue in the log.
  EXPECT_EQ(log_.Count(L"QML warning: "), 0u);
  EXPECT_EQ(log_.Count(L"Failed to load translation"), 0u);
}

// The window opens where it was stored, moved onto the screen where the stored place lies off it
// (a screen since removed, a place beyond the right or the bottom edge); the size is kept, and the
// place shown is the place stored at the end.
TEST_F(GuiControllerRun, TheWindowOpensAtItsStoredPlaceOnTheScreen) {
  testing_support::EnsureGuiApplication();
  // The cases are worked out from the real screen, so they hold for whatever size the platform
  // reports.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    const char* what;
    QRect stored;
    QRect expected;
  };
  // QRect::right() is x + width - 1, hence the + 1 in the expected places. On a screen of 800 x
  // 600 at 0,0 the third case is stored at 699,549 and must open at 300,200, with its far edges
  // flush with the screen's. A window larger than the screen cannot fit, so there the left and top
  // edges take precedence and the size stays.
  const Case cases[] = {
      {"on the screen", QRect(screen.x() + 30, screen.y() + 20, 500, 400),
       QRect(screen.x() + 30, screen.y() + 20, 500, 400)},
      {"left of and above the screen", QRect(screen.x() - 5000, screen.y() - 3000, 500, 400),
       QRect(screen.x(), screen.y(), 500, 400)},
      {"beyond the right and bottom edges", QRect(screen.right() - 100, screen.bottom() - 50, 500, 400),
       QRect(screen.right() + 1 - 500, screen.bottom() + 1 - 400, 500, 400)},
      {"wider and taller than the screen", QRect(screen.x() + 40, screen.y() + 40, screen.width() + 300,
                                                 screen.height() + 200),
       QRect(screen.x(), screen.y(), screen.width() + 300, screen.height() + 200)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CrvDesktop::AppWindowProperties stored;
    stored.X = c.stored.x();
    stored.Y = c.stored.y();
    stored.Width = c.stored.width();
    stored.Height = c.stored.height();
    // Replaces the list, so each case starts with just its own geometry.
    initialValues_ = {{DesktopBrain::GetAppWindowPropertiesKey(), Storage::MakeValue(stored)}};
    // A folder of its own for each case keeps the geometry stored at the end of one case from
    // being found by the next. It lives until the end of the loop body, after the brain has been
    // taken down.
    const testing_support::TempFolder caseFolder(folder_.path());
    baseFolder_ = caseFolder.wpath();
    Make();
    QRect shown;
    QMargins frame;
    QMetaObject::invokeMethod(
        &controller_->Bridge(),
        [&] {
          // This only arms a timer, so the geometry below is read before the signal can close the
          // window.
          SignalOnceTheWindowIsUp();
          const auto windows = QGuiApplication::topLevelWindows();
          // Leaves the rectangle empty, which fails the size check after Run.
          if (windows.isEmpty()) return;
          shown = windows.front()->geometry();
          frame = windows.front()->frameMargins();
        },
        Qt::QueuedConnection);
    EXPECT_EQ(Run(), 0);
    // The platform may move a window on an edge by its frame.
    EXPECT_EQ(shown.size(), c.expected.size());
    // The distance is the sum of the shifts in x and y. With a frame of 2 at the left and 20 at
    // the top, up to 22 is accepted; without a frame the place has to match exactly.
    EXPECT_LE((shown.topLeft() - c.expected.topLeft()).manhattanLength(), frame.left() + frame.top())
        << testing::PrintToString(shown);
    auto after =
        Storage::ValueCast<CrvDesktop::AppWindowProperties>(Stored(DesktopBrain::GetAppWindowPropertiesKey()));
    ASSERT_TRUE(after);
    // No tolerance here: whatever place the platform gave the window must be the one that was
    // stored.
    EXPECT_EQ(QRect(after->Record().X, after->Record().Y, after->Record().Width, after->Record().Height), shown);
    // Called by hand because the next Make needs the previous brain gone.
    TearDown();
    // TearDown leaves this flag set. Were it not cleared, the fixture's own TearDown after the
    // test would call Stop on a brain that no longer exists.
    started_ = false;
  }
}

// Counts the language changes that installing or removing a translator sends to the application.
class LanguageChanges : public QObject {
 public:
  // Needs the application object to exist, so it is created after EnsureGuiApplication.
  LanguageChanges() { QCoreApplication::instance()->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A filter on the application object also sees the events of other objects in its thread, such
    // as windows receiving the same event. Checking the receiver keeps one change from being
    // counted several times.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::LanguageChange) ++count;
    // Returning false passes the event on, so that counting does not suppress the retranslation
    // under test.
    return false;
  }
};

// The "text" properties of a window's objects that hold Cyrillic letters.
QStringList CyrillicTexts(QWindow* window) {
  QStringList found;
  // The search is recursive and goes by QObject parentage, so nested objects are included.
  for (QObject* object : window->findChildren<QObject*>()) {
    const QVariant text = object->property("text");
    // An object without such a property gives an invalid variant, which is skipped here together
    // with texts of other types.
    if (text.typeId() != QMetaType::QString) continue;
    const QString s = text.toString();
    // The range is the Unicode Cyrillic block. One letter from it is enough, so a text that mixes
    // both scripts is found too.
    if (std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() >= 0x400 && c.unicode() <= 0x4FF; }))
      found << s;
  }
  return found;
}

// A stored language change reloads the catalogues and retranslates the window; an unchanged rewrite
// of the record does nothing; back in English no catalogue is left and every text is English again.
TEST_F(GuiControllerRun, AStoredLanguageChangeRetranslatesTheWindow) {
  Make();
  testing_support::EnsureGuiApplication();
  LanguageChanges changes;
  QString titleBefore, titleAfter, titleBack;
  // The starting values fail the checks at the end, so a step that never ran cannot pass for a
  // success: 0 is not above 0, and -1 is not 0.
  int changesOnSwitch = 0, reloadsOnRewrite = -1;
  QStringList russianTexts, russianTextsBack, lookupsBack;
  // Reads, changes and writes the record in one function run by the brain, so other preferences
  // keep their values. With no record yet it starts from the defaults.
  auto setLanguage = [this](CorvaneCommon::UiLanguage language) {
    ASSERT_TRUE(brain_->DoVoidFuncSync([&] {
      auto prefs = Storage::ValueCast<CrvDesktop::UserPreferences>(
          brain_->GetStorage()->GetValue(DesktopBrain::GetUserPreferencesKey()));
      CrvDesktop::UserPreferences next = prefs ? prefs->Record() : CrvDesktop::UserPreferences{};
      next.Language = language;
      brain_->GetStorage()->SetValue(DesktopBrain::GetUserPreferencesKey(), Storage::MakeValue(next),
                                     Storage::MakeOperationInfo(L"test"));
    }));
  };
  // A std::function because the step names itself to try again. The timer refers to it and to the
  // locals by reference, which holds because Run returns before they go out of scope; only the try
  // count is copied, as the parameter is gone when the timer fires.
  std::function<void(int)> step = [&](int triesLeft) {
    QTimer::singleShot(5, [&, triesLeft] {
      const auto windows = QGuiApplication::topLevelWindows();
      if ((windows.isEmpty() || !windows.front()->isExposed()) && triesLeft > 0) return step(triesLeft - 1);
      titleBefore = windows.front()->title();
      setLanguage(CorvaneCommon::UiLanguage::ru);
      // Events are processed here because the whole scenario runs inside one timer callback, and
      // the loop in Run cannot go on until it returns.
      ASSERT_TRUE(testing_support::ProcessEventsUntil(
          [&] { return windows.front()->title() != titleBefore; }));
      titleAfter = windows.front()->title();
      russianTexts = CyrillicTexts(windows.front());
      // Once the brain answers, its listener has run and what it posted here is processed next.
      const int before = changesOnSwitch = changes.count;
      setLanguage(CorvaneCommon::UiLanguage::ru);
      // An empty function serves as a barrier: it returns only after the brain has dealt with the
      // write before it.
      ASSERT_TRUE(brain_->DoVoidFuncSync([] {}));
      QCoreApplication::processEvents();
      // Only the events since the switch count. If the rewrite had reloaded the catalogues,
      // installing or removing translators would have raised the number.
      reloadsOnRewrite = changes.count - before;

      setLanguage(CorvaneCommon::UiLanguage::en);
      ASSERT_TRUE(
          testing_support::ProcessEventsUntil([&] { return windows.front()->title() == titleBefore; }));
      // The title can change back before other texts do, so what is still queued is run before the
      // texts are collected.
      QCoreApplication::processEvents();
      titleBack = windows.front()->title();
      russianTextsBack = CyrillicTexts(windows.front());
      // translate returns the source text when no installed translator has an entry. English
      // results here therefore show that no Russian catalogue still answers for these three
      // contexts, even for texts not visible in the window.
      lookupsBack = {QCoreApplication::translate("DebugLogArea", "Copy all"),
                     QCoreApplication::translate("CorvaneCommon::Ui::EnumConvert", "None"),
                     QCoreApplication::translate("SettingsWindowArea", "Settings")};
      ::raise(SIGTERM);
    });
  };
  QMetaObject::invokeMethod(&controller_->Bridge(), [&] { step(2000); }, Qt::QueuedConnection);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(titleBefore, "Corvane Abonent");
  EXPECT_EQ(titleAfter, QString::fromUtf8(kRussianTitle));
  EXPECT_GT(changesOnSwitch, 0);
  EXPECT_EQ(reloadsOnRewrite, 0);
  EXPECT_FALSE(russianTexts.isEmpty());
  EXPECT_EQ(titleBack, "Corvane Abonent");
  // On failure the message lists the texts that stayed Russian.
  EXPECT_EQ(russianTextsBack, QStringList()) << russianTextsBack.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(lookupsBack, (QStringList{"Copy all", "None", "Settings"}));
  EXPECT_EQ(log_.Count(L"Failed to load translation"), 0u);
}

// The settings screen's language choice goes through the bridge's settings: Back and No reload the
// stored record and keep the language; Apply stores it, and only then the window is retranslated.
TEST_F(GuiControllerRun, AChosenLanguageSwitchesOnlyOnceApplied) {
  Make();
  testing_support::EnsureGuiApplication();
  QString titleBefore, titleAfterBack, titleBeforeApply, titleAfterApply;
  QStringList titlesOnApply;
  // Starts as the opposite of the expected value, so the check fails if the step never reached the
  // assignment.
  CorvaneCommon::UiLanguage storedAfterBack = CorvaneCommon::UiLanguage::ru;
  // A missing record counts as English, the same as one that names it.
  auto storedLanguage = [this] {
    auto prefs = Storage::ValueCast<CrvDesktop::UserPreferences>(Stored(DesktopBrain::GetUserPreferencesKey()));
    return prefs ? prefs->Record().Language : CorvaneCommon::UiLanguage::en;
  };
  // Waits for the window in the same way as the test above, then plays both visits to the settings
  // screen within one callback.
  std::function<void(int)> step = [&](int triesLeft) {
    QTimer::singleShot(5, [&, triesLeft] {
      const auto windows = QGuiApplication::topLevelWindows();
      if ((windows.isEmpty() || !windows.front()->isExposed()) && triesLeft > 0) return step(triesLeft - 1);
      QWindow* window = windows.front();
      titleBefore = window->title();
      auto& bridge = controller_->Bridge();
      CrvDesktop::Ui::Settings* settings = bridge.settings();
      // "Russian", then Back and No.
      settings->rows()->setValue(QStringLiteral("uiLanguage"), 1);
      bridge.resetSettingsFromStorage();
      // The choice has to fall back from 1 to 0 and the settings have to be enabled, so the test
      // goes on only when the reload is visible in the rows.
      ASSERT_TRUE(testing_support::ProcessEventsUntil(
          [&] { return settings->enabled() && settings->rows()->value(QStringLiteral("uiLanguage")).toInt() == 0; }));
      // Whatever the reload queued has run by the time the marker line is seen.
      log_.Count(L"GuiController");
      titleAfterBack = window->title();
      storedAfterBack = storedLanguage();
      // "Russian", then Apply.
      settings->rows()->setValue(QStringLiteral("uiLanguage"), 1);
      // Read straight after the choice with no events run in between; the wait for the changed
      // title comes after the write.
      titleBeforeApply = window->title();
      // Every title the window takes on the way: none may be half in one language, half in the other.
      QObject::connect(window, &QWindow::windowTitleChanged, window,
                       [&](const QString& title) { titlesOnApply << title; });
      bridge.writeSettingsToStorage();
      // The title is the sign that the write went to the store, came back as a change and
      // retranslated the window.
      ASSERT_TRUE(testing_support::ProcessEventsUntil([&] { return window->title() != titleBefore; }));
      QCoreApplication::processEvents();
      titleAfterApply = window->title();
      ::raise(SIGTERM);
    });
  };
  QMetaObject::invokeMethod(&controller_->Bridge(), [&] { step(2000); }, Qt::QueuedConnection);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(titleBefore, "Corvane Abonent");
  EXPECT_EQ(titleAfterBack, titleBefore);
  EXPECT_EQ(storedAfterBack, CorvaneCommon::UiLanguage::en);
  EXPECT_EQ(titleBeforeApply, titleBefore);
  EXPECT_EQ(titleAfterApply, QString::fromUtf8(kRussianTitle));
  // Exactly one title change is allowed. An intermediate title, or the same change signalled
  // twice, would make this list longer.
  EXPECT_EQ(titlesOnApply, QStringList{QString::fromUtf8(kRussianTitle)});
  EXPECT_EQ(storedLanguage(), CorvaneCommon::UiLanguage::ru);
}

TEST_F(GuiControllerRun, BrokenRootFileLogsEachWarningAndFails) {
  // With Russian stored, the catalogues are needed in this run too, which gives the last check its
  // meaning.
  russian_ = true;
  Make();
  testing_support::EnsureGuiApplication();
  // The unknown type on the third line keeps the component from being created, and it must give
  // one warning.
  folder_.Write("Broken.qml", "import QtQuick\nItem {\n  NoSuchType {}\n}\n");
  controller_->SetRootUrl(QUrl::fromLocalFile(QString::fromStdString(folder_.File("Broken.qml"))));
  // No signal is arranged, because Run is expected to return by itself when the root file does not
  // load.
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(log_.Count(L"GuiController: QML warning: "), 1u);
  EXPECT_EQ(log_.Count(L"GuiController: Failed to load QML engine"), 1u);
  EXPECT_EQ(log_.Count(L"Failed to load translation"), 0u);
}

// A catalogue missing from the resources is logged; the others still load and the window shows.
TEST_F(GuiControllerRun, AMissingCatalogueIsLoggedAndTheOthersLoad) {
  russian_ = true;
  Make();
  testing_support::EnsureGuiApplication();
  RemoveLogViewCatalogue();
  // The destructor puts the catalogue back however the test is left, including an early return.
  struct Restore {
    ~Restore() { RestoreLogViewCatalogue(); }
  } restore;
  QString title;
  QMetaObject::invokeMethod(
      &controller_->Bridge(),
      [&] {
        // The title is taken in the first queued call, without waiting for the window to be
        // exposed. If there is no window, it stays empty and the last check fails.
        SignalOnceTheWindowIsUp();
        const auto windows = QGuiApplication::topLevelWindows();
        if (!windows.isEmpty()) title = windows.front()->title();
      },
      Qt::QueuedConnection);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(log_.Count(L"GuiController: Failed to load translation: :/qt_common_gui/translations/ru_RU"), 1u);
  // Together with the line above this proves that the removed catalogue was the only one that
  // failed: one message in all, and it names that path.
  EXPECT_EQ(log_.Count(L"Failed to load translation"), 1u);
  EXPECT_EQ(title, QString::fromUtf8(kRussianTitle));
}

TEST_F(GuiControllerRun, TheBridgeCannotBeCreatedInQml) {
  Make();
  testing_support::EnsureGuiApplication();
  folder_.Write("MakesBridge.qml",
                "import QtQuick\nimport org.orvalis.intercom.desktop.QmlBridge 1.0\nItem { QmlBridge {} }\n");
  // Replaces the root file before Run, so the run loads only this small file.
  controller_->SetRootUrl(QUrl::fromLocalFile(QString::fromStdString(folder_.File("MakesBridge.qml"))));
  EXPECT_EQ(Run(), -1);
  // The refusal has to carry the reason given for the type, which tells it apart from a failed
  // import or a misspelt name.
  EXPECT_EQ(log_.Count(L"Error: created in C++"), 1u);
  EXPECT_EQ(log_.Count(L"GuiController: Failed to load QML engine"), 1u);
}

TEST_F(GuiControllerRun, TheGridModelIsASingletonAndNotCreatableInQml) {
  Make();
  testing_support::EnsureGuiApplication();
  // Qt.callLater puts the quit off until the event loop runs; called directly while the file is
  // still loading, it would find no loop to end. No signal is needed, as the file ends the run
  // itself.
  folder_.Write("ReadsGrid.qml",
                "import QtQuick\nimport desktop.gui\nItem { Component.onCompleted: { Qt.callLater(Qt.quit);"
                " if (AbonentsTableModel.rowCount() > 0 && AbonentsTableModel.columnCount() > 0)"
                " console.info('grid ok') } }\n");
  controller_->SetRootUrl(QUrl::fromLocalFile(QString::fromStdString(folder_.File("ReadsGrid.qml"))));
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(log_.Count(L"GuiController: QML warning: "), 0u);

  folder_.Write("MakesGrid.qml",
                "import QtQuick\nimport org.orvalis.intercom.desktop.AbonentsTableModel 1.0\n"
                "Item { AbonentsTableModel {} }\n");
  // The same controller is run a second time with another root, now importing the module under
  // which the type may not be created.
  controller_->SetRootUrl(QUrl::fromLocalFile(QString::fromStdString(folder_.File("MakesGrid.qml"))));
  EXPECT_EQ(Run(), -1);
  // The log is collected over both runs, so the count also shows that the first one did not
  // produce this message.
  EXPECT_EQ(log_.Count(L"Not creatable as it is an enum type."), 1u);
}

// A server configured at start answers the login with its list at once, long before the window
// exists: the list is in the window's grid all the same.
TEST_F(GuiControllerRun, AListSentBeforeTheWindowIsInTheGrid) {
  // The slots run from 0 to 11, so the last conversation is "c11".
  constexpr int kCells = 12;
  Network::NetManagerOptions options;
  options.log = Network::net_testing::MakeLog(true, 0);
  Network::NetManagerMulti net(L"GridAtStartServer", true, 1, false, options);
  CrvClient::testing::FakeJsonServer server(net, L"127.0.0.1", &Network::Corvane::JsonMsgFactory::Instance(),
                                            options.log);
  server.onMessage = [](const std::shared_ptr<Network::IJsonTcpConnect>& link,
                        const std::shared_ptr<Network::JsonMsg>& message) {
    // Only the login is answered; other messages are ignored.
    if (!std::dynamic_pointer_cast<Network::Corvane::JsonMsgLogin>(message)) return;
    auto list = std::make_shared<Network::Corvane::JsonMsgConversationsList>();
    list->Conversations = std::make_shared<Network::Corvane::JsonMsgConversationsList::List>();
    for (uint32_t slot = 0; slot < kCells; ++slot) {
      CorvaneCommon::ConversationInfo c;
      c.ConnectionId = L"c" + std::to_wstring(slot);
      c.PartnerInfo.Ref = {CorvaneCommon::AbonentType::Abonent, L"p" + std::to_wstring(slot)};
      // Each conversation gets its own slot, so that all of them need separate cells and none
      // hides another.
      c.PageSlot = CorvaneCommon::PageSlotInfo{CorvaneCommon::SlotType::Slot, {slot}};
      list->Conversations->push_back(std::move(c));
    }
    link->Post(list);
  };
  // The helper passes a port to the server's Start and returns the one that worked, or 0 if none
  // did.
  const int port = Network::net_testing::StartOnFreeLoopbackPort([&](int p) { return server.Start(p); });
  ASSERT_NE(port, 0);
  config_.emplace();
  config_->InitNew(L"host", L"user@host");
  config_->ServerSecureTCP = false;
  config_->ServerIpAddrA1 = L"127.0.0.1";
  // Both port fields get the port that was found, so either choice leads to the same server.
  config_->ServerJsonPortA = config_->ServerJsonPortB = uint32_t(port);
  config_->DesktopIpAddr1 = L"127.0.0.1";
  Make();
  const std::wstring last = L"c" + std::to_wstring(kCells - 1);
  // Waits until the brain holds the last conversation, while no window exists yet. Without this
  // wait the list could arrive after the window, and the test would no longer cover the case it is
  // meant for.
  ASSERT_TRUE(testing_support::WaitUntil([&] {
    bool held = false;
    brain_->DoVoidFuncSync([&] { held = brain_->GetConnectionsController()->getConnectionSelfState(last).has_value(); });
    return held;
  }));

  testing_support::EnsureGuiApplication();
  // Counts the cells that hold something. The grid pointer is tested in the loop condition, so a
  // model that does not exist yet gives 0.
  auto shownCells = [this] {
    CrvDesktop::AbonentsTableModel* grid = controller_->GridModel();
    int n = 0;
    for (int r = 0; grid && r < grid->rowCount(); ++r)
      for (int c = 0; c < grid->columnCount(); ++c)
        n += grid->data(grid->index(r, c), CrvDesktop::AbonentsTableModel::InitializedRole).toBool();
    return n;
  };
  int shown = -1;
  QMetaObject::invokeMethod(
      &controller_->Bridge(),
      [&] {
        // The result of the wait is not checked. On a timeout the count reached so far is recorded
        // and the signal is still raised, so Run ends and the comparison below reports the number.
        testing_support::ProcessEventsUntil([&] { return shownCells() == kCells; });
        shown = shownCells();
        ::raise(SIGTERM);
      },
      Qt::QueuedConnection);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(shown, kCells);
}

TEST_F(GuiControllerRun, CoreEventsReachTheBridgeOnTheGuiThread) {
  Make();
  testing_support::EnsureGuiApplication();
  CrvDesktop::QmlBridge& bridge = controller_->Bridge();
  // Filled without a lock: the events are pumped on the test's thread, which is the GUI thread
  // here, and the bridge is expected to signal there.
  QList<QVariantList> results;
  int prompts = 0;
  QObject::connect(&bridge, &CrvDesktop::QmlBridge::userAuthorizationResult,
                   [&](bool ok, QString error) { results.append({ok, error}); });
  QObject::connect(&bridge, &CrvDesktop::QmlBridge::needUserAuthorization, [&] {
    ++prompts;
    // Checked inside the handler, because the policy has to be in place by the time the prompt is
    // signalled.
    EXPECT_EQ(bridge.passwordPolicyConfig(), (QVariantMap{{"ShowLastLiteral", true}}));
  });

  brain_->PostEvent(std::make_shared<CrvDesktop::RtpInputStateEvent>(Network::RtpInputOk));
  // Run is not called in this test; the events are delivered by these waits alone. Going to active
  // first makes the later loss a real change.
  ASSERT_TRUE(testing_support::ProcessEventsUntil([&] { return bridge.rtpInputStreamActive(); }));
  brain_->PostEvent(std::make_shared<CrvDesktop::RtpInputStateEvent>(Network::RtpInputLost));
  ASSERT_TRUE(testing_support::ProcessEventsUntil([&] { return !bridge.rtpInputStreamActive(); }));

  auto result = std::make_shared<CrvDesktop::UserAuthorizationServerRequestEvent>();
  result->AuthorizationalResult = false;
  result->Error = L"x";
  brain_->PostEvent(result);
  auto prompt = std::make_shared<CrvDesktop::UserAuthorizationServerRequestEvent>();
  prompt->NeedAuthorize = true;
  prompt->ShowLastLiteral = true;
  // Set on purpose although the event asks for a login: a prompt must not be reported as a
  // successful result as well.
  prompt->AuthorizationalResult = true;
  brain_->PostEvent(prompt);
  // The prompt was posted second. Exactly one result afterwards shows that the first event gave
  // one and the prompt gave none.
  ASSERT_TRUE(testing_support::ProcessEventsUntil([&] { return prompts == 1; }));
  ASSERT_EQ(results.size(), 1);
  EXPECT_EQ(results[0], (QVariantList{false, QString("x")}));

  brain_->PostEvent(std::make_shared<CrvDesktop::CaptureDeviceStateEvent>(false, L"gone"));
  // The screen shows the error's kind; the engine's own text goes to the log.
  ASSERT_TRUE(testing_support::ProcessEventsUntil(
      [&] { return bridge.audioDevicesState().contains("the device does not work"); }));
}

// The Status page's "Active server" names the server of the link only while one is connected.
TEST_F(GuiControllerRun, TheActiveServerIsShownOnlyWhileAServerIsConnected) {
  Make();
  testing_support::EnsureGuiApplication();
  CrvDesktop::QmlBridge& bridge = controller_->Bridge();
  // The role stays at 1 when the link drops in the second step, so an empty name there must come
  // from the lost connection and not from the role. The third step then shows that role 0 gives
  // "A" and is not taken for no server.
  const struct {
    bool connected;
    int32_t role;
    const char* shown;
  } steps[] = {{true, 1, "B"}, {false, 1, ""}, {true, 0, "A"}, {false, 0, ""}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.shown);
    CrvDesktop::DesktopConnectionState state;
    state.ConnectedToServer = step.connected;
    state.ActiveServer = step.role;
    // The write is synchronous, but its effect reaches the bridge through events, which the wait
    // below processes.
    ASSERT_TRUE(brain_->DoVoidFuncSync([&] {
      brain_->GetStorage()->SetTypedValue(DesktopBrain::GetDesktopConnectionStateKey(), Storage::MakeValue(state),
                                          Storage::MakeOperationInfo(L"test"));
    }));
    // Both properties are tested in one condition, so a step passes only when they agree with the
    // same state. Consecutive steps differ in both, so a value left over from the step before
    // cannot satisfy it.
    EXPECT_TRUE(testing_support::ProcessEventsUntil([&] {
      return bridge.connectedToServer() == step.connected && bridge.activeServer() == QLatin1String(step.shown);
    })) << bridge.activeServer().toStdString();
  }
}

}  // namespace
