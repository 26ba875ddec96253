/*
 * Runs the desktop's QML window and carries the brain's state to it. Run prepares the bridge, the
 * translations and the engine, loads the root QML and stays in the event loop until the window
 * closes. Separately, once the brain has started, InitInBrainThread adds storage listeners and
 * event subscriptions, whose callbacks pass their data on through the bridge's setters, OnGui or
 * the connections manager. The bridge is the shared meeting point, so it has to outlive the
 * engine, the connections manager and the callbacks.
 */
#include "gui/gui_controller.h"

#include <QtCore/QMetaEnum>
#include <QtCore/QSocketNotifier>
#include <QtCore/QThread>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlError>
#include <QtQuickControls2/QQuickStyle>

#include "base/string_format.h"
#include "base_log/debug_log.h"
#include "base_log/environment.h"
#include "desktop/desktop_brain.h"
#include "gui/abonents_table_model.h"
#include "gui/connections_manager.h"
#include "desktop/desktop_events.h"
#include "gui/qml_bridge.h"
#include "gui/qml_instances.h"
#include "storage_change.h"
#include "window_placement.h"
#include "platform/termination_signal.h"
#include "uicommon/core_ui_enum_maps.h"
#include "uicommon/qstring_convert.h"
#include "uicommon/ui_debug_log_sniffer.h"
#include "uicommon/ui_enums.h"

namespace CrvDesktop {

namespace {

const char kRootUrl[] = "qrc:/qt/qml/desktop/gui/qml/DesktopApplication.qml";
const char kTypeUriPrefix[] = "org.orvalis.intercom.desktop.";

// Gives the language as the number that ReloadTranslator looks up in the UI enum, where 0 stands
// for no catalogue.
int UiLanguageOf(const UserPreferences& prefs) {
  return static_cast<int>(CorvaneCommon::Ui::uiLanguageMap().ToUi(prefs.Language));
}

}  // namespace

// A translator with the resource folder of its catalogues. The file name is appended to Folder as
// it is, so the folder must end in a slash. Qt keeps only a pointer to an installed translator, so
// the slot has to stay alive while it is in use.
struct GuiController::TranslatorSlot {
  explicit TranslatorSlot(const char* folder) : Folder(QString::fromLatin1(folder)) {}
  QTranslator Translator;
  QString Folder;
};

// The connections manager is given *_bridge, so _bridge must be declared before _connections in
// the class: members are initialised in declaration order, not in the order written here.
GuiController::GuiController(DesktopBrain& brain, ControllerId id)
    : IDesktopGuiController(id),
      _brain(brain),
      _log(EnvironmentRef().Get()->GetDebugLog()),
      _bridge(std::make_unique<QmlBridge>(brain)),
      _rootUrl(QString::fromLatin1(kRootUrl)),
      _connections(std::make_unique<ConnectionsManager>(brain, *_bridge)) {
  _brain.Subscribe(Sync::EventIdBrainStarted, [this](const Sync::Event&) { InitInBrainThread(); });
}

GuiController::~GuiController() {
  // The brain has stopped by now, so this runs on the calling thread; nothing calls in afterwards.
  _brain.DoVoidFuncSync([this] {
    // Callbacks capture this or the raw connections manager, so they are removed before any member
    // they use is destroyed.
    for (uint64_t handle : _storageListeners) _brain.GetStorage()->RemoveChangeListener(handle);
    for (const auto& handle : _subscriptions) _brain.Unsubscribe(handle);
  });
  // QML is given the bridge and the grid model, so the engine goes before both, and the bridge
  // goes last. After a normal Run the engine and the application are already gone and their resets
  // do nothing; after a failed load they are torn down here.
  _engine.reset();
  _connections.reset();
  _logViewTranslator.reset();
  _commonTranslator.reset();
  _desktopTranslator.reset();
  _application.reset();
  _bridge.reset();
}

std::unique_ptr<IDesktopGuiController> GuiController::Create(DesktopBrain& brain, ControllerId id) {
  return std::make_unique<GuiController>(brain, id);
}

AbonentsTableModel* GuiController::GridModel() { return _connections->Model(); }

void GuiController::Log(const std::wstring& text) const {
  if (_log) _log->WriteAlways(_logPrefix + text);
}

// Runs fn at once when called on the bridge's thread, otherwise queues it there. A queued fn runs
// after the caller has returned, so it must capture its data by value. Since the bridge is the
// context object, calls still queued when it is destroyed are dropped.
void GuiController::OnGui(std::function<void()> fn) {
  QMetaObject::invokeMethod(_bridge.get(), std::move(fn), Qt::AutoConnection);
}

// Returns the event loop's exit code, or -1 when the root QML gives no object.
int GuiController::Run(int& argc, char** argv, std::unique_ptr<IDebugLogCallbackSniffer> logSniffer) {
  // Caught from the start, so a signal during start-up also ends the program in order.
  platform::TerminationSignalWaiter terminations;
  // Ownership moves to the bridge's logger only if the cast succeeds. Another kind of sniffer
  // stays in logSniffer and lives as long as that parameter.
  if (auto* sniffer = dynamic_cast<QtCommon::UiDebugLogSniffer*>(logSniffer.get())) {
    logSniffer.release();
    _bridge->debugLogger()->init(std::unique_ptr<QtCommon::UiDebugLogSniffer>(sniffer));
  }
  // Registration lets QML name the type and its enums without creating one; the object itself is
  // provided to the engine further down. The module name is the prefix followed by the type name,
  // and it must be known before the root file is loaded.
  qmlRegisterUncreatableType<QmlBridge>((std::string(kTypeUriPrefix) + "QmlBridge").c_str(), 1, 0, "QmlBridge",
                                        QStringLiteral("Error: created in C++"));
  qmlRegisterUncreatableType<AbonentsTableModel>((std::string(kTypeUriPrefix) + "AbonentsTableModel").c_str(), 1,
                                                 0, "AbonentsTableModel",
                                                 QStringLiteral("Not creatable as it is an enum type."));
  qRegisterMetaType<Ui::Settings*>("Ui::Settings*");
  LoadStoredState();

  // Qt Quick Controls takes its style before the first QML that imports it is loaded, so this
  // cannot move below load.
  if (QQuickStyle::name() != QLatin1String("Basic")) QQuickStyle::setStyle(QStringLiteral("Basic"));
  // A test program may have made the application already; it is used, not replaced.
  if (!QCoreApplication::instance()) _application = std::make_unique<QGuiApplication>(argc, argv);
  _commonTranslator = std::make_unique<TranslatorSlot>(":/corvane/common/translations/");
  _desktopTranslator = std::make_unique<TranslatorSlot>(":/corvane/desktop/translations/");
  _logViewTranslator = std::make_unique<TranslatorSlot>(":/qt_common_gui/translations/");
  // Stays 0 when no preferences are stored, which leaves the source texts untranslated.
  int language = 0;
  if (auto prefs = Storage::ValueCast<UserPreferences>(
          _brain.GetStorageProxy()->GetValue(DesktopBrain::GetUserPreferencesKey())))
    language = UiLanguageOf(prefs->Record());
  // The translator slots must exist by now, or the call returns without effect. The engine does
  // not exist yet, so nothing is retranslated and the first load already reads the chosen
  // language.
  ReloadTranslations(language);

  _engine = std::make_unique<QQmlApplicationEngine>();
  // Connected before load, so that errors in the root file also reach the log.
  QObject::connect(_engine.get(), &QQmlEngine::warnings, _engine.get(),
                   [this](const QList<QQmlError>& warnings) { LogQmlWarnings(warnings); }, Qt::DirectConnection);
  _engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
  ProvideQmlInstance(*_engine, "QmlBridge", _bridge.get());
  ProvideQmlInstance(*_engine, "AbonentsTableModel", _connections->Model());
  QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/qt/qml/desktop/gui/qml/resources/corvane-abonent.ico")));
  // The stored state (queued behind what the brain posted since its start) is in the bridge before the
  // window reads it, and the stored place is on a screen there is now.
  _bridge->guiQueue().runPending();
  KeepWindowOnScreens();
  _engine->load(_rootUrl);
  // load has no return value; an empty root list is how a failure shows. The early return skips
  // the event loop and the writing of the window's geometry.
  if (_engine->rootObjects().isEmpty()) {
    Log(L"Failed to load QML engine");
    return -1;
  }

  // A termination signal closes the windows as the operator would, so the geometry is stored.
  std::unique_ptr<QSocketNotifier> notifier;
  if (terminations.IsValid()) {
    notifier = std::make_unique<QSocketNotifier>(terminations.ReadyHandle(), QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), [this, &terminations] {
      // The zero timeout keeps the GUI thread from blocking, and 0 means there is no signal to act
      // on.
      const int signal = terminations.Wait(std::chrono::milliseconds(0));
      if (signal == 0) return;
      Log(StringFormat(L"signal %d received, closing the window", signal));
      // Windows are closed first so that their close handling runs. The exit call then ends the
      // loop with code 0 even if a window stays open.
      for (QWindow* window : QGuiApplication::topLevelWindows()) window->close();
      QCoreApplication::exit(0);
    });
  } else {
    Log(L"cannot catch SIGINT, SIGTERM and SIGHUP");
  }

  Log(L"window shown");
  const int result = QGuiApplication::exec();
  // The notifier watches a handle of the local terminations object and needs the application's
  // event handling, so it goes first. The engine follows, because its windows must be destroyed
  // while the application exists. The geometry is written last, when no window can change it any
  // more.
  notifier.reset();
  _engine.reset();
  _application.reset();
  _bridge->writeAppWindowPropertiesToStorage();
  return result;
}

// Moves the stored window rectangle to fit the screens present now. Only the position is written
// back; the width and height of the result are not used. Without any screen the area list is
// empty.
void GuiController::KeepWindowOnScreens() {
  QList<QRect> areas;
  // The primary screen is put first in the list, and the loop below skips it so that it is not
  // listed twice.
  QScreen* primary = QGuiApplication::primaryScreen();
  if (primary) areas << primary->availableGeometry();
  for (QScreen* screen : QGuiApplication::screens())
    if (screen != primary) areas << screen->availableGeometry();
  QmlBridge& bridge = *_bridge;
  const QRect placed = PlaceWindowOnScreens(
      QRect(bridge.appWindowX(), bridge.appWindowY(), bridge.appWindowWidth(), bridge.appWindowHeight()), areas);
  bridge.setAppWindowX(placed.x());
  bridge.setAppWindowY(placed.y());
}

void GuiController::LogQmlWarnings(const QList<QQmlError>& warnings) {
  for (const QQmlError& error : warnings) Log(L"QML warning: " + QtCommon::QStringToWString(error.toString()));
}

void GuiController::ReloadTranslations(int uiLanguage) {
  // Null until Run has made the translators. A language change before that needs no reload, as Run
  // reads the stored language itself.
  if (!_commonTranslator) return;
  // One task swaps every catalogue before the single retranslation, so the window never shows a
  // half-translated state (one catalogue in the new language, the next still in the old).
  OnGui([this, uiLanguage] {
    ReloadTranslator(uiLanguage, *_commonTranslator);
    ReloadTranslator(uiLanguage, *_desktopTranslator);
    ReloadTranslator(uiLanguage, *_logViewTranslator);
    // Retranslating renews the QML bindings only, so the bridge's own status texts are renewed by
    // the call after it.
    if (_engine) _engine->retranslate();
    _bridge->updateStatusTexts();
  });
}

// The old catalogue is removed first, so language 0, an unknown value or a failed load all end
// with the source texts. The file name is the folder plus the enum key: a value whose key is K is
// loaded from Folder + K. For a value without a key the log shows the folder alone.
void GuiController::ReloadTranslator(int uiLanguage, TranslatorSlot& slot) {
  QCoreApplication::removeTranslator(&slot.Translator);
  if (uiLanguage == 0) return;
  const char* key = QMetaEnum::fromType<CorvaneCommon::Ui::UiLanguage>().valueToKey(uiLanguage);
  const QString file = slot.Folder + QString::fromLatin1(key ? key : "");
  if (key && slot.Translator.load(file))
    QCoreApplication::installTranslator(&slot.Translator);
  else
    Log(L"Failed to load translation: " + QtCommon::QStringToWString(file));
}

// Fills the bridge from storage before the window exists, because the listeners report later
// changes only. A record that is missing or of another type is skipped and leaves the bridge as it
// was.
void GuiController::LoadStoredState() {
  auto& storage = *_brain.GetStorageProxy();
  if (auto v = Storage::ValueCast<DesktopConfig>(storage.GetValue(DesktopBrain::GetDesktopConfigKey())))
    _bridge->setDesktopConfig(v);
  if (auto v = Storage::ValueCast<UserPreferences>(storage.GetValue(DesktopBrain::GetUserPreferencesKey())))
    _bridge->setUserPreferences(v);
  if (auto v = Storage::ValueCast<AudioConfig>(storage.GetValue(DesktopBrain::GetAudioConfigKey())))
    _bridge->setAudioConfig(v);
  if (auto v = Storage::ValueCast<DesktopConnectionState>(
          storage.GetValue(DesktopBrain::GetDesktopConnectionStateKey()))) {
    // The settings screen shows the stored state from the start, not defaults that a save would keep.
    _bridge->setDesktopConnectionState(v);
    ApplyConnectionState(v);
  }
  if (auto v = Storage::ValueCast<AppWindowProperties>(storage.GetValue(DesktopBrain::GetAppWindowPropertiesKey())))
    _bridge->setAppWindowProperties(v);
  // The stored records loaded here say nothing of the audio stream, so it counts as lost until an
  // event reports otherwise.
  ApplyRtpInputEvent(Network::RtpInputLost);
}

// Connects storage and brain events to the GUI. Each handle is kept, since the destructor needs it
// to detach the callback. A batch that yields no record of the expected type is ignored.
void GuiController::InitInBrainThread() {
  auto& storage = *_brain.GetStorage();
  _storageListeners.push_back(storage.AddKeyChangeListener(
      DesktopBrain::GetDesktopConfigKey(), [this](const Storage::NotifyBatch& batch) {
        if (auto v = ChangedRecord<DesktopConfig>(batch)) _bridge->setDesktopConfig(v);
      }));
  // This key has two listeners: this one hands over the whole record, the later one sets the
  // single live values through ApplyConnectionState.
  _storageListeners.push_back(storage.AddKeyChangeListener(
      DesktopBrain::GetDesktopConnectionStateKey(), [this](const Storage::NotifyBatch& batch) {
        if (auto v = ChangedRecord<DesktopConnectionState>(batch)) _bridge->setDesktopConnectionState(v);
      }));
  _storageListeners.push_back(storage.AddKeyChangeListener(
      DesktopBrain::GetUserPreferencesKey(), [this](const Storage::NotifyBatch& batch) {
        auto v = ChangedRecord<UserPreferences>(batch);
        if (!v) return;
        _bridge->setUserPreferences(v);
        // The old and new language are compared so that other preference edits do not reload the
        // catalogues.
        auto previous = Storage::ValueCast<UserPreferences>(batch.front().OldValue);
        if (previous && previous->Record().Language != v->Record().Language)
          ReloadTranslations(UiLanguageOf(v->Record()));
      }));
  _storageListeners.push_back(
      storage.AddKeyChangeListener(DesktopBrain::GetAudioConfigKey(), [this](const Storage::NotifyBatch& batch) {
        if (auto v = ChangedRecord<AudioConfig>(batch)) _bridge->setAudioConfig(v);
      }));
  _storageListeners.push_back(storage.AddKeyChangeListener(
      DesktopBrain::GetDesktopConnectionStateKey(), [this](const Storage::NotifyBatch& batch) {
        if (auto v = ChangedRecord<DesktopConnectionState>(batch)) ApplyConnectionState(v);
      }));
  _storageListeners.push_back(storage.AddKeyChangeListener(
      DesktopBrain::GetAppWindowPropertiesKey(), [this](const Storage::NotifyBatch& batch) {
        if (auto v = ChangedRecord<AppWindowProperties>(batch)) _bridge->setAppWindowProperties(v);
      }));
  _subscriptions.push_back(_brain.Subscribe(EventIdRtpInput, [this](const Sync::Event& e) {
    ApplyRtpInputEvent(static_cast<int>(Sync::EventCast<RtpInputStateEvent>(e).Data));
  }));
  _subscriptions.push_back(_brain.Subscribe(EventIdCaptureDeviceState, [this](const Sync::Event& e) {
    const auto& [ok, text] = Sync::EventCast<CaptureDeviceStateEvent>(e).Data;
    // ok and text refer into the event, which the queued GUI task may outlive, so the task
    // captures copies.
    const bool isOk = ok;
    // The screen shows a summary of the error; its text stays here.
    if (!text.empty()) Log(L"Capture device error: " + text);
    const QString error = QtCommon::WStringToQString(text);
    OnGui([this, isOk, error] {
      // Without a text the one-argument call leaves the wording to the bridge.
      if (error.isEmpty())
        _bridge->setCaptureDeviceErrState(isOk);
      else
        _bridge->setCaptureDeviceErrState(isOk, error);
    });
  }));
  _subscriptions.push_back(_brain.Subscribe(EventIdPlaybackDeviceState, [this](const Sync::Event& e) {
    const auto& [ok, text] = Sync::EventCast<PlaybackDeviceStateEvent>(e).Data;
    const bool isOk = ok;
    // The screen shows a summary of the error; its text stays here.
    if (!text.empty()) Log(L"Playback device error: " + text);
    const QString error = QtCommon::WStringToQString(text);
    OnGui([this, isOk, error] {
      if (error.isEmpty())
        _bridge->setPlaybackDeviceErrState(isOk);
      else
        _bridge->setPlaybackDeviceErrState(isOk, error);
    });
  }));
  // The grid's lists come from the operator view, which the connections manager watches.
  ConnectionsManager* grid = _connections.get();
  // The raw pointer stays valid because the destructor unsubscribes before it destroys the
  // connections manager.
  _subscriptions.push_back(_brain.Subscribe(EventIdAbonentSipSessionInfoUpdated, [grid](const Sync::Event& e) {
    grid->OnSipSessionInfoUpdated(Sync::EventCast<AbonentSipSessionInfoUpdatedEvent>(e).SessionInfo);
  }));
  _subscriptions.push_back(_brain.Subscribe(EventIdUserAuthorizationServerRequest, [this](const Sync::Event& e) {
    const auto& request = Sync::EventCast<UserAuthorizationServerRequestEvent>(e);
    // Copies just the fields part of the event; the two display flags are captured separately
    // below.
    UserAuthorizationFields fields = request;
    OnGui([this, fields, show = request.ShowLastLiteral, hide = request.HideLiterals] {
      _bridge->applyUserAuthorizationRequest(fields, show, hide);
    });
  }));
}

// Sets the live connection values in one GUI task. The captured shared pointer keeps the record
// alive until the task runs. With ActiveServer 1 the role is B while connected and empty once
// disconnected; while connected, any other number gives A.
void GuiController::ApplyConnectionState(std::shared_ptr<const Storage::Value<DesktopConnectionState>> state) {
  OnGui([this, state] {
    const DesktopConnectionState& s = state->Record();
    // The role is the last connected server's: none is shown while no server is connected.
    _bridge->setActiveServer(!s.ConnectedToServer ? QString()
                             : s.ActiveServer == 1 ? QStringLiteral("B")
                                                   : QStringLiteral("A"));
    _bridge->setConnectedToServer(s.ConnectedToServer);
    _bridge->setEnabled(s.Enabled);
    _bridge->setAbonentEnabled(s.AbonentEnabled);
    _bridge->setOutputGain(s.OutputGain);
    _bridge->setInputGain(s.InputGain);
  });
}

void GuiController::ApplyRtpInputEvent(int value) {
  // Other values are ignored, so the last shown stream state stays.
  if (value != Network::RtpInputOk && value != Network::RtpInputLost) return;
  const bool active = value == Network::RtpInputOk;
  OnGui([this, active] { _bridge->setRtpInputStreamActive(active); });
}

}  // namespace CrvDesktop
