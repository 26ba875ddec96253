/*
 * Keeps a table of conversations and publishes it to watchers as immutable per-slot snapshots.
 * Server lists enter through Reset and Update, which change the table first, then build a snapshot
 * and pass it to _Publish, where it becomes the current one before watchers hear of it. Operator
 * actions run the other way: the table computes copies of the records concerned, and these go to
 * the sink as one request without a snapshot being published here. Each snapshot keeps its slots
 * in ascending order, which both the binary search in Find and the merge in Update rely on.
 */
#include "desktop/operator_view.h"

#include <algorithm>
#include <set>

#include "desktop/desktop_config.h"

namespace CrvDesktop {

namespace {

using Record = ConnectionsController::Record;

// The pointer leads into the record itself, so it may be used only while the record is held. A
// null record, such as a lookup that found nothing, and a record without a page slot both give
// null.
const std::vector<uint32_t>* SlotsOf(const Record& record) {
  return record && record->PageSlot ? &record->PageSlot->Slots : nullptr;
}

void AddSlotsOf(const Record& record, std::set<uint32_t>& slots) {
  if (const auto* list = SlotsOf(record)) slots.insert(list->begin(), list->end());
}

bool BySlot(const std::shared_ptr<const OperatorSlot>& entry, uint32_t slot) { return entry->slot < slot; }

}  // namespace

std::shared_ptr<const OperatorSlot> OperatorSnapshot::Find(uint32_t slot) const {
  // The search stops at the first slot not below the one asked for, so equality must still be
  // checked: with slots 0, 2, 5 and 7, asking for 6 lands on 7 and gives null.
  auto it = std::lower_bound(filled.begin(), filled.end(), slot, BySlot);
  return it != filled.end() && (*it)->slot == slot ? *it : nullptr;
}

OperatorView::OperatorView() = default;

void OperatorView::Reset(const std::shared_ptr<const ConversationList>& list) {
  DCHECK_RUN_ON(&_brainThread);
  _table.resetConnections(list.get());
  std::vector<uint32_t> occupied = _table.occupiedSlots();
  // Sorted because Find and Update need ascending slots.
  std::sort(occupied.begin(), occupied.end());
  auto snapshot = std::make_shared<OperatorSnapshot>();
  snapshot->filled.reserve(occupied.size());
  for (uint32_t slot : occupied) snapshot->filled.push_back(_BuildSlot(slot));
  OperatorChange change;
  change.kind = OperatorChange::Kind::kReset;
  change.snapshot = std::move(snapshot);
  _Publish(std::move(change));
}

void OperatorView::Update(const std::shared_ptr<const ConversationList>& changed,
                          const std::shared_ptr<const AbonentRefList>& removed) {
  DCHECK_RUN_ON(&_brainThread);
  // Where the records of the message were and are: those slots are built anew, the others shared.
  std::set<uint32_t> touched;
  // The old positions must be collected before the table changes, since afterwards a removed or
  // moved record no longer leads to the slots it left.
  if (removed)
    for (const auto& ref : *removed) AddSlotsOf(_table.find(ref.Id), touched);
  if (changed)
    for (const auto& record : *changed) AddSlotsOf(_table.find(record.ConnectionId), touched);
  _table.updateConnections(changed.get(), removed.get());
  // A second pass after the change adds the slots the records have now. A record moved from {5, 7}
  // to {7, 9} thus touches 5, 7 and 9, the set dropping the repeated 7.
  if (changed)
    for (const auto& record : *changed) AddSlotsOf(_table.find(record.ConnectionId), touched);

  auto snapshot = std::make_shared<OperatorSnapshot>();
  const std::vector<std::shared_ptr<const OperatorSlot>> none;
  // A reference into the current snapshot, not a copy; it stays valid because _current is replaced
  // only in _Publish, after the last use. Without a snapshot the merge starts from the empty list.
  const auto& held = _current ? _current->filled : none;
  snapshot->filled.reserve(held.size() + touched.size());
  auto next = held.begin();
  // Merges two ascending sequences. With 0, 2, 5, 7 held and 2, 5, 7, 9 touched, 0 is shared, 2, 7
  // and 9 are built anew, and 5 is dropped if it is now empty, which gives 0, 2, 7, 9.
  for (uint32_t slot : touched) {
    for (; next != held.end() && (*next)->slot < slot; ++next) snapshot->filled.push_back(*next);
    // The held entry of a touched slot is skipped even when nothing replaces it; otherwise an
    // emptied slot would keep showing its old conversations.
    if (next != held.end() && (*next)->slot == slot) ++next;
    if (auto built = _BuildSlot(slot)) snapshot->filled.push_back(std::move(built));
  }
  snapshot->filled.insert(snapshot->filled.end(), next, held.end());
  OperatorChange change;
  change.kind = OperatorChange::Kind::kUpdate;
  change.snapshot = std::move(snapshot);
  change.changed.assign(touched.begin(), touched.end());
  _Publish(std::move(change));
}

void OperatorView::OnConfigChanged(const DesktopConfig& previous, const DesktopConfig& current) {
  DCHECK_RUN_ON(&_brainThread);
  if (IsNetworkConfigChanged(previous, current)) {
    // The cast picks the overload for a conversation list, as a bare null pointer names no type.
    // The change published next has no snapshot, so Current() becomes null too.
    _table.resetConnections(static_cast<const ConversationList*>(nullptr));
    OperatorChange change;
    change.kind = OperatorChange::Kind::kCleared;
    _Publish(std::move(change));
  }
  const AbonentsLayoutInfo& layout = current.AbonentsLayout;
  if (layout.Columns != previous.AbonentsLayout.Columns || layout.Rows != previous.AbonentsLayout.Rows) {
    OperatorChange change;
    change.kind = OperatorChange::Kind::kLayout;
    // Read after a possible clearing above, so when server and grid change together the layout
    // change carries null and not the former server's table.
    change.snapshot = _current;
    change.columns = layout.Columns;
    change.rows = layout.Rows;
    _Publish(std::move(change));
  }
}

std::shared_ptr<const OperatorSlot> OperatorView::_BuildSlot(uint32_t slot) const {
  std::vector<Record> records = _table.slotRecords(slot);
  if (records.empty()) return nullptr;
  auto built = std::make_shared<OperatorSlot>();
  built->slot = slot;
  built->conversations = std::move(records);
  return built;
}

void OperatorView::_Publish(OperatorChange change) {
  // Set before the watchers run, so one that calls Current() sees the state it is being told of. A
  // layout change leaves the table's snapshot as it is.
  if (change.kind != OperatorChange::Kind::kLayout) _current = change.snapshot;
  // Watchers run in the order they were added, as ids ascend. One must not unwatch itself from
  // inside the call: erasing the entry would invalidate the iterator this loop stands on.
  for (const auto& [id, watcher] : _watchers) watcher(change);
}

uint64_t OperatorView::Watch(Watcher watcher) {
  const uint64_t id = _nextWatcher++;
  _watchers.emplace(id, std::move(watcher));
  return id;
}

void OperatorView::Unwatch(uint64_t id) { _watchers.erase(id); }

void OperatorView::_SendStateChanges(const ConnectionsController::ConversationList& copies, bool withSlot) {
  DCHECK_RUN_ON(&_brainThread);
  if (copies.empty() || !_sink) return;
  std::vector<SelfIntercomStateChange> changes;
  changes.reserve(copies.size());
  // The slot goes along only for a move; for listen and speak presses it is left empty, so those
  // requests carry no position.
  for (const auto& copy : copies)
    changes.push_back({copy.ConnectionId, copy.PartnerInfo.Ref, copy.SelfIntercomState.GetConnectState(),
                       withSlot ? copy.PageSlot : std::nullopt});
  _sink->SendStateChanges(changes);
}

void OperatorView::PressSlotListen(uint32_t slot) { _SendStateChanges(_table.changeSlotListenState(slot), false); }

void OperatorView::PressSlotSpeak(uint32_t slot) { _SendStateChanges(_table.changeSlotSpeakState(slot), false); }

void OperatorView::PressConnectionListen(const std::wstring& connectionId) {
  if (auto copy = _table.changeConnectionListenState(connectionId)) _SendStateChanges({std::move(*copy)}, false);
}

void OperatorView::PressConnectionSpeak(const std::wstring& connectionId) {
  if (auto copy = _table.changeConnectionSpeakState(connectionId)) _SendStateChanges({std::move(*copy)}, false);
}

void OperatorView::MoveConnections(uint32_t sourceSlot, uint32_t targetSlot) {
  _SendStateChanges(_table.moveConnections(sourceSlot, targetSlot), true);
}

void OperatorView::OffPartners(uint32_t slot) {
  DCHECK_RUN_ON(&_brainThread);
  const auto copies = _table.getSlotConnections(slot);
  if (copies.empty() || !_sink) return;
  std::vector<OffPartner> partners;
  for (const auto& copy : copies) partners.push_back({copy.ConnectionId, copy.PartnerInfo.Ref});
  _sink->SendOffPartners(partners);
}

void OperatorView::ChangeChannelGains(uint32_t slot, std::optional<float> inGain, std::optional<float> outGain) {
  DCHECK_RUN_ON(&_brainThread);
  const auto copies = _table.changeChannelGains(slot, inGain, outGain);
  if (copies.empty() || !_sink) return;
  std::vector<ChannelGainChange> changes;
  // Both gains are sent from the copy, also when the caller gave only one of them.
  for (const auto& copy : copies) changes.push_back({copy.ConnectionId, copy.PartnerInfo.Ref, copy.InGain, copy.OutGain});
  _sink->SendChannelGains(changes);
}

}  // namespace CrvDesktop
