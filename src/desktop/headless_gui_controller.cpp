/*
 * Stands in for the window: Run blocks the calling thread until a termination signal arrives, then
 * returns 0, or returns 1 at once if signals cannot be caught.
 */
#include "desktop/headless_gui_controller.h"

#include "base/string_format.h"
#include "base_log/environment.h"
#include "platform/termination_signal.h"

namespace CrvDesktop {

int HeadlessGuiController::Run(int& argc, char** argv, std::unique_ptr<IDebugLogCallbackSniffer> logSniffer) {
  // The log may be null, so each write is guarded.
  std::shared_ptr<IDebugLog> log = EnvironmentRef().Get()->GetDebugLog();
  platform::TerminationSignalWaiter signals;
  if (!signals.IsValid()) {
    if (log) log->WriteAlways(L"HeadlessGui: cannot catch SIGINT, SIGTERM and SIGHUP");
    return 1;
  }
  if (log) log->WriteAlways(L"HeadlessGui: running without a window until SIGINT, SIGTERM or SIGHUP");
  const int signal = signals.Wait();
  if (log) log->WriteAlways(StringFormat(L"HeadlessGui: signal %d received, ending", signal));
  return 0;
}

// The brain is ignored; only the id reaches the controller.
std::unique_ptr<IDesktopGuiController> HeadlessGuiController::Create(DesktopBrain&, ControllerId id) {
  return std::make_unique<HeadlessGuiController>(id);
}

}  // namespace CrvDesktop
