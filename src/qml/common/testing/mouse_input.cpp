/*
 * Sends a synthetic double click to the item's window through Qt Test, after mapping the item's
 * point to scene coordinates.
 */
#include "mouse_input.h"

#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

namespace orvqmltest {

bool MouseInput::doubleClick(QQuickItem* item, qreal x, qreal y, int button) {
  if (!item || !item->window()) return false;
  const QPoint pos = item->mapToScene(QPointF(x, y)).toPoint();
  QTest::mouseDClick(item->window(), static_cast<Qt::MouseButton>(button), Qt::NoModifier, pos);
  return true;
}

}  // namespace orvqmltest
