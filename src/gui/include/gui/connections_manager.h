#pragma once
// Turns the core's abonent-list events into per-slot packages for the abonent table model and
// watches "DesktopConfig0" for network and layout changes. The handlers run on the brain thread; the
// model (owned here, living on the GUI thread) is reached only through posted work.
#include <QtCore/QHash>
#include <QtCore/QString>

#include <memory>

#include "base/sequence_checker.h"
#include "core/key_storage.h"
#include "desktop/desktop_events.h"
#include "gui/abonents_table_model.h"

namespace CrvDesktop {

class DesktopBrain;
class QmlBridge;

class ConnectionsManager {
 public:
  // GUI thread. Creates the model with the stored layout and listens to "DesktopConfig0".
  ConnectionsManager(DesktopBrain& brain, QmlBridge& bridge, cmn::Clock* clock = nullptr);
  ~ConnectionsManager();
  ConnectionsManager(const ConnectionsManager&) = delete;
  ConnectionsManager& operator=(const ConnectionsManager&) = delete;

  // Brain thread: events 24, 25 and 30.
  void OnAbonentListReset(const std::shared_ptr<const ConversationList>& list);
  void OnAbonentListUpdated(const std::shared_ptr<const ConversationList>& changed,
                            const std::shared_ptr<const AbonentRefList>& removed);
  void OnSipSessionInfoUpdated(std::shared_ptr<const CorvaneCommon::SipAbonentSessionInfo> info);

  // For the context property "_abonents_table_model" (GUI thread).
  AbonentsTableModel* Model() { return model_.get(); }

 private:
  void OnDesktopConfigChanged(const Storage::NotifyBatch& batch);

  DesktopBrain& brain_;
  std::unique_ptr<AbonentsTableModel> model_;
  os::SequenceChecker brainThread_;
  // The server's current list as rows, slots beyond the grid included.
  QHash<QString, ConnectionRow> knownRows_;
  uint64_t storageListener_ = 0;
};

}  // namespace CrvDesktop
