#pragma once
// The abonent grid: rows x columns cells, one per slot (slot = row x columns + column), each showing
// the connections that the server placed in its slot, and the free-channel list of partners that
// stopped speaking to the operator. A cell holds its slot of the operator view's snapshot and what it
// shows of it. Lives on the GUI thread; the connections manager and the brain reach it only through
// Post.
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QVariantMap>

#include <atomic>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "base/clock.h"
#include "base/sequence_checker.h"
#include "core/event.h"
#include "desktop/operator_view.h"
#include "gui/abonents_model_interface.h"
#include "gui/connection_row.h"
#include "gui/gui_thread_queue.h"
#include "intercom/sip_records.h"

namespace CrvDesktop {

class DesktopBrain;
class QmlBridge;

class AbonentsTableModel : public AbonentsModelInterface {
  Q_OBJECT

 public:
  enum RoleNames {
    SlotRole = Qt::UserRole,  // 256
    InitializedRole,
    ConnectionIdRole,
    SlotNameRole,
    PartnerAbonentId,
    PartnerTypeRole,
    CellTypeRole,
    SelfIntercomConnectionStateRole,
    PartnerIntercomConnectionStateRole,
    PartnerNetStatusRole,
    PartnerCapsRole,
    PartnerDevTypeRole,
    SipDefaultDestAddrRole,
    SipStatusRole,
    PartnerDesktopSystemNameRole,
    SipAbonentId,
    SipStartTimeRole,
    SipEndTimeRole,
    SipCallStateRole,
    SipCallDirectionRole,
    SipCallRemoteUriRole,
    SipAccountUriRole,
    SipUserDestAddrRole,
    ChannelInGainRole,
    ChannelOutGainRole,
    OpenSipDialer,  // 281
  };
  Q_ENUM(RoleNames)

  struct FreeChannelEntry {
    QString abonentId;
    uint64_t since = 0;  // ms since 1970
    bool inactive = true;
  };

  // Subscribes to the brain's second tick and listens to "DesktopConfig0" (for the free-channel
  // timeout) until destroyed. clock: "now" of the free channel (null: the system clock).
  AbonentsTableModel(DesktopBrain& brain, int columns, int rows, QmlBridge& bridge, QObject* parent = nullptr,
                     cmn::Clock* clock = nullptr);
  ~AbonentsTableModel() override;

  // Any thread: runs fn on the model's thread, in posting order; dropped once the model is gone.
  void Post(std::function<void(AbonentsTableModel&)> fn);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QHash<int, QByteArray> roleNames() const override;

  QVariantMap freeChAbonent() const override { return freeChAbonent_; }
  void nextFreeChAbo() override;
  void prevFreeChAbo() override;
  void reopenDialerWindows() override;
  bool flashing() const override { return speakingCells_ > 0; }
  QObject* slotRow(int slot) override;

  // GUI thread, from the connections manager: the view's snapshots (null: nothing held).
  void ApplyReset(const std::shared_ptr<const OperatorSnapshot>& snapshot);
  // The listed slots of the snapshot changed.
  void ApplyUpdate(const std::shared_ptr<const OperatorSnapshot>& snapshot, const std::vector<uint32_t>& changed);
  void ApplySipSessionInfo(const std::shared_ptr<const CorvaneCommon::SipAbonentSessionInfo>& info);
  void ClearAll();
  // A grid of the new size holding the snapshot; slots beyond it are left out.
  void Relayout(int columns, int rows, const std::shared_ptr<const OperatorSnapshot>& snapshot);

  // Tests.
  const std::vector<FreeChannelEntry>& FreeChannels() const { return freeChannels_; }
  int FreeChannelIndex() const { return freeIndex_; }
  uint32_t InactivityTimeoutSec() const { return timeoutSec_; }

 private:
  struct CellInfo {
    std::optional<int> slot;
    // The slot's conversations in id order; null when none.
    std::shared_ptr<const OperatorSlot> conversations;
    QString slotName;
    QString partnerAbonentId;
    int partnerType = 0;
    int cellType = 0;
    int selfIcomConnState = 1;
    int partnerIcomConnState = 1;
    float channelInGain = 0.0f;
    float channelOutGain = 0.0f;
    int partnerNetStatus = 0;
    int partnerCaps = 1;
    int partnerDevType = 0;
    QString sipDefaultDestAddr;
    int sipStatus = 0;
    int partnerDesktopSystemName = 0;
    std::optional<QString> sipAbonentId;
    std::optional<QString> sipStartTime;
    std::optional<QString> sipEndTime;
    std::optional<int> sipCallState;
    std::optional<int> sipCallDirection;
    std::optional<QString> sipCallRemoteUri;
    std::optional<QString> sipAccountUri;
    std::optional<QString> sipUserDestAddr;
    bool openSipDialer = false;
    bool sipEndedInDialog = false;
    bool stale = false;
  };

  // Each role once: its name for QML, how a cell gives its value and, for roles signalled by value,
  // whether two cells differ in it. In role order.
  struct RoleField {
    int role;
    const char* name;
    QVariant (*value)(const CellInfo&);
    // Null: the role is signalled by ChangedRoles' own rules.
    bool (*differs)(const CellInfo&, const CellInfo&);
  };
  static const std::vector<RoleField>& RoleTable();

  // ApplyUpdate's work on the listed slots; true when a connection entered or left a cell. notify
  // false: the caller tells the view.
  bool ApplySlots(const OperatorSnapshot* snapshot, const std::vector<uint32_t>& changed, bool notify = true);
  static std::vector<CellInfo> BuildGrid(int columns, int rows);
  static void RecomputeCell(CellInfo& cell);
  static QList<int> ChangedRoles(const CellInfo& next, const CellInfo& current);
  static QVariant CellValue(const CellInfo& cell, int role);
  // The cell of a slot, or null when the slot lies outside the grid.
  CellInfo* CellOfSlot(uint32_t slot);
  QModelIndex IndexOfSlot(int slot) const;
  void ClearCells(bool notify);
  int FindFreeChannel(const QString& abonentId) const;
  void RefreshFreeChannel();
  void SelectFreeChannel(const QString& abonentId);
  void PruneFreeChannels();
  void NoteExpiring();
  uint64_t NowMs() const;
  // What a cell's change means beyond its roles: calls begun or ended, a dialer to open, the count
  // of speaking cells.
  void Announce(const CellInfo& before, const CellInfo& after);
  void CountSpeakingCells();
  void RefreshRows(int firstSlot, int lastSlot);

  os::SequenceChecker guiThread_{os::SequenceChecker::BindNow{}};
  DesktopBrain& brain_;
  QmlBridge& bridge_;
  cmn::Clock& clock_;
  int columns_;
  int rows_;
  std::vector<CellInfo> cells_;
  std::vector<FreeChannelEntry> freeChannels_;
  int freeIndex_ = -1;
  QVariantMap freeChAbonent_;
  uint32_t timeoutSec_ = 600;
  QHash<int, QByteArray> roleNames_;
  int speakingCells_ = 0;
  std::map<int, QPointer<QObject>> slotRows_;
  bool firstUpdateDone_ = false;
  // Set false on destruction (GUI thread); posted work checks it there before touching the model.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  GuiThreadQueue::Poster poster_;
  uint64_t storageListener_ = 0;
  Sync::SubscriptionHandle secondSubscription_;
  // Whether an inactive free channel waits for its time-out: only then does the second tick reach
  // the GUI thread. Written on the GUI thread, read on the brain's.
  std::shared_ptr<std::atomic<bool>> expiring_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace CrvDesktop
