#pragma once
// The application as program entry runs it: the brain made from the brain parameters, then Init,
// Start, the user interface, Stop and Deinit, with the product lines in the log.

#include <functional>
#include <memory>
#include <string>

#include "core/base_brain.h"
#include "desktop/desktop_gui_controller.h"
#include "rtp_client/rtp_audio_client_interface.h"

class IDebugLog;
class IDebugLogCallbackSniffer;

namespace CrvDesktop {

class DesktopBrain;

class IntercomDesktopAppGuiWrapper {
 public:
  // argv is not copied and must outlive the wrapper.
  IntercomDesktopAppGuiWrapper(int argc, char** argv, const Core::BrainParams& params,
                               GuiControllerFactory guiFactory,
                               Media::RtpAudioClientFactory rtpFactory = nullptr);
  ~IntercomDesktopAppGuiWrapper();
  IntercomDesktopAppGuiWrapper(const IntercomDesktopAppGuiWrapper&) = delete;
  IntercomDesktopAppGuiWrapper& operator=(const IntercomDesktopAppGuiWrapper&) = delete;

  // The exit code: 0 when the interface ended normally, 1 on any failure. Takes the log view's
  // sniffer (may be null) and hands it to the interface.
  int RunAppAndGui(std::unique_ptr<IDebugLogCallbackSniffer> sniffer);

  DesktopBrain& GetBrain() { return *_brain; }
  // Why the last run could not start (one line), empty when it started.
  const std::wstring& StartFailure() const { return _startFailure; }
  // Called once a start goes on in a state the user must know of (a read-only storage), one line each.
  void SetStartNoticeHandler(std::function<void(const std::wstring&)> handler) {
    _notice = std::move(handler);
  }

 private:
  void WriteProductLine(const wchar_t* text) const;

  std::shared_ptr<IDebugLog> _log;
  int _argc;
  char** _argv;
  GuiControllerFactory _guiFactory;
  std::shared_ptr<DesktopBrain> _brain;
  std::wstring _startFailure;
  std::function<void(const std::wstring&)> _notice;
};

}  // namespace CrvDesktop
