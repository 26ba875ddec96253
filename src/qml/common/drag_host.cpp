/*
 * Stores the shared drag state and signals a change only when a value differs, which keeps two-way
 * bindings from looping.
 */
#include "drag_host.h"

namespace CrvCommonQml {

void DragHost::setGlobalDragParentItem(QQuickItem* item) {
  if (item == globalDragParentItem_) return;
  globalDragParentItem_ = item;
  emit globalDragParentItemChanged();
}

void DragHost::setGlobalDraggedObjects(const QVariantList& objects) {
  if (objects == globalDraggedObjects_) return;
  globalDraggedObjects_ = objects;
  emit globalDraggedObjectsChanged();
}

}  // namespace CrvCommonQml
