/*
 * Owns the grid model and carries changes of the operator view to it. The constructor sizes the
 * model from the stored layout and then starts watching; each change is turned into a call posted
 * to the model, which applies it in its own turn. The destructor undoes this in reverse.
 */
#include "gui/connections_manager.h"

#include "core/stored_value.h"
#include "desktop/desktop_brain.h"
#include "desktop/desktop_config.h"

namespace CrvDesktop {

ConnectionsManager::ConnectionsManager(DesktopBrain& brain, QmlBridge& bridge, cmn::Clock* clock)
    : brain_(brain) {
  AbonentsLayoutInfo layout;
  if (auto config = Storage::ValueCast<DesktopConfig>(
          brain_.GetStorageProxy()->GetValue(DesktopBrain::GetDesktopConfigKey())))
    layout = config->Record().AbonentsLayout;
  model_ = std::make_unique<AbonentsTableModel>(brain_, int(layout.Columns), int(layout.Rows), bridge,
                                                nullptr, clock);
  // Watching and reading the current list happen in one synchronous brain call, after model_
  // exists, because the callback posts to it. With no view the model simply stays empty.
  brain_.DoVoidFuncSync([this] {
    OperatorView* view = brain_.GetOperatorView();
    if (!view) return;
    watcher_ = view->Watch([this](const OperatorChange& change) { OnViewChanged(change); });
    // A list that arrived before the model existed.
    if (auto current = view->Current())
      model_->Post([current](AbonentsTableModel& model) { model.ApplyReset(current); });
  });
}

ConnectionsManager::~ConnectionsManager() {
  // Unwatching must finish before model_ is destroyed, or a late change would post to a model that
  // is gone.
  brain_.DoVoidFuncSync([this] {
    if (OperatorView* view = brain_.GetOperatorView(); view && watcher_) view->Unwatch(watcher_);
  });
  model_.reset();
}

void ConnectionsManager::OnViewChanged(const OperatorChange& change) {
  switch (change.kind) {
    case OperatorChange::Kind::kReset:
      model_->Post([snapshot = change.snapshot](AbonentsTableModel& model) { model.ApplyReset(snapshot); });
      break;
    case OperatorChange::Kind::kUpdate:
      // Captures copies, since the posted call may run after the change reference has ended.
      model_->Post([snapshot = change.snapshot, changed = change.changed](AbonentsTableModel& model) {
        model.ApplyUpdate(snapshot, changed);
      });
      break;
    case OperatorChange::Kind::kCleared:
      model_->Post([](AbonentsTableModel& model) { model.ClearAll(); });
      break;
    case OperatorChange::Kind::kLayout:
      // The whole list, so that slots the old grid could not show fill at once.
      model_->Post([columns = int(change.columns), rows = int(change.rows),
                    snapshot = change.snapshot](AbonentsTableModel& model) {
        model.Relayout(columns, rows, snapshot);
      });
      break;
  }
}

void ConnectionsManager::OnSipSessionInfoUpdated(
    std::shared_ptr<const CorvaneCommon::SipAbonentSessionInfo> info) {
  model_->Post([info = std::move(info)](AbonentsTableModel& model) { model.ApplySipSessionInfo(info); });
}

}  // namespace CrvDesktop
