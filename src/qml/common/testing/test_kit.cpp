/*
 * Gives QML tests the operations that need C++: grabbing windows, sending text, waiting for a
 * frame and switching translators. The item methods look up the item's window and stop early
 * without one. The QML engine of this object is used to find the fakes, to throw exceptions and to
 * retranslate. Translators stay owned here until the next language switch or destruction.
 */
#include "test_kit.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include "gui/qml_instances.h"
#include "url_open_recorder.h"

namespace orvqmltest {

namespace {

// The GUI controller's three catalogues (common, desktop, log view).
const char* const kCataloguePrefixes[] = {":/corvane/common/translations/", ":/corvane/desktop/translations/",
                                          ":/qt_common_gui/translations/"};

}  // namespace

TestKit::TestKit(QObject* parent) : QObject(parent) {}

TestKit::~TestKit() {
  for (auto& t : translators_) QCoreApplication::removeTranslator(t.get());
}

QStringList TestKit::openedUrls() const { return UrlOpenRecorder::instance().opened(); }

void TestKit::clearOpenedUrls() { UrlOpenRecorder::instance().clear(); }

QString TestKit::screenshotDir() const { return QStringLiteral(ORV_SCREENSHOT_DIR); }

QString TestKit::screenshotPath(const QString& name) const {
  QDir().mkpath(screenshotDir());
  return screenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png");
}

QString TestKit::saveWindowScreenshot(QQuickWindow* window, const QString& name) const {
  if (!window) return {};
  const QString path = screenshotPath(name);
  return window->grabWindow().save(path) ? path : QString();
}

ItemImage* TestKit::grabItem(QQuickItem* item) const {
  QQmlEngine* engine = qmlEngine(this);
  if (!item || !item->window()) {
    engine->throwError(QStringLiteral("grabItem: the item is in no window"));
    return nullptr;
  }
  const QImage window = item->window()->grabWindow();
  // The grabbed picture is in device pixels, the scene in logical units. At a ratio of 1.5 an item
  // at 10,20 sized 30 x 40 is cut at 15,30 sized 45 x 60.
  const qreal dpr = window.devicePixelRatio();
  const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
  // toAlignedRect moves fractional edges outward, so partly covered pixels are kept: x 10.5 with
  // width 20 becomes 10 to 31, which is 21 pixels.
  const QRect cut = QRectF(scene.topLeft() * dpr, scene.size() * dpr).toAlignedRect();
  if (!cut.isEmpty() && !window.rect().contains(cut)) {
    engine->throwError(QStringLiteral("grabItem: %1 at %2,%3 (%4 x %5) reaches outside its %6 x %7 window")
                           .arg(item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className())
                                                             : item->objectName())
                           .arg(scene.x())
                           .arg(scene.y())
                           .arg(scene.width())
                           .arg(scene.height())
                           .arg(window.width())
                           .arg(window.height()));
    return nullptr;
  }
  auto* image = new ItemImage(window.copy(cut), engine);
  // The picture has no parent, so the garbage collector has to delete it once the script drops it.
  QQmlEngine::setObjectOwnership(image, QQmlEngine::JavaScriptOwnership);
  return image;
}

void TestKit::typeText(QQuickItem* item, const QString& text) {
  if (!item || !item->window()) return;
  QTest::sendKeyEvent(QTest::Click, item->window(), Qt::Key_unknown, text, Qt::NoModifier);
}

bool TestKit::waitForFrame(QQuickItem* item, int timeout) {
  QQuickWindow* window = item ? item->window() : nullptr;
  if (!window) return false;
  // The spy must exist before the frame is requested, or an early swap could be missed.
  QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
  // A frame is drawn only when something asks for one.
  window->update();
  // Waits as Qt's waitForRendering does: the events that the frame posts are handled too, and the
  // objects left for deletion are deleted.
  QElapsedTimer elapsed;
  elapsed.start();
  // The time left is worked out anew on each pass, so timeout limits the whole wait: with 100 ms
  // given and 40 elapsed, processEvents gets 60.
  while (swapped.isEmpty()) {
    const int remaining = timeout - static_cast<int>(elapsed.elapsed());
    if (remaining <= 0) break;
    QCoreApplication::processEvents(QEventLoop::AllEvents, remaining);
    // processEvents leaves deferred deletions in the queue, so they are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // processEvents returns as soon as the queue is empty; the short sleep keeps the loop from
    // spinning.
    QTest::qSleep(10);
  }
  return !swapped.isEmpty();
}

QObject* TestKit::bridge() const { return CrvDesktop::ProvidedQmlInstance(qmlEngine(this), "QmlBridge"); }
QObject* TestKit::rows() const { return CrvDesktop::ProvidedQmlInstance(qmlEngine(this), "AbonentsTableModel"); }

int TestKit::setLanguage(const QString& language) {
  // The old translators go first, since Qt falls back to earlier installed ones and would mix two
  // languages.
  for (auto& t : translators_) QCoreApplication::removeTranslator(t.get());
  translators_.clear();
  int loaded = 0;
  if (language != QLatin1String("en_US")) {
    for (const char* prefix : kCataloguePrefixes) {
      auto t = std::make_unique<QTranslator>();
      // QTranslator also tries the name with .qm added. A catalogue that is not found is skipped
      // and only lowers the returned count.
      if (t->load(QString::fromLatin1(prefix) + language)) {
        QCoreApplication::installTranslator(t.get());
        translators_.push_back(std::move(t));
        ++loaded;
      }
    }
  }
  // Texts already bound through qsTr keep their old language until the engine evaluates them
  // again.
  if (QQmlEngine* engine = qmlEngine(this)) engine->retranslate();
  return loaded;
}

}  // namespace orvqmltest
