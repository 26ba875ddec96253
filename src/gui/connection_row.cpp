/*
 * Flattens a core conversation record into the row the GUI works with. Wide strings become
 * QString, and core enums go through the shared maps to UI enums held as int, while intercom
 * states, page slots and gains are copied without mapping.
 */
#include "gui/connection_row.h"

#include "uicommon/core_ui_enum_maps.h"
#include "uicommon/qstring_convert.h"

namespace CrvDesktop {

using QtCommon::WStringToQString;
namespace UiMaps = CorvaneCommon::Ui;

ConnectionRow MakeConnectionRow(const CorvaneCommon::ConversationInfo& info) {
  ConnectionRow row;
  const auto& partner = info.PartnerInfo;
  row.connectionId = WStringToQString(info.ConnectionId);
  row.partnerType = static_cast<int>(UiMaps::abonentTypeMap().ToUi(partner.Ref.Type));
  row.cellType = static_cast<int>(UiMaps::abonentCellTypeMap().ToUi(partner.CellType));
  row.partnerAbonentId = WStringToQString(partner.Ref.Id);
  row.name = WStringToQString(partner.Name);
  row.selfIntercomState = info.SelfIntercomState;
  row.partnerIntercomState = info.PartnerIntercomState;
  row.pageSlots = info.PageSlot;
  row.inGain = info.InGain;
  row.outGain = info.OutGain;
  row.netStatus = static_cast<int>(UiMaps::intercomNetworkStatusMap().ToUi(info.PartnerStatus));
  row.caps = static_cast<int>(UiMaps::intercomPartnerCapsMap().ToUi(partner.Caps));
  row.devType = static_cast<int>(UiMaps::deviceTypeMap().ToUi(partner.DevType));
  // The first number marked as default wins; with none marked, the address keeps the row's initial
  // value.
  for (const auto& number : info.SipNumbers) {
    if (number.IsDefault) {
      row.sipDefaultDestAddr = WStringToQString(number.Number);
      break;
    }
  }
  // The SIP part is optional; without it the id and status keep the row's initial values.
  if (info.SipAbonent) {
    row.sipAbonentId = WStringToQString(info.SipAbonent->AbonentId);
    row.sipStatus = static_cast<int>(UiMaps::sipStatusMap().ToUi(info.SipAbonent->Status));
  }
  // An absent system name takes the map's own default, so the field is set on both paths.
  row.desktopSystemName = partner.DesktopSystemName
                              ? static_cast<int>(UiMaps::systemNameMap().ToUi(*partner.DesktopSystemName))
                              : static_cast<int>(UiMaps::systemNameMap().DefaultUi());
  return row;
}

}  // namespace CrvDesktop
