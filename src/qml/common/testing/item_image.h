#pragma once
// A picture of one item as its window shows it, for pixel checks in QML tests: the methods of Qt Quick
// Test's grabImage result, (0, 0) at the item's top left corner. A read outside the picture throws
// (Qt's returns an invalid colour whose channels read 0, which passes a "dark pixel" check).

#include <QtCore/QObject>
#include <QtCore/QSize>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQml/qqmlregistration.h>

class QJSEngine;

namespace orvqmltest {

class ItemImage : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(int width READ width CONSTANT)
  Q_PROPERTY(int height READ height CONSTANT)
  Q_PROPERTY(QSize size READ size CONSTANT)

 public:
  ItemImage(QImage image, QJSEngine* engine);

  int width() const { return image_.width(); }
  int height() const { return image_.height(); }
  QSize size() const { return image_.size(); }

  Q_INVOKABLE int red(int x, int y) const { return pixel(x, y).red(); }
  Q_INVOKABLE int green(int x, int y) const { return pixel(x, y).green(); }
  Q_INVOKABLE int blue(int x, int y) const { return pixel(x, y).blue(); }
  Q_INVOKABLE int alpha(int x, int y) const { return pixel(x, y).alpha(); }
  Q_INVOKABLE QColor pixel(int x, int y) const;
  Q_INVOKABLE bool equals(orvqmltest::ItemImage* other) const;
  Q_INVOKABLE void save(const QString& path) const;

 private:
  QImage image_;
  QJSEngine* engine_;
};

}  // namespace orvqmltest
