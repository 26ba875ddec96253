/*
 * Stores the drag overlay item and signals only when it changes.
 */
#include "fake_app_window.h"

namespace orvqmltest {

void FakeAppWindow::setGlobalDragParentItem(QQuickItem* item) {
  if (item == globalDragParentItem_) return;
  globalDragParentItem_ = item;
  emit globalDragParentItemChanged();
}

}  // namespace orvqmltest
