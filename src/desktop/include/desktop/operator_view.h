#pragma once
// The operator's view of the conversations: the one table of what the server last sent, the key
// presses computed against it and sent from here, and immutable snapshots of it per slot that the
// GUI adopts on its own thread. Brain thread only; no lock.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/sequence_checker.h"
#include "desktop/connections_controller.h"
#include "desktop/desktop_events.h"

namespace CrvDesktop {

struct DesktopConfig;

// The conversations placed in one slot, in id order (UTF-16 code units, a shorter prefix first).
struct OperatorSlot {
  uint32_t slot = 0;
  std::vector<ConnectionsController::Record> conversations;
};

// The whole table by slot, as the server last sent it; never changed once published.
struct OperatorSnapshot {
  // In slot order; only slots that hold a conversation.
  std::vector<std::shared_ptr<const OperatorSlot>> filled;
  // Null when the slot holds nothing.
  std::shared_ptr<const OperatorSlot> Find(uint32_t slot) const;
};

// One published change of the view.
struct OperatorChange {
  enum class Kind {
    kReset,    // a new list from the server
    kUpdate,   // the slots in `changed` changed
    kCleared,  // another server was configured: the table waits for its list
    kLayout,   // the grid is now columns x rows
  };
  Kind kind = Kind::kUpdate;
  std::shared_ptr<const OperatorSnapshot> snapshot;
  // kUpdate: every slot that a record of the message left or entered, or whose record it replaced.
  std::vector<uint32_t> changed;
  uint32_t columns = 0, rows = 0;
};

// Where the view's requests go: one server message each (the server message controller).
class OperatorRequestSink {
 public:
  virtual ~OperatorRequestSink() = default;
  virtual void SendStateChanges(const std::vector<SelfIntercomStateChange>& changes) = 0;
  virtual void SendChannelGains(const std::vector<ChannelGainChange>& changes) = 0;
  virtual void SendOffPartners(const std::vector<OffPartner>& partners) = 0;
};

class OperatorView {
 public:
  using Watcher = std::function<void(const OperatorChange&)>;

  OperatorView();

  // The server's lists. A null list empties the table.
  void Reset(const std::shared_ptr<const ConversationList>& list);
  void Update(const std::shared_ptr<const ConversationList>& changed,
              const std::shared_ptr<const AbonentRefList>& removed);
  // After the stored configuration changed: another server empties the table, a new grid size is
  // published (in that order).
  void OnConfigChanged(const DesktopConfig& previous, const DesktopConfig& current);

  // Key presses, computed against the table and sent at once; nothing is sent when nothing would change.
  void PressSlotListen(uint32_t slot);
  void PressSlotSpeak(uint32_t slot);
  void PressConnectionListen(const std::wstring& connectionId);
  void PressConnectionSpeak(const std::wstring& connectionId);
  void MoveConnections(uint32_t sourceSlot, uint32_t targetSlot);
  void OffPartners(uint32_t slot);
  void ChangeChannelGains(uint32_t slot, std::optional<float> inGain, std::optional<float> outGain);

  // Null until the first list arrived (or after the table was cleared for another server).
  std::shared_ptr<const OperatorSnapshot> Current() const { return _current; }
  // The watcher is called on the brain thread for every change after this call. Brain thread, or
  // before it started.
  uint64_t Watch(Watcher watcher);
  void Unwatch(uint64_t id);
  // Null: requests are dropped (no server side).
  void SetRequestSink(OperatorRequestSink* sink) { _sink = sink; }

  const ConnectionsController& Table() const { return _table; }

 private:
  void _SendStateChanges(const ConnectionsController::ConversationList& copies, bool withSlot);
  std::shared_ptr<const OperatorSlot> _BuildSlot(uint32_t slot) const;
  void _Publish(OperatorChange change);

  os::SequenceChecker _brainThread;
  ConnectionsController _table;
  std::shared_ptr<const OperatorSnapshot> _current;
  OperatorRequestSink* _sink = nullptr;
  std::map<uint64_t, Watcher> _watchers;
  uint64_t _nextWatcher = 1;
};

}  // namespace CrvDesktop
