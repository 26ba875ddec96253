#include "gui/connections_manager.h"

#include <set>

#include "core/stored_value.h"
#include "desktop/desktop_brain.h"
#include "desktop/desktop_config.h"
#include "uicommon/qstring_convert.h"

namespace CrvDesktop {

namespace {

const std::vector<uint32_t>& SlotsOf(const ConnectionRow& row) {
  static const std::vector<uint32_t> kNone;
  return row.pageSlots ? row.pageSlots->Slots : kNone;
}

// The row is added (or replaced) in each of its slots.
void Place(SlotUpdate& package, const ConnectionRow& row) {
  for (uint32_t slot : SlotsOf(row)) {
    package.rows[row.connectionId] = row;
    package.slotActions[slot][row.connectionId] = SlotUpdate::kAdd;
  }
}

}  // namespace

ConnectionsManager::ConnectionsManager(DesktopBrain& brain, QmlBridge& bridge, cmn::Clock* clock)
    : brain_(brain) {
  AbonentsLayoutInfo layout;
  if (auto config = Storage::ValueCast<DesktopConfig>(
          brain_.GetStorageProxy()->GetValue(DesktopBrain::GetDesktopConfigKey())))
    layout = config->Record().AbonentsLayout;
  model_ = std::make_unique<AbonentsTableModel>(brain_, int(layout.Columns), int(layout.Rows), bridge,
                                                nullptr, clock);
  brain_.DoVoidFuncSync([this] {
    storageListener_ = brain_.GetStorage()->AddKeyChangeListener(
        DesktopBrain::GetDesktopConfigKey(),
        [this](const Storage::NotifyBatch& batch) { OnDesktopConfigChanged(batch); });
  });
}

ConnectionsManager::~ConnectionsManager() {
  const uint64_t listener = storageListener_;
  brain_.DoVoidFuncSync([this, listener] { brain_.GetStorage()->RemoveChangeListener(listener); });
  model_.reset();
}

void ConnectionsManager::OnAbonentListReset(const std::shared_ptr<const ConversationList>& list) {
  DCHECK_RUN_ON(&brainThread_);
  knownRows_.clear();
  SlotUpdate package;
  if (list) {
    for (const auto& info : *list) {
      ConnectionRow row = MakeConnectionRow(info);
      if (!knownRows_.contains(row.connectionId)) knownRows_.insert(row.connectionId, row);
      Place(package, row);
    }
  }
  model_->Post([package = std::move(package)](AbonentsTableModel& model) { model.ApplyReset(package); });
}

void ConnectionsManager::OnAbonentListUpdated(const std::shared_ptr<const ConversationList>& changed,
                                              const std::shared_ptr<const AbonentRefList>& removed) {
  DCHECK_RUN_ON(&brainThread_);
  SlotUpdate package;
  if (removed) {
    for (const auto& ref : *removed) {
      const QString id = QtCommon::WStringToQString(ref.Id);
      auto known = knownRows_.find(id);
      if (known == knownRows_.end()) continue;
      for (uint32_t slot : SlotsOf(*known)) package.slotActions[slot][id] = SlotUpdate::kRemove;
      // Gone from the list: a later relayout must not place it again.
      knownRows_.erase(known);
    }
  }
  if (changed) {
    for (const auto& info : *changed) {
      ConnectionRow row = MakeConnectionRow(info);
      const QString& id = row.connectionId;
      auto known = knownRows_.find(id);
      Place(package, row);
      if (known == knownRows_.end()) {
        knownRows_.insert(id, row);
        continue;
      }
      const auto& fresh = SlotsOf(row);
      const std::set<uint32_t> kept(fresh.begin(), fresh.end());
      for (uint32_t slot : SlotsOf(*known))
        if (!kept.contains(slot)) package.slotActions[slot][id] = SlotUpdate::kRemove;
      *known = std::move(row);
    }
  }
  model_->Post([package = std::move(package)](AbonentsTableModel& model) { model.ApplyUpdate(package); });
}

void ConnectionsManager::OnSipSessionInfoUpdated(
    std::shared_ptr<const CorvaneCommon::SipAbonentSessionInfo> info) {
  model_->Post([info = std::move(info)](AbonentsTableModel& model) { model.ApplySipSessionInfo(info); });
}

void ConnectionsManager::OnDesktopConfigChanged(const Storage::NotifyBatch& batch) {
  DCHECK_RUN_ON(&brainThread_);
  if (batch.size() != 1) return;
  auto previous = Storage::ValueCast<DesktopConfig>(batch.front().OldValue);
  auto next = Storage::ValueCast<DesktopConfig>(batch.front().NewValue);
  if (!previous || !next) return;
  if (IsNetworkConfigChanged(previous->Record(), next->Record())) {
    // The table waits for the new server's list.
    knownRows_.clear();
    model_->Post([](AbonentsTableModel& model) { model.ClearAll(); });
  }
  const AbonentsLayoutInfo& layout = next->Record().AbonentsLayout;
  if (layout.Columns != previous->Record().AbonentsLayout.Columns ||
      layout.Rows != previous->Record().AbonentsLayout.Rows) {
    // The whole list, so that slots the old grid could not show fill at once.
    SlotUpdate placement;
    for (const ConnectionRow& row : knownRows_) Place(placement, row);
    model_->Post([columns = int(layout.Columns), rows = int(layout.Rows),
                  placement = std::move(placement)](AbonentsTableModel& model) {
      model.Relayout(columns, rows, placement);
    });
  }
}

}  // namespace CrvDesktop
