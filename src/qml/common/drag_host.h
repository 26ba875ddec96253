#pragma once
// What the host window of the device-panel emulator lends its panels while a slot is dragged: the
// item in which the drag label floats above every panel, and the objects being dragged, which the
// host may show elsewhere. One per engine; the host sets globalDragParentItem, a panel with none
// keeps its label inside itself.

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

namespace CrvCommonQml {

class DragHost : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QQuickItem* globalDragParentItem READ globalDragParentItem WRITE setGlobalDragParentItem NOTIFY
                 globalDragParentItemChanged)
  Q_PROPERTY(QVariantList globalDraggedObjects READ globalDraggedObjects WRITE setGlobalDraggedObjects NOTIFY
                 globalDraggedObjectsChanged)

 public:
  explicit DragHost(QObject* parent = nullptr) : QObject(parent) {}

  QQuickItem* globalDragParentItem() const { return globalDragParentItem_; }
  void setGlobalDragParentItem(QQuickItem* item);
  QVariantList globalDraggedObjects() const { return globalDraggedObjects_; }
  void setGlobalDraggedObjects(const QVariantList& objects);

 signals:
  void globalDragParentItemChanged();
  void globalDraggedObjectsChanged();

 private:
  // Not owned: the host's item may go first.
  QPointer<QQuickItem> globalDragParentItem_;
  QVariantList globalDraggedObjects_;
};

}  // namespace CrvCommonQml
