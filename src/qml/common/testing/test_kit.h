#pragma once
// The QML tests' helper singleton `TestKit` (module org.orvalis.testkit): the UI language switch,
// the URLs that Qt.openUrlExternally was asked to open, the screenshot folder, and the fakes of the
// test file's engine.

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QTranslator>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <memory>
#include <vector>

#include "item_image.h"

namespace orvqmltest {

class TestKit : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QStringList openedUrls READ openedUrls)
  Q_PROPERTY(QString screenshotDir READ screenshotDir CONSTANT)
  Q_PROPERTY(QObject* bridge READ bridge CONSTANT)
  Q_PROPERTY(QObject* rows READ rows CONSTANT)

 public:
  explicit TestKit(QObject* parent = nullptr);
  ~TestKit() override;

  QStringList openedUrls() const;
  QString screenshotDir() const;
  QObject* bridge() const;
  QObject* rows() const;

  // Installs the three catalogues of the language ("ru_RU"; "en_US" removes them) and retranslates
  // the engine; returns how many catalogues were found.
  Q_INVOKABLE int setLanguage(const QString& language);
  Q_INVOKABLE void clearOpenedUrls();
  // The folder for name.png, created; the path to hand to grabToImage's saveToFile.
  Q_INVOKABLE QString screenshotPath(const QString& name) const;
  // Saves a picture of a whole window (grabWindow) under the screenshot folder; the path, or empty.
  Q_INVOKABLE QString saveWindowScreenshot(QQuickWindow* window, const QString& name) const;
  // The item as its window shows it: the window grabbed and cut at the item's rectangle in the scene
  // (TestCase.grabImage of Qt 6.4 cuts at the item's x, y in its parent). Throws when the item has no
  // window or reaches outside it.
  Q_INVOKABLE orvqmltest::ItemImage* grabItem(QQuickItem* item) const;
  // Types text into the item's window as one key click carrying it (an emoji is two UTF-16 units,
  // which TestCase.keyClick cannot send).
  Q_INVOKABLE void typeText(QQuickItem* item, const QString& text);
  // Asks the item's window for a frame and waits up to timeout ms until it is shown. False when none
  // came: no window, or one that renders nothing (hidden, minimised).
  Q_INVOKABLE bool waitForFrame(QQuickItem* item, int timeout);

 private:

  std::vector<std::unique_ptr<QTranslator>> translators_;
};

}  // namespace orvqmltest
