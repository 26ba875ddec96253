#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>

#include "base/string_utils.h"
#include "base_log/environment.h"
#include "desktop/build_version_info.h"
#include "desktop/directory_locker.h"
#include "desktop/headless_gui_controller.h"
#include "desktop/intercom_desktop_app_gui_wrapper.h"
#include "gui/gui_controller.h"
#include "platform/termination_signal.h"
#include "program_form.h"
#include "rtp_client/rtp_audio_client.h"
#include "uicommon/ui_debug_log_sniffer.h"

namespace {

// Outlives every record the log can still hand to its primary sink, up to the exit-time flush.
LogToConsoleSniffer g_consoleSniffer;

void PrintUsage(std::FILE* to) {
  std::fputs(
      "Usage: orvalis [OPTIONS]...\n"
      "Allowed options:\n"
      "    -h, --help\n"
      "        print this message and exit\n"
      "    --verbose\n"
      "        print diagnostic messages to console\n"
      "    --version\n"
      "        print version info and exit\n"
      "    --headless\n"
      "        run without a window\n",
      to);
}

// A refused start says why on stderr, also without --verbose, and so does a start that goes on in a
// state the user must know of.
void PrintOnStderr(const std::wstring& reason) {
  std::fprintf(stderr, "orvalis: %s\n", cmn::WideToUtf8(reason).c_str());
}

void PrintVersion() {
  CrvDesktop::BuildVersionInfo info = CrvDesktop::GetBuildVersionInfo();
  std::setlocale(LC_ALL, "C.UTF-8");
  std::wprintf(L"BuildVersion: %ls\nBuildDate:%ls\n", info.Version.c_str(), info.Date.c_str());
}

Core::BrainParams MakeBrainParams() {
  Core::BrainParams params;
  params.ConfigDefaults.OperationLogEnabled = false;
  params.ConfigDefaults.OperationLogRetentionDays = 365;
  params.ConfigDefaults.OperationLogTotalBytesLimit = 0;
  params.ConfigDefaults.RedundancyOperationLogEnabled = true;
  params.ConfigDefaults.WatchDogTimeoutSec = 0;
  params.ConfigDefaults.IgnoreStorageReadFailure = false;
  params.ConfigDefaults.NetworkMonitorEnabled = false;
  params.BaseFolder.clear();
  params.StorageFolderName = L"storage";
  params.EditFolderName = L"storage-edit";
  params.SuppressTimeEvents = false;
  params.WipeStorageOnInit = false;
  return params;
}

// The libraries' initialisers take a noticeable part of the start; a stop signal meanwhile waits for
// the waiter that main makes first.
void HoldStopSignalsBeforeInitialisers(int, char**, char**) { platform::HoldTerminationSignals(); }
[[gnu::section(".preinit_array"), gnu::used]] void (*const kHoldStopSignals)(int, char**, char**) =
    &HoldStopSignalsBeforeInitialisers;

}  // namespace

int main(int argc, char** argv) {
  // A stop signal during the start is kept until the user interface runs, which then ends at once
  // and in order. Never destroyed: the signals stay caught to the end of the process, also while
  // its last threads and the libraries' finalisers run after main. Kept in the program's data, so
  // that the leak check sees it held.
  [[gnu::used]] static const platform::TerminationSignalWaiter* const stopSignals =
      new platform::TerminationSignalWaiter;
  // Options are matched exactly, left to right; the first help or version option ends the scan.
  bool verbose = false;
  bool headless = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
      PrintUsage(stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      PrintVersion();
      return 0;
    }
    if (std::strcmp(argv[i], "--verbose") == 0) {
      verbose = true;
      continue;
    }
    if (std::strcmp(argv[i], "--headless") == 0) {
      headless = true;
      continue;
    }
    std::fprintf(stderr, "orvalis: unknown option: %s\n", argv[i]);
    PrintUsage(stderr);
    return 2;
  }

  IEnvironment* environment = EnvironmentRef().Get();
  std::shared_ptr<IDebugLog> log = environment->GetDebugLog();
  if (!log) {
    std::fputs("Fatal error -- cannot create debug log\n", stdout);
    return 1;
  }
  if (verbose) log->SetPrimarySink(&g_consoleSniffer);

  CrvDesktop::DirectoryLocker locker(environment->GetAppFolderPath());
  if (ErrInfo locked = locker.TryLock(); !locked.IsOk()) {
    PrintOnStderr(locked.ToUserText());
    return 1;
  }

  const app::ProgramForm form = app::ChooseProgramForm(headless, &app::ProcessEnv);
  if (form == app::ProgramForm::HeadlessNoDisplay)
    log->WriteAlways(L"No display (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM unset): running without a window");
  // The log view's sniffer buffers the records from now on until the window takes them.
  std::unique_ptr<QtCommon::UiDebugLogSniffer> sniffer;
  if (form == app::ProgramForm::Windowed) sniffer = std::make_unique<QtCommon::UiDebugLogSniffer>(log);

  int result = 1;
  {
    const Core::BrainParams params = MakeBrainParams();
    CrvDesktop::IntercomDesktopAppGuiWrapper app(
        argc, argv, params,
        form == app::ProgramForm::Windowed ? &CrvDesktop::GuiController::Create
                                           : &CrvDesktop::HeadlessGuiController::Create,
        Media::RtpAudioClient::Factory());
    app.SetStartNoticeHandler(&PrintOnStderr);
    result = app.RunAppAndGui(std::move(sniffer));
    if (!app.StartFailure().empty()) PrintOnStderr(app.StartFailure());
  }
  return result;
}
