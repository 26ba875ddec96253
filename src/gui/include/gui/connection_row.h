#pragma once
// One connection as the grid shows it, converted from the operator view's record. Enum-typed fields
// hold the UI numbering.
#include <QtCore/QString>

#include <cstdint>
#include <optional>

#include "intercom/conversation_info.h"
#include "intercom/intercom_state.h"

namespace CrvDesktop {

struct ConnectionRow {
  QString connectionId;
  int partnerType = 0;
  int cellType = 0;
  QString partnerAbonentId;
  QString name;
  CorvaneCommon::IntercomState selfIntercomState;
  CorvaneCommon::IntercomState partnerIntercomState;
  std::optional<CorvaneCommon::PageSlotInfo> pageSlots;
  float inGain = 0.0f;
  float outGain = 0.0f;
  int netStatus = 0;
  int caps = 1;
  int devType = 0;
  QString sipAbonentId;
  QString sipDefaultDestAddr;
  int sipStatus = 0;
  int desktopSystemName = 0;
};

// Fills a row from the server's record (enum values through the core/UI maps).
ConnectionRow MakeConnectionRow(const CorvaneCommon::ConversationInfo& info);


}  // namespace CrvDesktop
