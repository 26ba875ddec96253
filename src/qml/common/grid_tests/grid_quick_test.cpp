// The abonent grid model behind QML delegates: a real brain over a temporary folder, the connections
// manager's model as "_abonents_table_model" and a probe that posts list events to the brain.
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>

#include "gui/qml_instances.h"
#include "gui_testing/grid_rig.h"
#include "qml_common_testing/quick_test_main.h"

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  int rc = 1;
  {
    GuiTest::GridRig rig;
    if (!rig.ready) return 1;
    rc = orvqmltest::RunQuickTests(argc, argv, "qml_common_grid_quick_tests", QUICK_TEST_SOURCE_DIR,
                                   [&rig](QQmlEngine* engine) {
                                     CrvDesktop::ProvideQmlInstance(*engine, "AbonentsTableModel", rig.manager->Model());
                                     engine->rootContext()->setContextProperty(QStringLiteral("gridProbe"),
                                                                               rig.probe.get());
                                   });
  }
  return rc;
}
