// Operator authorisation end to end: the real bridge and abonent table model on a brain logged in on a
// fake JSON server that opens the dialer at start; "server" sends and reads the server's messages,
// "cells" makes the server list a SIP cell.
#include <QtGui/QGuiApplication>

#include "gui_testing/server_rig.h"
#include "qml_common_testing/quick_test_main.h"

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  int rc = 1;
  {
    GuiTest::ServerRig rig([](CrvDesktop::DesktopConfig& config) { config.OpenDialerOnStartup = true; });
    if (!rig.ready) return 1;
    rc = orvqmltest::RunQuickTests(argc, argv, "qml_desktop_authorisation_tests", QUICK_TEST_SOURCE_DIR,
                                   [&rig](QQmlEngine* engine) { rig.ExposeTo(*engine); });
  }
  return rc;
}
