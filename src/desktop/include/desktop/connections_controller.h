#pragma once
// The client's table of connections exactly as the server last sent it, indexed by the cells (slots)
// of the abonent table. Requests never change the table: they return changed copies for the caller to
// send, and only the server's answer changes what is held. Held records are shared, never changed:
// the operator view's snapshots point at them. Brain thread only; no lock.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/value_or_err_info.h"
#include "intercom/conversation_info.h"
#include "intercom/intercom_enums.h"
#include "intercom/messages/conversation_list_messages.h"
#include "json/value.h"

namespace CrvDesktop {

class ConnectionsController {
 public:
  using ConversationList = std::vector<CorvaneCommon::ConversationInfo>;
  using Record = std::shared_ptr<const CorvaneCommon::ConversationInfo>;
  using RefList = std::vector<CorvaneCommon::IntercomAbonentRef>;

  // Replaces the whole table; a message without a list empties it.
  void resetConnections(const Network::Corvane::JsonMsgConversationsList& message);
  void resetConnections(const ConversationList* list);
  // Deletions first, then each record replaces the held one with its id or is added.
  void updateConnections(const Network::Corvane::JsonMsgConversationsListUpdate& message);
  void updateConnections(const ConversationList* changed, const RefList* removed);
  // The held record, or null.
  Record find(const std::wstring& connectionId) const;
  // The held records of a slot in id order.
  std::vector<Record> slotRecords(uint32_t slot) const;
  // Every slot that holds a record, in no order.
  std::vector<uint32_t> occupiedSlots() const;
  // Empty when the id is not held.
  std::optional<CorvaneCommon::IntercomConnectionState> getConnectionSelfState(
      const std::wstring& connectionId) const;

  // Gains are compared within 1e-7; empty when neither changes.
  std::optional<CorvaneCommon::ConversationInfo> changeConnectionGains(const std::wstring& connectionId,
                                                                       std::optional<float> inGain,
                                                                       std::optional<float> outGain) const;
  ConversationList changeChannelGains(uint32_t slot, std::optional<float> inGain,
                                      std::optional<float> outGain) const;
  // Empty when the key press is refused by the state's rules.
  std::optional<CorvaneCommon::ConversationInfo> changeConnectionListenState(
      const std::wstring& connectionId) const;
  ConversationList changeSlotListenState(uint32_t slot) const;
  std::optional<CorvaneCommon::ConversationInfo> changeConnectionSpeakState(
      const std::wstring& connectionId) const;
  ConversationList changeSlotSpeakState(uint32_t slot) const;
  ConversationList getSlotConnections(uint32_t slot) const;
  // Empty when the source slot is empty or the target slot is occupied.
  ConversationList moveConnections(uint32_t sourceSlot, uint32_t targetSlot) const;
  // The copies whose slot numbers change when the table goes from oldColumns x oldRows to
  // newColumns x newRows (each slot keeps its row and column), or an error with one line per slot and
  // axis that the old table shows and the new one would not. Slots below the old table were never
  // shown: they make no error, and keep their number where their column is gone.
  cmn::ValueOrErrInfoBase<ConversationList> replaceConnectionsOnTableResize(uint32_t oldColumns, uint32_t oldRows,
                                                                            uint32_t newColumns,
                                                                            uint32_t newRows) const;

 private:
  // Ids in UTF-16 code-unit order, a shorter prefix first.
  using IdSet = std::set<std::wstring, JSON::KeyLess>;

  void addConnection(const CorvaneCommon::ConversationInfo& record);
  void removeConnection(const std::wstring& connectionId);
  void updateConnection(const CorvaneCommon::ConversationInfo& record);
  void addToSlot(uint32_t slot, const std::wstring& connectionId);
  void removeFromSlot(uint32_t slot, const std::wstring& connectionId);
  const IdSet* findSlot(uint32_t slot) const;
  template <class SingleForm>
  ConversationList forEachInSlot(uint32_t slot, SingleForm single) const;
  std::optional<CorvaneCommon::ConversationInfo> pressKey(const std::wstring& connectionId, int key) const;

  std::unordered_map<std::wstring, Record> _connections;
  // Only non-empty sets are kept.
  std::unordered_map<uint32_t, IdSet> _slots;
};

}  // namespace CrvDesktop
