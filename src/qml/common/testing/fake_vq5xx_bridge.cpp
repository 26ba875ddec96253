/*
 * Keeps the requested device ids in call order, repeats included, and signals each change so that
 * QML bindings follow.
 */
#include "fake_vq5xx_bridge.h"

namespace orvqmltest {

int FakeVq5xxBridge::startMonitorDevice(QString dev_id) {
  startMonitorIds_.append(dev_id);
  emit startMonitorIdsChanged();
  return 0;
}

void FakeVq5xxBridge::clearStartMonitorIds() {
  startMonitorIds_.clear();
  emit startMonitorIdsChanged();
}

}  // namespace orvqmltest
