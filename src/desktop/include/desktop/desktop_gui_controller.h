#pragma once
// The user interface as the application brain and program entry see it: a controller of the brain
// that runs the interface on the calling thread until it ends.

#include <memory>

#include "core/base_brain.h"

class IDebugLogCallbackSniffer;

namespace CrvDesktop {

enum ControllerId : int { ControllerIdGui = 1, ControllerIdServerMessages = 2 };

class DesktopBrain;

class IDesktopGuiController : public Core::BaseController {
 public:
  using Core::BaseController::BaseController;

  // Runs on the calling thread until the interface ends: 0 on a normal end, non-zero otherwise.
  // Takes over the sniffer that buffers log records for the log view (may be null). May throw.
  virtual int Run(int& argc, char** argv, std::unique_ptr<IDebugLogCallbackSniffer> logSniffer) = 0;
};

// Installed in the brain by program entry; the brain calls it once, at the end of its Init.
using GuiControllerFactory = std::unique_ptr<IDesktopGuiController> (*)(DesktopBrain& brain, ControllerId id);

}  // namespace CrvDesktop
