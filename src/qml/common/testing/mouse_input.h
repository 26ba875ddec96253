#pragma once
// Mouse input that TestCase cannot send: a double click whose two clicks carry one timestamp, as a
// platform reports a quick double click (TestCase spaces its releases by the double-click interval,
// so pointer handlers never see a double tap).

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

namespace orvqmltest {

class MouseInput : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit MouseInput(QObject* parent = nullptr) : QObject(parent) {}

  // Two clicks of button at (x, y) in item's coordinates; false when the item has no window.
  Q_INVOKABLE bool doubleClick(QQuickItem* item, qreal x, qreal y, int button = Qt::LeftButton);
};

}  // namespace orvqmltest
