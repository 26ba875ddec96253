// Operator authorisation end to end: the real bridge and abonent table model on a brain logged in on a
// fake JSON server that opens the dialer at start; "server" sends and reads the server's messages,
// "cells" makes the server list a SIP cell.
#include <QtCore/QObject>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>

#include "gui_testing/server_rig.h"
#include "qml_common_testing/quick_test_main.h"
#include "uicommon/qstring_convert.h"

namespace {

class CellProbe : public QObject {
  Q_OBJECT

 public:
  explicit CellProbe(GuiTest::ServerRig& rig) : rig_(rig) {}

  // The server lists one connection on the slot whose partner has the SIP abonent, online.
  Q_INVOKABLE bool listSipCell(const QString& connection_id, const QString& sip_abonent_id, int slot) {
    CorvaneCommon::ConversationInfo c;
    c.ConnectionId = QtCommon::QStringToWString(connection_id);
    c.PartnerInfo.Ref = {CorvaneCommon::AbonentType::Abonent, L"partner-" + c.ConnectionId};
    CorvaneCommon::PageSlotInfo page;
    page.Type = CorvaneCommon::SlotType::Slot;
    page.Slots = {uint32_t(slot)};
    c.PageSlot = page;
    CorvaneCommon::ConversationSipAbonent sip;
    sip.AbonentId = QtCommon::QStringToWString(sip_abonent_id);
    sip.Status = CorvaneCommon::SipStatus::Online;
    c.SipAbonent = sip;
    return rig_.ServerList({c});
  }

 private:
  GuiTest::ServerRig& rig_;
};

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  int rc = 1;
  {
    GuiTest::ServerRig rig([](CrvDesktop::DesktopConfig& config) { config.OpenDialerOnStartup = true; });
    if (!rig.ready) return 1;
    CellProbe cells(rig);
    rc = orvqmltest::RunQuickTests(argc, argv, "qml_desktop_authorisation_tests", QUICK_TEST_SOURCE_DIR,
                                   [&rig, &cells](QQmlEngine* engine) {
                                     auto* context = engine->rootContext();
                                     context->setContextProperty(QStringLiteral("QmlBridge"), rig.bridge.get());
                                     context->setContextProperty(QStringLiteral("_abonents_table_model"),
                                                                 rig.manager->Model());
                                     context->setContextProperty(QStringLiteral("server"), rig.probe.get());
                                     context->setContextProperty(QStringLiteral("cells"), &cells);
                                   });
  }
  return rc;
}

#include "authorisation_quick_test.moc"
