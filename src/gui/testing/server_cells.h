#pragma once
// Cells listed by the fake server of a ServerRig, for QML tests end to end.
#include <QtCore/QObject>
#include <QtCore/QString>

namespace GuiTest {

struct ServerRig;

class ServerCells : public QObject {
  Q_OBJECT

 public:
  explicit ServerCells(ServerRig& rig) : rig_(rig) {}

  // The server lists one connection on the slot whose partner has the SIP abonent, online; true once
  // the brain holds it.
  Q_INVOKABLE bool listSipCell(const QString& connection_id, const QString& sip_abonent_id, int slot);

 private:
  ServerRig& rig_;
};

}  // namespace GuiTest
