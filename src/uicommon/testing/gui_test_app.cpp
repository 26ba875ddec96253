#include "uicommon_testing/gui_test_app.h"

#include <QGuiApplication>
#include <cstdlib>

namespace testing_support {

QGuiApplication& EnsureGuiApplication() {
  static int argc = 1;
  static char name[] = "orvalis_test";
  static char* argv[] = {name, nullptr};
  // Kept to the end of the process: Qt objects made by tests may outlive any one fixture.
  static QGuiApplication* app = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new QGuiApplication(argc, argv);
  }();
  return *app;
}

}  // namespace testing_support
