#pragma once
// The host window the emulator's panels reach as `appWindow`: the overlay item in which drag labels
// float and the list of objects being dragged. Each Quick Test engine has one as the context
// property "appWindow"; a test points globalDragParentItem at its visible root.

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

namespace orvqmltest {

class FakeAppWindow : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QQuickItem* globalDragParentItem READ globalDragParentItem WRITE setGlobalDragParentItem NOTIFY
                 globalDragParentItemChanged)
  Q_PROPERTY(QVariantList globalDraggedObjects MEMBER globalDraggedObjects_ NOTIFY globalDraggedObjectsChanged)

 public:
  explicit FakeAppWindow(QObject* parent = nullptr) : QObject(parent) {}

  QQuickItem* globalDragParentItem() const { return globalDragParentItem_; }
  void setGlobalDragParentItem(QQuickItem* item);

 signals:
  void globalDragParentItemChanged();
  void globalDraggedObjectsChanged();

 private:
  QPointer<QQuickItem> globalDragParentItem_;
  QVariantList globalDraggedObjects_;
};

}  // namespace orvqmltest
