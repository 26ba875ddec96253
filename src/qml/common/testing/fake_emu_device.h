#pragma once
// The device object of the emulator's tests: the real panel bridge (id, device type, started flag,
// board and DECT lists with their signals) plus the two members a host adds to it, the abonent
// object and the abonent id on the free channel.

#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

#include "uicommon/qml_vq5xx_bridge.h"

namespace orvqmltest {

class FakeEmuDevice : public Vq5xx::QmlVq5xxBridge {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* abonent READ abonent WRITE setAbonent NOTIFY abonentChanged)
  Q_PROPERTY(QString currentFreeChannelAbonentId MEMBER currentFreeChannelAbonentId_ NOTIFY
                 currentFreeChannelAbonentIdChanged)

 public:
  FakeEmuDevice() = default;

  QObject* abonent() const { return abonent_; }
  void setAbonent(QObject* abonent);

  Q_INVOKABLE QObject* getAbonentObject() const { return abonent_; }

 signals:
  void abonentChanged();
  void currentFreeChannelAbonentIdChanged();

 private:
  QPointer<QObject> abonent_;
  QString currentFreeChannelAbonentId_;
};

}  // namespace orvqmltest
