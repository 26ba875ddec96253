// The settings screen over the real bridge and brain: a temporary folder holds the storage, the
// bridge starts from the stored desktop configuration, and a probe reads the record file on disk and
// stores another format.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QObject>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>

#include "gui/qml_instances.h"
#include "gui_testing/grid_rig.h"
#include "qml_common_testing/quick_test_main.h"

class StorageProbe : public QObject {
  Q_OBJECT

 public:
  explicit StorageProbe(GuiTest::GridRig& rig)
      : rig_(rig), folder_(QString::fromStdString(rig.folder.path())) {}
  // The text of the desktop configuration's record file, empty while there is none.
  Q_INVOKABLE QString desktopConfigFile() const {
    const QDir storage(folder_ + QStringLiteral("/storage"));
    for (const QString& name : storage.entryList(QDir::Files))
      if (name.contains(QStringLiteral("DesktopConfig0"))) {
        QFile file(storage.filePath(name));
        if (file.open(QIODevice::ReadOnly)) return QString::fromUtf8(file.readAll());
      }
    return {};
  }
  // Stores the desktop configuration with a format that runs on one channel only and hands it to the
  // bridge.
  Q_INVOKABLE void storeMonoOnlyFormat() { rig_.StoreMonoOnlyFormat(); }

 private:
  GuiTest::GridRig& rig_;
  QString folder_;
};

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  int rc = 1;
  {
    GuiTest::GridRig rig;
    if (!rig.ready) return 1;
    rig.LoadStoredDesktopConfig();
    StorageProbe probe(rig);
    rc = orvqmltest::RunQuickTests(argc, argv, "qml_desktop_settings_e2e_tests", QUICK_TEST_SOURCE_DIR,
                                   [&rig, &probe](QQmlEngine* engine) {
                                     CrvDesktop::ProvideQmlInstance(*engine, "QmlBridge", rig.bridge.get());
                                     engine->rootContext()->setContextProperty(QStringLiteral("storageProbe"), &probe);
                                   });
  }
  return rc;
}

#include "settings_e2e_quick_test.moc"
