// The dialer end to end: the real bridge and abonent table model on a brain logged in on a fake
// JSON server; "server" reads what the server received, "cells" makes the server list a SIP cell.
#include <QtGui/QGuiApplication>

#include "gui_testing/server_rig.h"
#include "qml_common_testing/quick_test_main.h"

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  int rc = 1;
  {
    GuiTest::ServerRig rig;
    if (!rig.ready) return 1;
    rc = orvqmltest::RunQuickTests(argc, argv, "qml_desktop_dialer_tests", QUICK_TEST_SOURCE_DIR,
                                   [&rig](QQmlEngine* engine) { rig.ExposeTo(*engine); });
  }
  return rc;
}
