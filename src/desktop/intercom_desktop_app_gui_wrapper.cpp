/*
 * Runs one application session around the brain: create it, initialize, start, hand the calling
 * thread to the interface, then stop and deinitialize, with a log line at each stage. A failed
 * Init or Start leaves its text in the start-failure string and ends the run early with 1. Once
 * Start has succeeded, each outcome of the interface, exceptions included, passes through the same
 * Stop and Deinit at the end.
 */
#include "desktop/intercom_desktop_app_gui_wrapper.h"

#include <exception>

#include "base_log/environment.h"
#include "desktop/desktop_brain.h"

namespace CrvDesktop {

IntercomDesktopAppGuiWrapper::IntercomDesktopAppGuiWrapper(int argc, char** argv,
                                                           const Core::BrainParams& params,
                                                           GuiControllerFactory guiFactory,
                                                           Media::RtpAudioClientFactory rtpFactory)
    : _log(EnvironmentRef().Get()->GetDebugLog()), _argc(argc), _argv(argv), _guiFactory(guiFactory) {
  _brain = std::make_shared<DesktopBrain>(params);
  _brain->SetRtpAudioClientFactory(std::move(rtpFactory));
  WriteProductLine(L" Abonent application created");
}

IntercomDesktopAppGuiWrapper::~IntercomDesktopAppGuiWrapper() {
  WriteProductLine(L" Abonent application destroyed");
  // The brain goes before this object's reference to the log, so the log is still held here while
  // the brain is torn down.
  _brain.reset();
  _log.reset();
}

void IntercomDesktopAppGuiWrapper::WriteProductLine(const wchar_t* text) const {
  if (_log) _log->WriteAlways(std::wstring(L"Corvane") + text);
}

int IntercomDesktopAppGuiWrapper::RunAppAndGui(std::unique_ptr<IDebugLogCallbackSniffer> sniffer) {
  _brain->SetGuiControllerFactory(_guiFactory);

  WriteProductLine(L" Abonent application initialization");
  // Cleared on each run, so a failure left by an earlier call cannot be taken for this one's.
  _startFailure.clear();
  if (ErrInfo init = _brain->Init(); !init.IsOk()) {
    _startFailure = L"Brain init error: " + init.ToUserText();
    init.SetChecked();
    if (_log) _log->WriteAlways(_startFailure);
    return 1;
  }
  // The storage's own line is in the log already.
  const std::wstring readOnly = _brain->GetFiler()->GetWriteErrorState().ReadOnly;
  if (!readOnly.empty() && _notice) _notice(readOnly);

  WriteProductLine(L" Abonent application is about to start");
  if (ErrInfo start = _brain->Start(); !start.IsOk()) {
    _startFailure = L"Brain start error: " + start.ToUserText();
    start.SetChecked();
    if (_log) _log->WriteAlways(_startFailure);
    // Init has succeeded by now, so a failed start undoes it here; Stop is left out because
    // nothing was started.
    _brain->Deinit();
    return 1;
  }

  // Failure is the default: a missing controller, a nonzero return and an exception all leave 1,
  // and only a Run that returns 0 changes it.
  int result = 1;
  IDesktopGuiController* gui = _brain->GetGuiController();
  if (!gui) {
    if (_log) _log->WriteAlways(L"fatal; GUI controller not found");
  } else {
    try {
      if (gui->Run(_argc, _argv, std::move(sniffer)) == 0) {
        if (_log) _log->WriteAlways(L"GUI returned  OK");
        result = 0;
      } else if (_log) {
        _log->WriteAlways(L"GUI finished with error");
      }
    } catch (const std::exception& e) {
      // Exceptions end here rather than leaving the function, because Stop and Deinit below must
      // still run on a started brain.
      if (_log) _log->WriteAlways(std::string("GUI aborted with exception: ") + e.what());
    } catch (...) {
      if (_log) _log->WriteAlways(L"GUI aborted with unrecognized exception");
    }
  }

  WriteProductLine(L" Abonent application is about to stop");
  _brain->Stop();
  WriteProductLine(L" Abonent application deinitialization");
  _brain->Deinit();
  return result;
}

}  // namespace CrvDesktop
