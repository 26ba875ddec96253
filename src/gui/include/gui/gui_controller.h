#pragma once
// The windowed user interface: owns the QML bridge, the Qt application, the three translators and
// the QML engine, runs the event loop on the calling thread (which thereby becomes the GUI thread)
// and, on the brain thread once the brain has started, feeds the bridge from the stored records and
// the core's events. Ends in order on SIGINT, SIGTERM or SIGHUP like a closed window.
#include <QtCore/QTranslator>
#include <QtCore/QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/event.h"
#include "desktop/desktop_events.h"
#include "desktop/desktop_gui_controller.h"
#include "desktop/desktop_records.h"

class IDebugLog;
class QGuiApplication;
class QQmlApplicationEngine;
class QQmlError;

namespace CrvDesktop {

class AbonentsTableModel;
class ConnectionsManager;

class QmlBridge;

class GuiController final : public IDesktopGuiController {
 public:
  GuiController(DesktopBrain& brain, ControllerId id);
  ~GuiController() override;

  // The event loop's result, or -1 when the root QML object was not created.
  int Run(int& argc, char** argv, std::unique_ptr<IDebugLogCallbackSniffer> logSniffer) override;
  // Reloads the three catalogues for a UiLanguage value (en_US 0, ru_RU 1); from any thread, the work
  // runs on the GUI thread.
  void ReloadTranslations(int uiLanguage);

  static std::unique_ptr<IDesktopGuiController> Create(DesktopBrain& brain, ControllerId id);

  QmlBridge& Bridge() { return *_bridge; }
  AbonentsTableModel* GridModel();
  // Tests load another root file.
  void SetRootUrl(const QUrl& url) { _rootUrl = url; }

 private:
  struct TranslatorSlot;

  void InitInBrainThread();
  void LoadStoredState();
  void ApplyConnectionState(std::shared_ptr<const Storage::Value<DesktopConnectionState>> state);
  void ApplyRtpInputEvent(int value);
  // GUI thread: swaps one catalogue; the caller retranslates once all are swapped.
  void ReloadTranslator(int uiLanguage, TranslatorSlot& slot);
  // GUI thread, before the window loads: the stored window place moved onto the screens there are.
  void KeepWindowOnScreens();
  void LogQmlWarnings(const QList<QQmlError>& warnings);
  void Log(const std::wstring& text) const;
  // Runs fn on the GUI thread: directly when already there, else queued to the bridge's thread.
  void OnGui(std::function<void()> fn);

  DesktopBrain& _brain;
  std::shared_ptr<IDebugLog> _log;
  const std::wstring _logPrefix = L"GuiController: ";
  std::unique_ptr<QmlBridge> _bridge;
  std::unique_ptr<QGuiApplication> _application;
  std::unique_ptr<TranslatorSlot> _commonTranslator;
  std::unique_ptr<TranslatorSlot> _desktopTranslator;
  std::unique_ptr<TranslatorSlot> _logViewTranslator;
  std::unique_ptr<QQmlApplicationEngine> _engine;
  QUrl _rootUrl;
  // The grid model's owner, made with the controller so that InitInBrainThread subscribes it to the
  // abonent list events before the first server message.
  std::unique_ptr<ConnectionsManager> _connections;
  // Brain thread: what InitInBrainThread subscribed, ended with the controller.
  std::vector<uint64_t> _storageListeners;
  std::vector<Sync::SubscriptionHandle> _subscriptions;
};

}  // namespace CrvDesktop
