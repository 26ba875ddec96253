#pragma once
// One connection as the GUI keeps it, and the per-slot package that the connections manager queues
// to the abonent table model. Enum-typed fields hold the UI numbering.
#include <QtCore/QString>

#include <cstdint>
#include <map>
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

struct SlotUpdate {
  static constexpr int kAdd = 0;
  static constexpr int kRemove = 1;
  // Every id with kAdd in slotActions has its row here.
  std::map<QString, ConnectionRow> rows;
  // Slot number -> connection id -> kAdd or kRemove ("slots" is a Qt keyword).
  std::map<uint32_t, std::map<QString, int>> slotActions;
};

}  // namespace CrvDesktop
