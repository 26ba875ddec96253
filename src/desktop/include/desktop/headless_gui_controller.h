#pragma once
// The user interface of a build without a window: it runs until SIGINT, SIGTERM or SIGHUP and then ends
// normally, so the brain, its server links and its log work as with a window.

#include <memory>

#include "desktop/desktop_gui_controller.h"

namespace CrvDesktop {

class HeadlessGuiController final : public IDesktopGuiController {
 public:
  explicit HeadlessGuiController(ControllerId id) : IDesktopGuiController(id) {}

  // 0 after SIGINT, SIGTERM or SIGHUP; 1 when the signals cannot be caught.
  int Run(int& argc, char** argv, std::unique_ptr<IDebugLogCallbackSniffer> logSniffer) override;

  static std::unique_ptr<IDesktopGuiController> Create(DesktopBrain& brain, ControllerId id);
};

}  // namespace CrvDesktop
