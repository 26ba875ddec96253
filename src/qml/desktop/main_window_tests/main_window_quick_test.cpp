// The main window end to end: a real brain over a temporary folder, logged in on a fake JSON server
// on 127.0.0.1 (a 4 x 3 grid; the speaker's channel gain and switching partners off allowed), the
// real bridge as the singleton "QmlBridge" and the connections manager's grid model as "AbonentsTableModel";
// the probe "server" sends JSON texts from the server and reads what it got.
#include <QtGui/QGuiApplication>

#include "gui_testing/server_rig.h"
#include "qml_common_testing/quick_test_main.h"

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  int rc = 1;
  {
    GuiTest::ServerRig rig([](CrvDesktop::DesktopConfig& config) {
      config.AbonentsLayout.Columns = 4;
      config.AbonentsLayout.Rows = 3;
      config.AllowChannelWiseSpeakerGain = true;
      config.AllowChannelWiseMicGain = false;
      config.AllowOffPartner = true;
    });
    if (!rig.ready) return 1;
    rc = orvqmltest::RunQuickTests(argc, argv, "qml_desktop_main_window_tests", QUICK_TEST_SOURCE_DIR,
                                   [&rig](QQmlEngine* engine) { rig.ExposeTo(*engine); });
  }
  return rc;
}
