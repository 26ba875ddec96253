/*
 * Keeps the known connections by id, together with an index from each slot to the ids placed on
 * it. Incoming lists are the way in: resetConnections rebuilds both maps and updateConnections
 * applies removals and changes to them. The methods that change gains, keys or slots are const;
 * they return altered copies and leave the held records alone, so a change shows up here once it
 * comes back in a list. Both maps must be changed together, which addConnection, removeConnection
 * and updateConnection take care of.
 */
#include "desktop/connections_controller.h"

#include <cinttypes>
#include <cmath>

#include "base/string_format.h"
#include "intercom/intercom_state.h"

namespace CrvDesktop {

using CorvaneCommon::ConversationInfo;
using CorvaneCommon::PageSlotInfo;
using CorvaneCommon::SlotType;

namespace {

// The placement whose slot list the protocol carries; moved and re-numbered copies get it.
constexpr SlotType kSlotListType = SlotType::Slot;

// The shared empty vector lets this return a reference even without a placement. Otherwise the
// reference points into the record and is valid only while that record lives.
const std::vector<uint32_t>& SlotsOf(const ConversationInfo& record) {
  static const std::vector<uint32_t> none;
  return record.PageSlot ? record.PageSlot->Slots : none;
}

// Lists are compared only for the list-carrying type; other types differ only by type.
bool PageSlotChanged(const std::optional<PageSlotInfo>& held, const std::optional<PageSlotInfo>& received) {
  if (held.has_value() != received.has_value()) return true;
  if (!held) return false;
  if (held->Type != received->Type) return true;
  return held->Type == kSlotListType && held->Slots != received->Slots;
}

// Taken in float, compared in double, as the server compares them; a NaN difference is no change.
bool GainDiffers(float held, float requested) {
  // Near 1.0 the next float up is about 1.19e-7 away and counts as a change, while the next one
  // down is about 6e-8 away and does not.
  const float difference = held - requested;
  return std::fabs(static_cast<double>(difference)) > 1e-7;
}

}  // namespace

void ConnectionsController::resetConnections(const Network::Corvane::JsonMsgConversationsList& message) {
  resetConnections(message.Conversations.get());
}

void ConnectionsController::resetConnections(const ConversationList* list) {
  _connections.clear();
  _slots.clear();
  // A missing list still clears everything, the same as an empty one.
  if (!list) return;
  for (const auto& record : *list) addConnection(record);
}

void ConnectionsController::updateConnections(
    const Network::Corvane::JsonMsgConversationsListUpdate& message) {
  updateConnections(message.Conversations.get(), message.DeletedConversations.get());
}

void ConnectionsController::updateConnections(const ConversationList* changed, const RefList* removed) {
  // Removals go first, so an id found in both lists is dropped and then added afresh from its new
  // record.
  if (removed) {
    for (const auto& deleted : *removed) removeConnection(deleted.Id);
  }
  if (!changed) return;
  for (const auto& record : *changed) {
    if (_connections.count(record.ConnectionId))
      updateConnection(record);
    else
      addConnection(record);
  }
}

// The caller shares ownership of the record. An update puts a new object in the map instead of
// altering this one, so a record obtained earlier stays valid but keeps its old values.
ConnectionsController::Record ConnectionsController::find(const std::wstring& connectionId) const {
  auto it = _connections.find(connectionId);
  return it == _connections.end() ? nullptr : it->second;
}

std::vector<ConnectionsController::Record> ConnectionsController::slotRecords(uint32_t slot) const {
  std::vector<Record> records;
  const IdSet* ids = findSlot(slot);
  if (!ids) return records;
  records.reserve(ids->size());
  for (const auto& id : *ids) {
    // An indexed id without a record is left out, so the result can be shorter than the slot's id
    // set.
    if (Record record = find(id)) records.push_back(std::move(record));
  }
  return records;
}

std::vector<uint32_t> ConnectionsController::occupiedSlots() const {
  std::vector<uint32_t> slots;
  slots.reserve(_slots.size());
  // Having a key is enough to be occupied, because removeFromSlot erases a slot along with its
  // last id.
  for (const auto& [slot, ids] : _slots) slots.push_back(slot);
  return slots;
}

std::optional<CorvaneCommon::IntercomConnectionState> ConnectionsController::getConnectionSelfState(
    const std::wstring& connectionId) const {
  auto it = _connections.find(connectionId);
  if (it == _connections.end()) return std::nullopt;
  return it->second->SelfIntercomState.GetConnectState();
}

// An empty result means either an unknown id or gains that already match. Each gain is judged by
// itself, and one that is absent or equal keeps its held value in the copy.
std::optional<ConversationInfo> ConnectionsController::changeConnectionGains(
    const std::wstring& connectionId, std::optional<float> inGain, std::optional<float> outGain) const {
  auto it = _connections.find(connectionId);
  if (it == _connections.end()) return std::nullopt;
  const ConversationInfo& held = *it->second;
  ConversationInfo copy = held;
  bool changed = false;
  if (inGain && GainDiffers(held.InGain, *inGain)) {
    copy.InGain = *inGain;
    changed = true;
  }
  if (outGain && GainDiffers(held.OutGain, *outGain)) {
    copy.OutGain = *outGain;
    changed = true;
  }
  if (!changed) return std::nullopt;
  return copy;
}

ConnectionsController::ConversationList ConnectionsController::changeChannelGains(
    uint32_t slot, std::optional<float> inGain, std::optional<float> outGain) const {
  // Connections whose gains already match add nothing, so the list holds only records that differ
  // from the held ones.
  return forEachInSlot(slot,
                       [&](const std::wstring& id) { return changeConnectionGains(id, inGain, outGain); });
}

std::optional<ConversationInfo> ConnectionsController::changeConnectionListenState(
    const std::wstring& connectionId) const {
  return pressKey(connectionId, CorvaneCommon::IntercomState::kListenKey);
}

ConnectionsController::ConversationList ConnectionsController::changeSlotListenState(uint32_t slot) const {
  return forEachInSlot(slot, [&](const std::wstring& id) { return changeConnectionListenState(id); });
}

std::optional<ConversationInfo> ConnectionsController::changeConnectionSpeakState(
    const std::wstring& connectionId) const {
  return pressKey(connectionId, CorvaneCommon::IntercomState::kSpeakKey);
}

ConnectionsController::ConversationList ConnectionsController::changeSlotSpeakState(uint32_t slot) const {
  return forEachInSlot(slot, [&](const std::wstring& id) { return changeConnectionSpeakState(id); });
}

ConnectionsController::ConversationList ConnectionsController::getSlotConnections(uint32_t slot) const {
  // Wraps each record as an unconditional copy, so unlike the change methods this lists the whole
  // slot.
  return forEachInSlot(slot, [&](const std::wstring& id) -> std::optional<ConversationInfo> {
    auto it = _connections.find(id);
    if (it == _connections.end()) return std::nullopt;
    return *it->second;
  });
}

ConnectionsController::ConversationList ConnectionsController::moveConnections(uint32_t sourceSlot,
                                                                               uint32_t targetSlot) const {
  const IdSet* source = findSlot(sourceSlot);
  // An occupied target refuses the move. This also covers equal source and target, since the
  // source was just found to be occupied.
  if (!source || findSlot(targetSlot)) return {};
  ConversationList result;
  for (const auto& id : *source) {
    auto it = _connections.find(id);
    if (it == _connections.end()) continue;
    const std::vector<uint32_t>& held = SlotsOf(*it->second);
    // The set drops duplicates and sorts: moving 5 to 9 in the list 5, 2 gives 2, 9. The
    // connection's other slots are kept.
    std::set<uint32_t> slots(held.begin(), held.end());
    slots.erase(sourceSlot);
    slots.insert(targetSlot);
    ConversationInfo copy = *it->second;
    copy.PageSlot = PageSlotInfo{kSlotListType, std::vector<uint32_t>(slots.begin(), slots.end())};
    result.push_back(std::move(copy));
  }
  return result;
}

cmn::ValueOrErrInfoBase<ConnectionsController::ConversationList>
ConnectionsController::replaceConnectionsOnTableResize(uint32_t oldColumns, uint32_t oldRows,
                                                       uint32_t newColumns, uint32_t newRows) const {
  // Problems are gathered over all connections before returning, so the caller sees every slot
  // that does not fit and not just the first.
  ErrInfo error = ERR_INFO_HERE("CrvDesktop::ConnectionsController::replaceConnectionsOnTableResize");
  // Guards the division and remainder below, which would be undefined for zero columns.
  if (oldColumns == 0) {
    error.AddErrorText(L"The current table has no columns");
    return error;
  }
  ConversationList result;
  for (const auto& [id, held] : _connections) {
    const ConversationInfo& record = *held;
    const std::vector<uint32_t>& slots = SlotsOf(record);
    if (slots.empty()) continue;
    std::vector<uint32_t> newSlots;
    bool changed = false;
    for (uint32_t slot : slots) {
      // Slots are numbered row by row: with 4 old columns slot 6 is row 1, column 2, and with 6
      // new columns it becomes 1 * 6 + 2 = 8.
      const uint32_t row = slot / oldColumns;
      const uint32_t column = slot % oldColumns;
      // A slot below the old table was not shown: the new size cannot hide it, so it is no error.
      const bool shown = row < oldRows;
      // Printed signed, so that a table without rows or columns shows its last index as -1.
      if (shown && row >= newRows) {
        error.AddErrorText(StringFormat(L"Connection %ls on slot %" PRId64
                                        " will exceed new table size. Requested row: %" PRId64
                                        ", last row: %" PRId64,
                                        id.c_str(), int64_t(slot), int64_t(row), int64_t(newRows) - 1));
      }
      // Tested separately from the row, so a slot outside in both directions reports two texts.
      if (shown && column >= newColumns) {
        error.AddErrorText(StringFormat(L"Connection %ls on slot %" PRId64
                                        " will exceed new table size. Requested column: %" PRId64
                                        ", last column: %" PRId64,
                                        id.c_str(), int64_t(slot), int64_t(column), int64_t(newColumns) - 1));
      }
      // Such a slot has already added an error, which discards the whole result, so it needs no
      // new number.
      if (shown && (row >= newRows || column >= newColumns)) continue;
      // Every slot keeps its row and column; one whose column is gone keeps its number.
      const uint64_t kept = uint64_t(row) * newColumns + column;
      // The product is taken in 64 bits, so a number too large for a slot is noticed instead of
      // wrapping, and the old one stays. Going from 4 to 3 columns, a slot 23 below the old table
      // sits in column 3 and stays 23, since 5 * 3 + 3 = 18 would belong to row 6.
      const uint32_t renumbered = column < newColumns && kept <= UINT32_MAX ? uint32_t(kept) : slot;
      newSlots.push_back(renumbered);
      if (renumbered != slot) changed = true;
    }
    // The copy carries the full list, including slots that kept their number; connections with no
    // renumbered slot are not returned.
    if (changed) {
      ConversationInfo copy = record;
      copy.PageSlot = PageSlotInfo{kSlotListType, std::move(newSlots)};
      result.push_back(std::move(copy));
    }
  }
  // It is all or nothing: one slot that does not fit withholds the copies of every connection.
  if (!error.IsOk()) return error;
  return result;
}

void ConnectionsController::addConnection(const ConversationInfo& record) {
  // A repeated id keeps the first record, but its slots are indexed as well.
  _connections.emplace(record.ConnectionId, std::make_shared<const ConversationInfo>(record));
  for (uint32_t slot : SlotsOf(record)) addToSlot(slot, record.ConnectionId);
}

void ConnectionsController::removeConnection(const std::wstring& connectionId) {
  auto it = _connections.find(connectionId);
  if (it == _connections.end()) return;
  // The index is cleaned before the erase, because the slot list being walked belongs to the
  // record.
  for (uint32_t slot : SlotsOf(*it->second)) removeFromSlot(slot, connectionId);
  _connections.erase(it);
}

void ConnectionsController::updateConnection(const ConversationInfo& record) {
  auto it = _connections.find(record.ConnectionId);
  if (it == _connections.end()) return;
  // When the placement is unchanged the index stays as it is, and only the record is replaced
  // below.
  if (PageSlotChanged(it->second->PageSlot, record.PageSlot)) {
    const std::vector<uint32_t>& heldList = SlotsOf(*it->second);
    const std::vector<uint32_t>& newList = SlotsOf(record);
    // Sets make the comparison independent of order and duplicates. From 1, 2 to 2, 3 only slot 1
    // is removed and slot 3 added; slot 2 is never emptied in between.
    const std::set<uint32_t> held(heldList.begin(), heldList.end());
    const std::set<uint32_t> received(newList.begin(), newList.end());
    for (uint32_t slot : held) {
      if (!received.count(slot)) removeFromSlot(slot, record.ConnectionId);
    }
    for (uint32_t slot : received) {
      if (!held.count(slot)) addToSlot(slot, record.ConnectionId);
    }
  }
  // Must come after the index update, since heldList refers into the record being released here.
  it->second = std::make_shared<const ConversationInfo>(record);
}

void ConnectionsController::addToSlot(uint32_t slot, const std::wstring& connectionId) {
  // Creates the slot's set on first use; adding an id that is already there changes nothing.
  _slots[slot].insert(connectionId);
}

void ConnectionsController::removeFromSlot(uint32_t slot, const std::wstring& connectionId) {
  auto it = _slots.find(slot);
  if (it == _slots.end()) return;
  it->second.erase(connectionId);
  // An empty set must not remain: moveConnections would take the slot for occupied and
  // occupiedSlots would list it.
  if (it->second.empty()) _slots.erase(it);
}

// Returns null for a free slot. The pointer leads into the map, so it must not be kept across a
// change to that slot.
const ConnectionsController::IdSet* ConnectionsController::findSlot(uint32_t slot) const {
  auto it = _slots.find(slot);
  return it == _slots.end() ? nullptr : &it->second;
}

// Runs a single-connection method over a slot and collects what it returns. An empty optional
// means that connection has nothing to report and is skipped.
template <class SingleForm>
ConnectionsController::ConversationList ConnectionsController::forEachInSlot(uint32_t slot,
                                                                             SingleForm single) const {
  ConversationList result;
  const IdSet* ids = findSlot(slot);
  if (!ids) return result;
  for (const auto& id : *ids) {
    if (auto copy = single(id)) result.push_back(std::move(*copy));
  }
  return result;
}

// The key press acts on a copy, so the held intercom state stays as received. An unknown id and a
// press that HandleKeyPress answers with false both give an empty result.
std::optional<ConversationInfo> ConnectionsController::pressKey(const std::wstring& connectionId,
                                                                int key) const {
  auto it = _connections.find(connectionId);
  if (it == _connections.end()) return std::nullopt;
  ConversationInfo copy = *it->second;
  // Mechanism 0: the per-mode machines, not the single-button cycle.
  if (!copy.SelfIntercomState.HandleKeyPress(key, 0)) return std::nullopt;
  return copy;
}

}  // namespace CrvDesktop
