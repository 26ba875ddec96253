/*
 * Turns QML arguments into one conversation record with a SIP abonent and has the rig's server
 * send it as the whole list.
 */
#include "gui_testing/server_cells.h"

#include "gui_testing/server_rig.h"
#include "uicommon/qstring_convert.h"

namespace GuiTest {

// slot must not be negative, as the cast would turn -1 into 4294967295.
bool ServerCells::listSipCell(const QString& connection_id, const QString& sip_abonent_id, int slot) {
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

}  // namespace GuiTest
