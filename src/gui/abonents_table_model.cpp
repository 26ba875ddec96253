/*
 * Backs a QML grid of intercom slots, where a cell shows the conversations that an operator
 * snapshot places in its slot. Snapshots come in through ApplyUpdate, ApplyReset or Relayout;
 * RecomputeCell turns the conversations into display fields, ChangedRoles picks the roles to
 * signal, and Announce reports calling, flashing and dialer changes. Beside the grid the model
 * keeps a list of partners who recently stopped speaking, one of which is offered as the reply
 * target, and per-slot property maps that mirror the cells. Cells and lists belong to the GUI
 * thread; brain-thread callbacks post to it and share just the alive_ and expiring_ flags.
 */
#include "gui/abonents_table_model.h"

#include <QtQml/QQmlEngine>
#include <QtQml/QQmlPropertyMap>

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

#include "core/stored_value.h"
#include "desktop/desktop_brain.h"
#include "desktop/desktop_config.h"
#include "gui/qml_bridge.h"
#include "storage_change.h"
#include "json/value.h"
#include "uicommon/core_ui_enum_maps.h"
#include "uicommon/qstring_convert.h"
#include "uicommon/ui_enums.h"

namespace CrvDesktop {

namespace {

namespace UiE = CorvaneCommon::Ui;
using CoreState = CorvaneCommon::IntercomConnectionState;

// Reported as the slot number by a cell that has no slot.
constexpr int kNoSlot = 1000;
// Cells hold enum values as plain ints, so these constants are ints too and compare with the
// fields directly.
constexpr int kUiOff = static_cast<int>(UiE::IntercomConnectionState::Off);
constexpr int kUiDialog = static_cast<int>(UiE::IntercomConnectionState::Dialog);
constexpr int kUiSpeak = static_cast<int>(UiE::IntercomConnectionState::Speak);
constexpr int kGroup = static_cast<int>(UiE::AbonentType::Group);
constexpr int kSipOnline = static_cast<int>(UiE::SipStatus::Online);
constexpr int kSipConnecting = static_cast<int>(UiE::SipStatus::Connecting);
constexpr int kSipConversation = static_cast<int>(UiE::SipStatus::Conversation);
constexpr auto kNetConnected = UiE::IntercomNetworkStatus::NetConnected;
constexpr auto kWithControl = UiE::IntercomPartnerCaps::WithControl;

// Gives an int field its enum type back, so that QML receives a typed enum value and not a bare
// number.
template <typename E>
QVariant EnumValue(int value) {
  return QVariant::fromValue(static_cast<E>(value));
}

// Folds the state of one side, the operator's or the partner's, over all records into a single UI
// state. The fold starts from Off, so an empty list yields the UI value of Off.
int MergedUiState(const std::vector<ConnectionsController::Record>& records, bool self) {
  CoreState merged = CoreState::Off;
  for (const auto& record : records)
    CorvaneCommon::MergeConnectState(
        merged, (self ? record->SelfIntercomState : record->PartnerIntercomState).GetConnectState());
  return static_cast<int>(UiE::intercomConnectionStateMap().ToUi(merged));
}

// A missing slot and a slot without conversations both count as 0, so the rest of the code has one
// notion of an empty cell.
size_t CountOf(const std::shared_ptr<const OperatorSlot>& slot) { return slot ? slot->conversations.size() : 0; }

QString FirstId(const std::shared_ptr<const OperatorSlot>& slot) {
  return CountOf(slot) ? QtCommon::WStringToQString(slot->conversations.front()->ConnectionId) : QString();
}

// Exact comparison: a NaN gain always differs.
template <auto Member, class Cell>
bool Differs(const Cell& next, const Cell& current) {
  return !(next.*Member == current.*Member);
}

// A configured size that does not fit an int counts as none.
int GridSize(int value) { return std::max(value, 0); }

// Dialog counts as speaking as well, because both sides talk in it.
bool Speaks(int uiState) { return uiState == kUiSpeak || uiState == kUiDialog; }

}  // namespace

// A null clock selects the system clock. The model listens to its own dataChanged and modelReset
// signals, so code that changes a cell has to emit one of them or the slot rows go out of date.
AbonentsTableModel::AbonentsTableModel(DesktopBrain& brain, int columns, int rows, QmlBridge& bridge,
                                       QObject* parent, cmn::Clock* clock)
    : AbonentsModelInterface(parent),
      brain_(brain),
      bridge_(bridge),
      clock_(clock ? *clock : cmn::SystemClock()),
      columns_(GridSize(columns)),
      rows_(GridSize(rows)),
      cells_(BuildGrid(columns_, rows_)),
      poster_(bridge.guiQueue().poster()) {
  // The names come from the same table that data() reads, so a role has a name exactly when it has
  // a value.
  for (const RoleField& field : RoleTable()) roleNames_.insert(field.role, QByteArray(field.name));
  RefreshFreeChannel();
  // Every change the view hears reaches the slot rows too.
  connect(this, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& from, const QModelIndex& to) {
            // Turns the corners of the changed rectangle into slot numbers: with 4 columns, row 1,
            // column 2 is slot 6.
            if (!slotRows_.empty())
              RefreshRows(from.row() * columns_ + from.column(), to.row() * columns_ + to.column());
          });
  // A reset can change the grid size, so rows of slots that left or joined the grid need new
  // values too.
  connect(this, &QAbstractItemModel::modelReset, this,
          [this] { RefreshRows(0, std::numeric_limits<int>::max()); });

  if (auto config = Storage::ValueCast<DesktopConfig>(
          brain_.GetStorageProxy()->GetValue(DesktopBrain::GetDesktopConfigKey())))
    timeoutSec_ = config->Record().FreeChannelInactivityTimeoutSec;

  // Brain thread: both only post to the GUI thread, where alive_ is checked.
  secondSubscription_ =
      brain_.Subscribe(Sync::EventIdNewSecond, [this, alive = alive_, expiring = expiring_,
                                                post = poster_](const Sync::Event&) {
        // Skips the post to the GUI thread in the seconds when no free channel is waiting to
        // expire.
        if (!*expiring) return;
        post([this, alive] {
          if (*alive) PruneFreeChannels();
        });
      });
  brain_.DoVoidFuncSync([&] {
    storageListener_ = brain_.GetStorage()->AddKeyChangeListener(
        DesktopBrain::GetDesktopConfigKey(),
        [this, alive = alive_, post = poster_](const Storage::NotifyBatch& batch) {
          // The timeout is copied out here, so the posted function carries a number and does not
          // depend on the config record.
          auto config = ChangedRecord<DesktopConfig>(batch);
          if (!config) return;
          const uint32_t timeout = config->Record().FreeChannelInactivityTimeoutSec;
          post([this, alive, timeout] {
            if (*alive) timeoutSec_ = timeout;
          });
        });
  });
}

// The flag is cleared first: functions already queued hold their own reference to it, find false
// and leave the dead object alone. Then the storage listener and the subscription are removed, so
// no new ones get queued.
AbonentsTableModel::~AbonentsTableModel() {
  *alive_ = false;
  const uint64_t listener = storageListener_;
  brain_.DoVoidFuncSync([this, listener] { brain_.GetStorage()->RemoveChangeListener(listener); });
  brain_.Unsubscribe(secondSubscription_);
}

// Runs fn on the GUI thread with the model, or drops it if the model has been destroyed by then.
void AbonentsTableModel::Post(std::function<void(AbonentsTableModel&)> fn) {
  poster_([this, alive = alive_, fn = std::move(fn)] {
    if (*alive) fn(*this);
  });
}

// Cells lie row by row and the index equals the slot number: in a grid of 4 columns, row 2, column
// 1 is slot 9. Both sizes must be non-negative, which GridSize sees to; they are widened before
// multiplying so that the product does not overflow an int.
std::vector<AbonentsTableModel::CellInfo> AbonentsTableModel::BuildGrid(int columns, int rows) {
  std::vector<CellInfo> grid(size_t(columns) * size_t(rows));
  for (size_t i = 0; i < grid.size(); ++i) grid[i].slot = int(i);
  return grid;
}

// Zero under a valid parent, as Qt expects of a table whose cells have no children.
int AbonentsTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int AbonentsTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columns_;
}

QVariant AbonentsTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rows_ || index.column() < 0 ||
      index.column() >= columns_ || !roleNames_.contains(role))
    return {};
  return CellValue(cells_[size_t(index.row()) * size_t(columns_) + size_t(index.column())], role);
}

// Single source for role names, values and comparisons. Entries must stand in the order of the
// role numbers without gaps from SlotRole on, because CellValue uses the role as an index. A null
// comparison marks a role that ChangedRoles handles by its own rule; a new field without one would
// not be signalled when it changes.
const std::vector<AbonentsTableModel::RoleField>& AbonentsTableModel::RoleTable() {
  using C = CellInfo;
  static const std::vector<RoleField> table = {
      {SlotRole, "slotNumber", [](const C& c) -> QVariant { return c.slot.value_or(kNoSlot); }, nullptr},
      {InitializedRole, "initialized", [](const C& c) -> QVariant { return CountOf(c.conversations) > 0; }, nullptr},
      {ConnectionIdRole, "connectionId", [](const C& c) -> QVariant { return FirstId(c.conversations); }, nullptr},
      {SlotNameRole, "slotName", [](const C& c) -> QVariant { return c.slotName; }, &Differs<&C::slotName>},
      {PartnerAbonentId, "partnerAbonentId", [](const C& c) -> QVariant { return c.partnerAbonentId; },
       &Differs<&C::partnerAbonentId>},
      {PartnerTypeRole, "partnerType", [](const C& c) { return EnumValue<UiE::AbonentType>(c.partnerType); },
       &Differs<&C::partnerType>},
      {CellTypeRole, "cellType", [](const C& c) { return EnumValue<UiE::AbonentCellType>(c.cellType); },
       &Differs<&C::cellType>},
      {SelfIntercomConnectionStateRole, "selfIcomConnState",
       [](const C& c) { return EnumValue<UiE::IntercomConnectionState>(c.selfIcomConnState); },
       &Differs<&C::selfIcomConnState>},
      {PartnerIntercomConnectionStateRole, "partnerIcomConnState",
       [](const C& c) { return EnumValue<UiE::IntercomConnectionState>(c.partnerIcomConnState); },
       &Differs<&C::partnerIcomConnState>},
      {PartnerNetStatusRole, "partnerNetStatus",
       [](const C& c) { return EnumValue<UiE::IntercomNetworkStatus>(c.partnerNetStatus); },
       &Differs<&C::partnerNetStatus>},
      {PartnerCapsRole, "partnerCaps", [](const C& c) { return EnumValue<UiE::IntercomPartnerCaps>(c.partnerCaps); },
       &Differs<&C::partnerCaps>},
      {PartnerDevTypeRole, "partnerDevType", [](const C& c) { return EnumValue<UiE::DeviceType>(c.partnerDevType); },
       &Differs<&C::partnerDevType>},
      {SipDefaultDestAddrRole, "sipDefaultDestAddr", [](const C& c) -> QVariant { return c.sipDefaultDestAddr; },
       &Differs<&C::sipDefaultDestAddr>},
      {SipStatusRole, "sipStatus", [](const C& c) { return EnumValue<UiE::SipStatus>(c.sipStatus); },
       &Differs<&C::sipStatus>},
      {PartnerDesktopSystemNameRole, "partnerDesktopSystemName",
       [](const C& c) { return EnumValue<UiE::SystemName>(c.partnerDesktopSystemName); },
       &Differs<&C::partnerDesktopSystemName>},
      {SipAbonentId, "sipAbonentId", [](const C& c) -> QVariant { return c.sipAbonentId.value_or(QString()); },
       &Differs<&C::sipAbonentId>},
      {SipStartTimeRole, "sipStartTime", [](const C& c) -> QVariant { return c.sipStartTime.value_or(QString()); },
       &Differs<&C::sipStartTime>},
      {SipEndTimeRole, "sipEndTime", [](const C& c) -> QVariant { return c.sipEndTime.value_or(QString()); },
       &Differs<&C::sipEndTime>},
      {SipCallStateRole, "sipCallState",
       [](const C& c) { return EnumValue<UiE::SipCallState>(c.sipCallState.value_or(0)); },
       &Differs<&C::sipCallState>},
      {SipCallDirectionRole, "sipCallDirection",
       [](const C& c) { return EnumValue<UiE::SipCallDirection>(c.sipCallDirection.value_or(0)); },
       &Differs<&C::sipCallDirection>},
      {SipCallRemoteUriRole, "sipCallRemoteUri",
       [](const C& c) -> QVariant { return c.sipCallRemoteUri.value_or(QString()); }, &Differs<&C::sipCallRemoteUri>},
      {SipAccountUriRole, "sipAccountUri", [](const C& c) -> QVariant { return c.sipAccountUri.value_or(QString()); },
       &Differs<&C::sipAccountUri>},
      {SipUserDestAddrRole, "sipUserDestAddr",
       [](const C& c) -> QVariant { return c.sipUserDestAddr.value_or(QString()); }, &Differs<&C::sipUserDestAddr>},
      {ChannelInGainRole, "channelInGain", [](const C& c) -> QVariant { return c.channelInGain; },
       &Differs<&C::channelInGain>},
      {ChannelOutGainRole, "channelOutGain", [](const C& c) -> QVariant { return c.channelOutGain; },
       &Differs<&C::channelOutGain>},
      {OpenSipDialer, "openSipDialer", [](const C& c) -> QVariant { return c.openSipDialer; }, nullptr},
  };
  return table;
}

// The position in the table is the distance from SlotRole: SlotRole + 3 reads the fourth entry,
// "slotName". Roles outside the table give an invalid QVariant.
QVariant AbonentsTableModel::CellValue(const CellInfo& c, int role) {
  const auto& table = RoleTable();
  const int at = role - SlotRole;
  if (at < 0 || at >= int(table.size())) return {};
  return table[size_t(at)].value(c);
}

// The SIP address typed by the operator is the one writable role. RecomputeCell does not touch
// that field, so the address outlives ordinary updates of the slot.
bool AbonentsTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  DCHECK_RUN_ON(&guiThread_);
  if (role != SipUserDestAddrRole || !index.isValid() || index.row() < 0 || index.row() >= rows_ ||
      index.column() < 0 || index.column() >= columns_)
    return false;
  cells_[size_t(index.row()) * size_t(columns_) + size_t(index.column())].sipUserDestAddr = value.toString();
  emit dataChanged(index, index, {SipUserDestAddrRole});
  return true;
}

QHash<int, QByteArray> AbonentsTableModel::roleNames() const { return roleNames_; }

// Derives the display fields from the cell's conversations, and does nothing unless the cell is
// marked stale. Whoever replaces the conversations must set that mark. The typed SIP address, the
// SIP session details and openSipDialer come from elsewhere and stay as they are.
void AbonentsTableModel::RecomputeCell(CellInfo& c) {
  if (!c.stale) return;
  const size_t n = CountOf(c.conversations);
  // An empty list for the reference below to bind to, so the loops work on an empty cell without a
  // null check.
  const std::vector<ConnectionsController::Record> none;
  const auto& records = n ? c.conversations->conversations : none;
  const std::optional<ConnectionRow> firstRow = n ? std::optional(MakeConnectionRow(*records.front())) : std::nullopt;
  const ConnectionRow* first = firstRow ? &*firstRow : nullptr;
  // Must be read before sipStatus is overwritten below; the check for an ended call needs the old
  // and the new value.
  const int oldSip = c.sipStatus;
  if (!first) {
    // The name falls back from the connection's name to its id and then to a fixed text, so a
    // filled cell does not appear nameless.
    c.slotName.clear();
  } else if (!first->name.isEmpty()) {
    c.slotName = first->name;
  } else if (!first->connectionId.isEmpty()) {
    c.slotName = first->connectionId;
  } else {
    c.slotName = QStringLiteral("Unnamed connection");
  }
  // Names a partner only when there is exactly one and it is not a group. Free channels are
  // matched by this id, so group cells, with their empty id, do not take part in them.
  c.partnerAbonentId = n == 1 && first->partnerType != kGroup ? first->partnerAbonentId : QString();
  // Two or more conversations show as a group whatever their own types are: none gives 0, one
  // gives its own type, three give kGroup.
  c.partnerType = n == 0 ? 0 : n == 1 ? first->partnerType : kGroup;
  c.cellType = first ? first->cellType : 0;
  c.selfIcomConnState = n ? MergedUiState(records, true) : kUiOff;
  c.partnerIcomConnState = n ? MergedUiState(records, false) : kUiOff;
  const auto any = [&](auto pred) { return std::any_of(records.begin(), records.end(), pred); };
  // Only the first conversation is converted whole; the others only as far as these two need.
  c.partnerNetStatus =
      any([](const auto& r) { return UiE::intercomNetworkStatusMap().ToUi(r->PartnerStatus) == kNetConnected; }) ? 1 : 0;
  // The two numbers run opposite ways: a match sets partnerNetStatus to 1 but partnerCaps to 0. An
  // empty cell therefore gets 0 and 1.
  c.partnerCaps =
      any([](const auto& r) { return UiE::intercomPartnerCapsMap().ToUi(r->PartnerInfo.Caps) == kWithControl; }) ? 0 : 1;
  // Device, SIP and system fields describe one partner, so they are blank for a group. The gains
  // further down are taken from the first conversation even then.
  c.partnerDevType = n == 1 ? first->devType : 0;
  c.sipAbonentId = n == 1 ? first->sipAbonentId : QString();
  c.sipDefaultDestAddr = n == 1 ? first->sipDefaultDestAddr : QString();
  c.sipStatus = n == 1 ? first->sipStatus : 0;
  c.partnerDesktopSystemName = n == 1 ? first->desktopSystemName : 0;
  c.channelInGain = first ? first->inGain : 0.0f;
  c.channelOutGain = first ? first->outGain : 0.0f;
  // True when a call that was connecting or in conversation ends while the operator is in dialog:
  // Conversation to Online sets it, Connecting to Conversation does not. It reads the new
  // selfIcomConnState, so that must be computed first; an emptied cell is Off and gives false.
  c.sipEndedInDialog = (oldSip == kSipConnecting || oldSip == kSipConversation) && c.sipStatus != oldSip &&
                       c.sipStatus != kSipConversation && c.selfIcomConnState == kUiDialog;
  c.stale = false;
}

// Lists the roles to signal when current is replaced by next. An empty list means the view needs
// no signal.
QList<int> AbonentsTableModel::ChangedRoles(const CellInfo& next, const CellInfo& current) {
  QList<int> roles;
  // When a cell goes from empty to filled or back, every role with a comparison is reported, even
  // where the values happen to match.
  const bool filling = (CountOf(next.conversations) == 0) != (CountOf(current.conversations) == 0);
  if (filling) {
    roles = {InitializedRole, SlotRole, ConnectionIdRole};
  } else if (FirstId(next.conversations) != FirstId(current.conversations)) {
    // The view calls with this id, so a new first connection must reach it.
    roles.append(ConnectionIdRole);
  }
  for (const RoleField& field : RoleTable())
    if (field.differs && (filling || field.differs(next, current))) roles.append(field.role);
  // Depends on next alone: a set flag is reported again even if it was set before.
  if (next.openSipDialer) roles.append(OpenSipDialer);
  return roles;
}

// Returns null for a slot outside the grid, so callers must check. With 4 columns and 3 rows, slot
// 7 is row 1, column 3, while slot 12 falls in row 3 and gives null.
AbonentsTableModel::CellInfo* AbonentsTableModel::CellOfSlot(uint32_t slot) {
  if (columns_ <= 0 || rows_ <= 0) return nullptr;
  const uint32_t row = slot / uint32_t(columns_);
  if (row >= uint32_t(rows_)) return nullptr;
  return &cells_[size_t(row) * size_t(columns_) + slot % uint32_t(columns_)];
}

// Without columns the division would be by zero, so an invalid index is returned.
QModelIndex AbonentsTableModel::IndexOfSlot(int slot) const {
  if (columns_ <= 0) return {};
  return index(slot / columns_, slot % columns_);
}

// At most one entry can match, because ApplySlots removes a partner's old entry before adding a
// new one. Returns -1 if there is none.
int AbonentsTableModel::FindFreeChannel(const QString& abonentId) const {
  for (size_t i = 0; i < freeChannels_.size(); ++i)
    if (freeChannels_[i].abonentId == abonentId) return int(i);
  return -1;
}

uint64_t AbonentsTableModel::NowMs() const {
  const auto since = clock_.UtcNow().time_since_epoch();
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void AbonentsTableModel::ApplyUpdate(const std::shared_ptr<const OperatorSnapshot>& snapshot,
                                     const std::vector<uint32_t>& changed) {
  DCHECK_RUN_ON(&guiThread_);
  // The settings check depends on where the connections are, not on their states or gains.
  if (ApplySlots(snapshot.get(), changed)) bridge_.recheckSettings();
}

// Builds the new content of each listed slot aside, compares it with the old, then stores it and
// signals. A null snapshot empties the listed slots. Returns true if a conversation entered or
// left a cell, false if records were merely replaced. With notify false the caller has to emit
// dataChanged and call Announce itself, as ApplyReset does.
bool AbonentsTableModel::ApplySlots(const OperatorSnapshot* snapshot, const std::vector<uint32_t>& changed,
                                    bool notify) {
  const auto slotOf = [snapshot](uint32_t slot) {
    return snapshot ? snapshot->Find(slot) : std::shared_ptr<const OperatorSlot>();
  };
  bool dialerCheck = false;
  if (!firstUpdateDone_) {
    firstUpdateDone_ = true;
    // A set, so one connection shown in two slots counts once. The dialer opens on startup only if
    // exactly one connection has a SIP abonent; this is looked at in the first call alone.
    std::set<std::wstring> withSip;
    for (uint32_t slot : changed)
      if (auto held = slotOf(slot))
        for (const auto& record : held->conversations)
          if (record->SipAbonent && !record->SipAbonent->AbonentId.empty()) withSip.insert(record->ConnectionId);
    dialerCheck = bridge_.settings()->rows()->value(QStringLiteral("openDialerOnStartup")).toBool() && withSip.size() == 1;
  }
  bool refresh = false;
  bool placementChanged = false;
  for (uint32_t slot : changed) {
    CellInfo* cell = CellOfSlot(slot);
    if (!cell) continue;
    // Starting from a copy keeps the fields that RecomputeCell leaves alone, such as the typed SIP
    // address.
    CellInfo next = *cell;
    next.conversations = slotOf(slot);
    next.stale = true;
    // The partner before this update: the free-channel steps below concern who was in the cell,
    // and that id may be gone afterwards.
    const QString shownPartner = cell->partnerAbonentId;
    // Each id that left the cell, or whose record the view replaced, in id order (both lists are).
    static const std::vector<ConnectionsController::Record> kNone;
    const auto& heldList = cell->conversations ? cell->conversations->conversations : kNone;
    const auto& freshList = next.conversations ? next.conversations->conversations : kNone;
    auto held = heldList.begin();
    auto fresh = freshList.begin();
    // Walks both lists in step, which works only while they share the KeyLess order. With A, B
    // held and B, C fresh, A comes out as gone, B as a pair to compare and C as new.
    while (held != heldList.end() || fresh != freshList.end()) {
      const bool heldFirst = fresh == freshList.end() ||
                             (held != heldList.end() && JSON::KeyLess::Less((*held)->ConnectionId, (*fresh)->ConnectionId));
      const bool freshFirst = !heldFirst && (held == heldList.end() ||
                                             JSON::KeyLess::Less((*fresh)->ConnectionId, (*held)->ConnectionId));
      const ConnectionsController::Record* before = freshFirst ? nullptr : &*held++;
      const ConnectionsController::Record* after = heldFirst ? nullptr : &*fresh++;
      if (before && after && *before == *after) continue;
      if (after) {
        // The partner has just stopped speaking and the operator's mode allows an answer, so the
        // partner becomes the current reply target.
        if (before && (*before)->PartnerIntercomState.IsSpeaking() && !(*after)->PartnerIntercomState.IsSpeaking() &&
            CorvaneCommon::CanSpeakInOperationMode((*before)->SelfIntercomState.GetOperationMode()) &&
            !shownPartner.isEmpty()) {
          if (int at = FindFreeChannel(shownPartner); at >= 0)
            freeChannels_.erase(freeChannels_.begin() + at);
          // The old entry is erased first, which avoids duplicates and makes this one the newest:
          // if A stops speaking in A, B, the list becomes B, A with index 1 selected.
          freeChannels_.push_back({shownPartner, NowMs(), true});
          freeIndex_ = int(freeChannels_.size()) - 1;
        }
        placementChanged |= !before;
        // The reply target's own cell is changing. The refresh waits until after the loop, because
        // cells_ still holds the old content here.
        if (freeIndex_ >= 0 && freeIndex_ < int(freeChannels_.size()) &&
            freeChannels_[size_t(freeIndex_)].abonentId == shownPartner)
          refresh = true;
      } else {
        if (freeIndex_ >= 0 && freeIndex_ < int(freeChannels_.size())) {
          if (int at = FindFreeChannel(shownPartner); at >= 0) {
            // Erasing shifts positions, so the selection is remembered by id: if A leaves A, B, C
            // while C is selected, C moves from index 2 to 1. If the selected partner is the one
            // leaving, SelectFreeChannel falls back to the newest entry.
            const QString current = freeChannels_[size_t(freeIndex_)].abonentId;
            freeChannels_.erase(freeChannels_.begin() + at);
            SelectFreeChannel(current);
          }
        }
        placementChanged = true;
      }
    }
    // Must run before the steps below, which read the new partner, SIP status and connection
    // state.
    RecomputeCell(next);
    next.openSipDialer =
        dialerCheck && next.sipAbonentId && !next.sipAbonentId->isEmpty() && next.sipStatus == kSipOnline;
    // While the operator speaks to this partner the entry cannot expire. Otherwise any processed
    // change of the slot restarts its waiting time.
    if (int at = next.partnerAbonentId.isEmpty() ? -1 : FindFreeChannel(next.partnerAbonentId); at >= 0) {
      auto& entry = freeChannels_[size_t(at)];
      const auto core =
          UiE::intercomConnectionStateMap().ToCore(UiE::IntercomConnectionState(next.selfIcomConnState));
      if (CorvaneCommon::IsSpeakState(core)) {
        entry.inactive = false;
      } else {
        entry.since = NowMs();
        entry.inactive = true;
      }
    }
    // Compared before the exchange, while the old cell is still in place.
    const QList<int> roles = notify ? ChangedRoles(next, *cell) : QList<int>();
    // The new cell is stored before any signal goes out, because directly connected receivers, the
    // slot rows among them, read cells_ during the emit.
    const CellInfo before = std::exchange(*cell, std::move(next));
    if (!roles.isEmpty()) {
      const QModelIndex at = IndexOfSlot(int(slot));
      emit dataChanged(at, at, roles);
    }
    if (notify) Announce(before, *cell);
    // The speak key is operated for the operator when a SIP call ends while in dialog.
    if (cell->sipEndedInDialog && cell->slot) bridge_.changeSlotSpeakState(*cell->slot);
  }
  if (refresh) RefreshFreeChannel();
  // The loop may have changed inactive flags without refreshing the reply target, so the shared
  // flag is updated here as well.
  NoteExpiring();
  return placementChanged;
}

void AbonentsTableModel::ApplyReset(const std::shared_ptr<const OperatorSnapshot>& snapshot) {
  DCHECK_RUN_ON(&guiThread_);
  // The view is told only how the new list differs from what it shows: a cell filled before and
  // after never reads empty, so the view keeps its content instead of building it anew (a whole
  // grid built anew kept the old names on screen for seconds).
  const std::vector<CellInfo> shown = cells_;
  // ApplySlots visits filled slots only, so the others must be emptied first. Starting from empty
  // cells also means that no partner appears to have stopped speaking, and no free channel is
  // added.
  ClearCells(false);
  freeChannels_.clear();
  RefreshFreeChannel();
  std::vector<uint32_t> filled;
  if (snapshot)
    for (const auto& held : snapshot->filled) filled.push_back(held->slot);
  ApplySlots(snapshot.get(), filled, false);
  // Compares with the copy taken at the start, so a slot with the same content before and after
  // gets no signal.
  for (size_t i = 0; i < cells_.size(); ++i) {
    const QList<int> roles = ChangedRoles(cells_[i], shown[i]);
    if (roles.isEmpty()) continue;
    const QModelIndex at = index(int(i) / columns_, int(i) % columns_);
    emit dataChanged(at, at, roles);
    Announce(shown[i], cells_[i]);
  }
  bridge_.recheckSettings();
}

// Only the slot number survives; the typed address and the SIP session details go with the rest.
void AbonentsTableModel::ClearCells(bool notify) {
  std::vector<CellInfo> shown;
  if (notify) shown = cells_;
  for (CellInfo& cell : cells_) {
    CellInfo empty;
    empty.slot = cell.slot;
    cell = std::move(empty);
  }
  // An empty role list tells Qt views that all roles may have changed. An empty grid has no corner
  // cells to name, hence the check.
  if (notify && !cells_.empty()) emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1), {});
  for (size_t i = 0; i < shown.size(); ++i) Announce(shown[i], cells_[i]);
}

void AbonentsTableModel::ClearAll() {
  DCHECK_RUN_ON(&guiThread_);
  ClearCells(true);
  freeChannels_.clear();
  RefreshFreeChannel();
}

// Slots keep their numbers but move on screen: slot 5 is row 1, column 1 with 4 columns, and row
// 0, column 5 with 6. Cells are rebuilt from the snapshot, so typed addresses and SIP session
// details are not carried over.
void AbonentsTableModel::Relayout(int columns, int rows, const std::shared_ptr<const OperatorSnapshot>& snapshot) {
  DCHECK_RUN_ON(&guiThread_);
  columns = GridSize(columns);
  rows = GridSize(rows);
  std::vector<CellInfo> grid = BuildGrid(columns, rows);
  if (columns > 0 && snapshot) {
    for (const auto& held : snapshot->filled) {
      // Slots beyond the new grid are left out: with 4 columns and 2 rows, slot 8 gives 8 / 4 = 2
      // and is skipped. This check is what keeps the index below within the grid.
      if (int64_t(held->slot) / columns >= rows) continue;
      CellInfo& cell = grid[held->slot];
      cell.conversations = held;
      cell.stale = true;
    }
  }
  for (CellInfo& cell : grid) RecomputeCell(cell);
  // The grid was finished beforehand, so sizes and cells change together between the two reset
  // calls and views do not see one without the other.
  beginResetModel();
  columns_ = columns;
  rows_ = rows;
  std::vector<CellInfo> shown = std::exchange(cells_, std::move(grid));
  endResetModel();
  // Slots of either grid; a slot the new grid lacks reads empty.
  const size_t count = std::max(shown.size(), cells_.size());
  // Covers the slots of the larger grid, so that a speaking slot which was cut off is also taken
  // out of speakingCells_.
  for (size_t i = 0; i < count; ++i) {
    CellInfo none;
    none.slot = int(i);
    Announce(i < shown.size() ? shown[i] : none, i < cells_.size() ? cells_[i] : none);
  }
}

// Updates every cell that shows this SIP abonent; if none does, the details are dropped. No
// Announce is needed, as the speaking states and the dialer flag stay the same.
void AbonentsTableModel::ApplySipSessionInfo(
    const std::shared_ptr<const CorvaneCommon::SipAbonentSessionInfo>& info) {
  DCHECK_RUN_ON(&guiThread_);
  if (!info) return;
  const QString id = QtCommon::WStringToQString(info->Self.Id);
  // An empty id names no abonent; it would otherwise match every cell without one.
  if (id.isEmpty()) return;
  for (CellInfo& cell : cells_) {
    if (cell.sipAbonentId.value_or(QString()) != id) continue;
    CellInfo next = cell;
    next.sipStartTime = QtCommon::WStringToQString(info->LastAbonentStatus.StartTime);
    next.sipEndTime = QtCommon::WStringToQString(info->LastAbonentStatus.EndTime);
    next.sipCallState = static_cast<int>(UiE::sipCallStateMap().ToUi(info->LastCallStatus.CallState));
    next.sipCallDirection = UiE::sipCallDirectionNames().ToNumber(info->LastCallStatus.Direction);
    next.sipCallRemoteUri = QtCommon::WStringToQString(info->LastCallStatus.RemoteUri);
    next.sipAccountUri = QtCommon::WStringToQString(info->LastAccountStatus.AccountUri);
    const QList<int> roles = ChangedRoles(next, cell);
    cell = std::move(next);
    if (!roles.isEmpty() && cell.slot) {
      const QModelIndex at = IndexOfSlot(*cell.slot);
      emit dataChanged(at, at, roles);
    }
  }
}

// Rebuilds the reply target's map from the first cell whose partner matches the selected entry.
// Cells must be up to date before the call. Without a selection or a matching cell, defaults under
// the same keys are used.
void AbonentsTableModel::RefreshFreeChannel() {
  QVariantMap map;
  const CellInfo* found = nullptr;
  if (freeIndex_ >= 0 && freeIndex_ < int(freeChannels_.size())) {
    const QString& id = freeChannels_[size_t(freeIndex_)].abonentId;
    for (const CellInfo& cell : cells_) {
      if (cell.partnerAbonentId == id) {
        found = &cell;
        break;
      }
    }
  }
  if (found) {
    map.insert(QStringLiteral("connectionId"), CellValue(*found, ConnectionIdRole));
    map.insert(QStringLiteral("slotName"), CellValue(*found, SlotNameRole));
    map.insert(QStringLiteral("cellType"), CellValue(*found, CellTypeRole));
    map.insert(QStringLiteral("selfIcomConnState"), CellValue(*found, SelfIntercomConnectionStateRole));
    map.insert(QStringLiteral("partnerIcomConnState"), CellValue(*found, PartnerIntercomConnectionStateRole));
    map.insert(QStringLiteral("partnerNetStatus"), CellValue(*found, PartnerNetStatusRole));
  } else {
    map.insert(QStringLiteral("connectionId"), QString());
    map.insert(QStringLiteral("slotName"), QStringLiteral("Reply"));
    map.insert(QStringLiteral("cellType"), QVariant::fromValue(UiE::AbonentCellType::Regular));
    map.insert(QStringLiteral("selfIcomConnState"), QVariant::fromValue(UiE::IntercomConnectionState::Off));
    map.insert(QStringLiteral("partnerIcomConnState"),
               QVariant::fromValue(UiE::IntercomConnectionState::Off));
    map.insert(QStringLiteral("partnerNetStatus"),
               QVariant::fromValue(UiE::IntercomNetworkStatus::NetDisconnected));
  }
  // Stands before the early return because the list may have changed even when the map has not.
  NoteExpiring();
  // The view re-reads the whole map on every signal; one that did not change is not announced.
  if (map == freeChAbonent_) return;
  freeChAbonent_ = map;
  emit freeChAbonentChanged();
}

// Sets the flag that the once-a-second handler checks on the brain thread. It has to follow every
// change to the list, or entries would not be pruned in time.
void AbonentsTableModel::NoteExpiring() {
  *expiring_ = std::any_of(freeChannels_.begin(), freeChannels_.end(),
                           [](const FreeChannelEntry& e) { return e.inactive; });
}

// Selects by id, since positions shift when entries are erased. An unknown id selects the newest
// entry; an empty list gives -1, which the range checks elsewhere read as no selection.
void AbonentsTableModel::SelectFreeChannel(const QString& abonentId) {
  const int at = FindFreeChannel(abonentId);
  freeIndex_ = at >= 0 ? at : int(freeChannels_.size()) - 1;
  RefreshFreeChannel();
}

// New entries are added at the end, so this steps towards older ones and wraps round: with three
// entries, index 0 goes to 2. An empty list leaves 0.
void AbonentsTableModel::nextFreeChAbo() {
  DCHECK_RUN_ON(&guiThread_);
  --freeIndex_;
  if (freeIndex_ < 0) freeIndex_ = std::max(int(freeChannels_.size()) - 1, 0);
  RefreshFreeChannel();
}

// Steps towards newer entries: with three of them, index 2 goes to 0.
void AbonentsTableModel::prevFreeChAbo() {
  DCHECK_RUN_ON(&guiThread_);
  ++freeIndex_;
  if (freeIndex_ >= int(freeChannels_.size())) freeIndex_ = 0;
  RefreshFreeChannel();
}

void AbonentsTableModel::PruneFreeChannels() {
  DCHECK_RUN_ON(&guiThread_);
  if (freeIndex_ < 0 || freeIndex_ >= int(freeChannels_.size())) return;
  // A copy, because the erase below may remove or move the entry it comes from.
  const QString current = freeChannels_[size_t(freeIndex_)].abonentId;
  const uint64_t now = NowMs();
  // A clock set back leaves entries alone rather than counting an underflowed age.
  std::erase_if(freeChannels_, [&](const FreeChannelEntry& e) {
    // Ages count in whole seconds and must exceed the timeout: with 30, an age of 30999 ms gives
    // 30 and stays, 31000 ms gives 31 and goes.
    return e.inactive && now >= e.since && (now - e.since) / 1000 > timeoutSec_;
  });
  SelectFreeChannel(current);
}

void AbonentsTableModel::reopenDialerWindows() {
  DCHECK_RUN_ON(&guiThread_);
  for (CellInfo& cell : cells_) {
    if (!cell.openSipDialer || !cell.slot) continue;
    const QModelIndex at = IndexOfSlot(*cell.slot);
    // The flag drops and rises again with a signal for each step, because a view that already
    // holds true would not notice another true.
    cell.openSipDialer = false;
    emit dataChanged(at, at, {OpenSipDialer});
    // Evaluated afresh, so the dialer does not reopen for an abonent that is no longer online.
    cell.openSipDialer = cell.sipAbonentId && !cell.sipAbonentId->isEmpty() && cell.sipStatus == kSipOnline;
    emit dataChanged(at, at, {OpenSipDialer});
    if (cell.openSipDialer) emit dialerRequested(*cell.slot);
  }
}

// Tells what changed between two states of one cell. Each replacement that can alter the speaking
// states must pass here once, with the state last announced as before; otherwise speakingCells_
// drifts away from the grid.
void AbonentsTableModel::Announce(const CellInfo& before, const CellInfo& after) {
  // Calling means that the partner speaks and the operator does not yet answer.
  const bool wasCalling = Speaks(before.partnerIcomConnState) && !Speaks(before.selfIcomConnState);
  const bool calling = Speaks(after.partnerIcomConnState) && !Speaks(after.selfIcomConnState);
  const bool samePartner = before.partnerAbonentId == after.partnerAbonentId;
  // A change of partner ends one call and starts another: if A was calling and B now is, A is
  // reported false and then B true.
  if (wasCalling && (!calling || !samePartner)) emit callingChanged(before.partnerAbonentId, false);
  if (calling && (!wasCalling || !samePartner)) emit callingChanged(after.partnerAbonentId, true);
  // Gives 1 when the cell starts speaking, -1 when it stops and 0 otherwise; a move from Speak to
  // Dialog is 0.
  const int speaking = int(Speaks(after.selfIcomConnState) || Speaks(after.partnerIcomConnState)) -
                       int(Speaks(before.selfIcomConnState) || Speaks(before.partnerIcomConnState));
  if (speaking != 0) {
    // Read before and after the count changes, so the signal goes out only when the answer flips.
    const bool was = flashing();
    speakingCells_ += speaking;
    if (flashing() != was) emit flashingChanged();
  }
  if (after.openSipDialer && !before.openSipDialer && after.slot) emit dialerRequested(*after.slot);
}

// Hands out one lasting map per slot, created on first request. A slot beyond the grid is
// accepted: its row reads as an empty cell and fills if a later Relayout brings the slot in.
// Negative slots give null.
QObject* AbonentsTableModel::slotRow(int slot) {
  DCHECK_RUN_ON(&guiThread_);
  if (slot < 0) return nullptr;
  QPointer<QObject>& held = slotRows_[slot];
  if (held) return held;
  auto* row = new QQmlPropertyMap(this);
  // Stops the QML engine from garbage collecting the row; the model owns it as its parent.
  QQmlEngine::setObjectOwnership(row, QQmlEngine::CppOwnership);
  held = row;
  // A write from QML: only the SIP address the operator chose goes to the model; any other key
  // takes the model's value back.
  connect(row, &QQmlPropertyMap::valueChanged, this, [this, slot](const QString& key, const QVariant& value) {
    if (key == QLatin1String("sipUserDestAddr") && columns_ > 0 && slot / columns_ < rows_)
      setData(IndexOfSlot(slot), value, SipUserDestAddrRole);
    // The write has already changed the row's own copy, so the model's values are put back. This
    // does not loop, because insert() does not emit valueChanged.
    RefreshRows(slot, slot);
  });
  RefreshRows(slot, slot);
  return row;
}

// Updates the requested rows within an inclusive slot range; slots that QML has not asked for cost
// nothing.
void AbonentsTableModel::RefreshRows(int firstSlot, int lastSlot) {
  for (auto it = slotRows_.lower_bound(firstSlot); it != slotRows_.end() && it->first <= lastSlot;) {
    auto* row = qobject_cast<QQmlPropertyMap*>(it->second.data());
    if (!row) {
      // The row object was deleted elsewhere, so its entry is dropped; erase returns the next
      // entry to go on with.
      it = slotRows_.erase(it);
      continue;
    }
    CellInfo none;
    none.slot = it->first;
    // Null if the slot lies outside the current grid, in which case the row shows the values of an
    // empty cell. The cast is sound because slotRow refuses negative slots.
    const CellInfo* cell = CellOfSlot(uint32_t(it->first));
    for (const RoleField& field : RoleTable())
      row->insert(QString::fromLatin1(field.name), field.value(cell ? *cell : none));
    ++it;
  }
}

}  // namespace CrvDesktop
