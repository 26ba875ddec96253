#pragma once
// Adapts the operator view (desktop, brain thread) to the abonent table model (GUI thread): the
// view's snapshots and changes are posted to the model, which adopts them; the model reads the
// view's current snapshot when it attaches, so no list is missed. Also forwards the SIP session
// information of event 30.
#include <memory>

#include "desktop/desktop_events.h"
#include "gui/abonents_table_model.h"

namespace CrvDesktop {

class DesktopBrain;
class QmlBridge;

class ConnectionsManager {
 public:
  // GUI thread. Creates the model with the stored layout and watches the brain's operator view.
  ConnectionsManager(DesktopBrain& brain, QmlBridge& bridge, cmn::Clock* clock = nullptr);
  ~ConnectionsManager();
  ConnectionsManager(const ConnectionsManager&) = delete;
  ConnectionsManager& operator=(const ConnectionsManager&) = delete;

  // Brain thread: event 30.
  void OnSipSessionInfoUpdated(std::shared_ptr<const CorvaneCommon::SipAbonentSessionInfo> info);

  // For the singleton "AbonentsTableModel" (GUI thread).
  AbonentsTableModel* Model() { return model_.get(); }

 private:
  // Brain thread.
  void OnViewChanged(const OperatorChange& change);

  DesktopBrain& brain_;
  std::unique_ptr<AbonentsTableModel> model_;
  uint64_t watcher_ = 0;
};

}  // namespace CrvDesktop
