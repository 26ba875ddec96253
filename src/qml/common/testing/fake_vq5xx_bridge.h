#pragma once
// The emulator's bridge double: the real panel bridge (all its signals and properties) whose
// startMonitorDevice records the device ids it was asked for instead of doing nothing.

#include <QtCore/QStringList>
#include <QtQml/qqml.h>

#include "uicommon/qml_vq5xx_bridge.h"

namespace orvqmltest {

class FakeVq5xxBridge : public Vq5xx::QmlVq5xxBridge {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int startMonitorCount READ startMonitorCount NOTIFY startMonitorIdsChanged)
  Q_PROPERTY(QStringList startMonitorIds READ startMonitorIds NOTIFY startMonitorIdsChanged)

 public:
  FakeVq5xxBridge() = default;

  int startMonitorCount() const { return static_cast<int>(startMonitorIds_.size()); }
  QStringList startMonitorIds() const { return startMonitorIds_; }

  // Hides the base's stub for QML: the meta-object of this class finds this one first.
  Q_INVOKABLE int startMonitorDevice(QString dev_id);
  Q_INVOKABLE void clearStartMonitorIds();

 signals:
  void startMonitorIdsChanged();

 private:
  QStringList startMonitorIds_;
};

// The real panel bridge, creatable in test files as `Vq5xxBridge` (the product module does not
// register it: a host hands it in).
struct Vq5xxBridgeForeign {
  Q_GADGET
  QML_FOREIGN(Vq5xx::QmlVq5xxBridge)
  QML_NAMED_ELEMENT(Vq5xxBridge)
};

}  // namespace orvqmltest
