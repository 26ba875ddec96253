#include "gui/abonents_table_model.h"

#include <algorithm>

#include "core/stored_value.h"
#include "desktop/desktop_brain.h"
#include "desktop/desktop_config.h"
#include "gui/qml_bridge.h"
#include "storage_change.h"
#include "uicommon/core_ui_enum_maps.h"
#include "uicommon/qstring_convert.h"
#include "uicommon/ui_enums.h"

namespace CrvDesktop {

namespace {

namespace UiE = CorvaneCommon::Ui;
using CoreState = CorvaneCommon::IntercomConnectionState;

constexpr int kNoSlot = 1000;
constexpr int kUiOff = static_cast<int>(UiE::IntercomConnectionState::Off);
constexpr int kUiDialog = static_cast<int>(UiE::IntercomConnectionState::Dialog);
constexpr int kGroup = static_cast<int>(UiE::AbonentType::Group);
constexpr int kSipOnline = static_cast<int>(UiE::SipStatus::Online);
constexpr int kSipConnecting = static_cast<int>(UiE::SipStatus::Connecting);
constexpr int kSipConversation = static_cast<int>(UiE::SipStatus::Conversation);

template <typename E>
QVariant EnumValue(int value) {
  return QVariant::fromValue(static_cast<E>(value));
}

int MergedUiState(const std::map<QString, ConnectionRow>& rows, bool self) {
  CoreState merged = CoreState::Off;
  for (const auto& [id, row] : rows)
    CorvaneCommon::MergeConnectState(
        merged, (self ? row.selfIntercomState : row.partnerIntercomState).GetConnectState());
  return static_cast<int>(UiE::intercomConnectionStateMap().ToUi(merged));
}

// A configured size that does not fit an int counts as none.
int GridSize(int value) { return std::max(value, 0); }

}  // namespace

AbonentsTableModel::AbonentsTableModel(DesktopBrain& brain, int columns, int rows, QmlBridge& bridge,
                                       QObject* parent, cmn::Clock* clock)
    : QAbstractTableModel(parent),
      brain_(brain),
      bridge_(bridge),
      clock_(clock ? *clock : cmn::SystemClock()),
      columns_(GridSize(columns)),
      rows_(GridSize(rows)),
      cells_(BuildGrid(columns_, rows_)),
      poster_(bridge.guiQueue().poster()) {
  static const char* const kNames[] = {"slotNumber",         "initialized",       "connectionId",
                                       "slotName",           "partnerAbonentId",  "partnerType",
                                       "cellType",           "selfIcomConnState", "partnerIcomConnState",
                                       "partnerNetStatus",   "partnerCaps",       "partnerDevType",
                                       "sipDefaultDestAddr", "sipStatus",         "partnerDesktopSystemName",
                                       "sipAbonentId",       "sipStartTime",      "sipEndTime",
                                       "sipCallState",       "sipCallDirection",  "sipCallRemoteUri",
                                       "sipAccountUri",      "sipUserDestAddr",   "channelInGain",
                                       "channelOutGain",     "openSipDialer"};
  for (int i = 0; i < int(std::size(kNames)); ++i) roleNames_.insert(SlotRole + i, QByteArray(kNames[i]));
  RefreshFreeChannel();

  if (auto config = Storage::ValueCast<DesktopConfig>(
          brain_.GetStorageProxy()->GetValue(DesktopBrain::GetDesktopConfigKey())))
    timeoutSec_ = config->Record().FreeChannelInactivityTimeoutSec;

  // Brain thread: both only post to the GUI thread, where alive_ is checked.
  secondSubscription_ =
      brain_.Subscribe(Sync::EventIdNewSecond, [this, alive = alive_, post = poster_](const Sync::Event&) {
        post([this, alive] {
          if (*alive) PruneFreeChannels();
        });
      });
  brain_.DoVoidFuncSync([&] {
    storageListener_ = brain_.GetStorage()->AddKeyChangeListener(
        DesktopBrain::GetDesktopConfigKey(),
        [this, alive = alive_, post = poster_](const Storage::NotifyBatch& batch) {
          auto config = ChangedRecord<DesktopConfig>(batch);
          if (!config) return;
          const uint32_t timeout = config->Record().FreeChannelInactivityTimeoutSec;
          post([this, alive, timeout] {
            if (*alive) timeoutSec_ = timeout;
          });
        });
  });
}

AbonentsTableModel::~AbonentsTableModel() {
  *alive_ = false;
  const uint64_t listener = storageListener_;
  brain_.DoVoidFuncSync([this, listener] { brain_.GetStorage()->RemoveChangeListener(listener); });
  brain_.Unsubscribe(secondSubscription_);
}

void AbonentsTableModel::Post(std::function<void(AbonentsTableModel&)> fn) {
  poster_([this, alive = alive_, fn = std::move(fn)] {
    if (*alive) fn(*this);
  });
}

std::vector<AbonentsTableModel::CellInfo> AbonentsTableModel::BuildGrid(int columns, int rows) {
  std::vector<CellInfo> grid(size_t(columns) * size_t(rows));
  for (size_t i = 0; i < grid.size(); ++i) grid[i].slot = int(i);
  return grid;
}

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

QVariant AbonentsTableModel::CellValue(const CellInfo& c, int role) const {
  switch (role) {
    case SlotRole:
      return c.slot.value_or(kNoSlot);
    case InitializedRole:
      return !c.connections.empty();
    case ConnectionIdRole:
      return c.connections.empty() ? QString() : c.connections.begin()->first;
    case SlotNameRole:
      return c.slotName;
    case PartnerAbonentId:
      return c.partnerAbonentId;
    case PartnerTypeRole:
      return EnumValue<UiE::AbonentType>(c.partnerType);
    case CellTypeRole:
      return EnumValue<UiE::AbonentCellType>(c.cellType);
    case SelfIntercomConnectionStateRole:
      return EnumValue<UiE::IntercomConnectionState>(c.selfIcomConnState);
    case PartnerIntercomConnectionStateRole:
      return EnumValue<UiE::IntercomConnectionState>(c.partnerIcomConnState);
    case PartnerNetStatusRole:
      return EnumValue<UiE::IntercomNetworkStatus>(c.partnerNetStatus);
    case PartnerCapsRole:
      return EnumValue<UiE::IntercomPartnerCaps>(c.partnerCaps);
    case PartnerDevTypeRole:
      return EnumValue<UiE::DeviceType>(c.partnerDevType);
    case SipDefaultDestAddrRole:
      return c.sipDefaultDestAddr;
    case SipStatusRole:
      return EnumValue<UiE::SipStatus>(c.sipStatus);
    case PartnerDesktopSystemNameRole:
      return EnumValue<UiE::SystemName>(c.partnerDesktopSystemName);
    case SipAbonentId:
      return c.sipAbonentId.value_or(QString());
    case SipStartTimeRole:
      return c.sipStartTime.value_or(QString());
    case SipEndTimeRole:
      return c.sipEndTime.value_or(QString());
    case SipCallStateRole:
      return EnumValue<UiE::SipCallState>(c.sipCallState.value_or(0));
    case SipCallDirectionRole:
      return EnumValue<UiE::SipCallDirection>(c.sipCallDirection.value_or(0));
    case SipCallRemoteUriRole:
      return c.sipCallRemoteUri.value_or(QString());
    case SipAccountUriRole:
      return c.sipAccountUri.value_or(QString());
    case SipUserDestAddrRole:
      return c.sipUserDestAddr.value_or(QString());
    case ChannelInGainRole:
      return c.channelInGain;
    case ChannelOutGainRole:
      return c.channelOutGain;
    case OpenSipDialer:
      return c.openSipDialer;
    default:
      return {};
  }
}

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

void AbonentsTableModel::RecomputeCell(CellInfo& c) {
  if (!c.stale) return;
  const size_t n = c.connections.size();
  const ConnectionRow* first = n ? &c.connections.begin()->second : nullptr;
  const int oldSip = c.sipStatus;
  if (!first) {
    c.slotName.clear();
  } else if (!first->name.isEmpty()) {
    c.slotName = first->name;
  } else if (!first->connectionId.isEmpty()) {
    c.slotName = first->connectionId;
  } else {
    c.slotName = QStringLiteral("Unnamed connection");
  }
  c.partnerAbonentId = n == 1 && first->partnerType != kGroup ? first->partnerAbonentId : QString();
  c.partnerType = n == 0 ? 0 : n == 1 ? first->partnerType : kGroup;
  c.cellType = first ? first->cellType : 0;
  c.selfIcomConnState = n ? MergedUiState(c.connections, true) : kUiOff;
  c.partnerIcomConnState = n ? MergedUiState(c.connections, false) : kUiOff;
  const auto any = [&](auto pred) {
    return std::any_of(c.connections.begin(), c.connections.end(),
                       [&](const auto& e) { return pred(e.second); });
  };
  c.partnerNetStatus = any([](const ConnectionRow& r) { return r.netStatus == 1; }) ? 1 : 0;
  c.partnerCaps = any([](const ConnectionRow& r) { return r.caps == 0; }) ? 0 : 1;
  c.partnerDevType = n == 1 ? first->devType : 0;
  c.sipAbonentId = n == 1 ? first->sipAbonentId : QString();
  c.sipDefaultDestAddr = n == 1 ? first->sipDefaultDestAddr : QString();
  c.sipStatus = n == 1 ? first->sipStatus : 0;
  c.partnerDesktopSystemName = n == 1 ? first->desktopSystemName : 0;
  c.channelInGain = first ? first->inGain : 0.0f;
  c.channelOutGain = first ? first->outGain : 0.0f;
  c.sipEndedInDialog = (oldSip == kSipConnecting || oldSip == kSipConversation) && c.sipStatus != oldSip &&
                       c.sipStatus != kSipConversation && c.selfIcomConnState == kUiDialog;
  c.stale = false;
}

QList<int> AbonentsTableModel::ChangedRoles(const CellInfo& next, const CellInfo& current) {
  QList<int> roles;
  if (next.connections.empty() != current.connections.empty()) {
    roles = {InitializedRole, SlotRole, ConnectionIdRole};
    for (int role = SlotNameRole; role <= ChannelOutGainRole; ++role) roles.append(role);
  } else {
    const auto firstId = [](const CellInfo& c) {
      return c.connections.empty() ? QString() : c.connections.begin()->first;
    };
    // The view calls with this id, so a new first connection must reach it.
    if (firstId(next) != firstId(current)) roles.append(ConnectionIdRole);
    const auto check = [&](bool differs, int role) {
      if (differs) roles.append(role);
    };
    check(next.slotName != current.slotName, SlotNameRole);
    check(next.partnerAbonentId != current.partnerAbonentId, PartnerAbonentId);
    check(next.partnerType != current.partnerType, PartnerTypeRole);
    check(next.cellType != current.cellType, CellTypeRole);
    check(next.selfIcomConnState != current.selfIcomConnState, SelfIntercomConnectionStateRole);
    check(next.partnerIcomConnState != current.partnerIcomConnState, PartnerIntercomConnectionStateRole);
    check(next.partnerNetStatus != current.partnerNetStatus, PartnerNetStatusRole);
    check(next.partnerCaps != current.partnerCaps, PartnerCapsRole);
    check(next.partnerDevType != current.partnerDevType, PartnerDevTypeRole);
    check(next.sipAbonentId != current.sipAbonentId, SipAbonentId);
    check(next.sipDefaultDestAddr != current.sipDefaultDestAddr, SipDefaultDestAddrRole);
    check(next.sipStatus != current.sipStatus, SipStatusRole);
    check(next.partnerDesktopSystemName != current.partnerDesktopSystemName, PartnerDesktopSystemNameRole);
    check(next.sipStartTime != current.sipStartTime, SipStartTimeRole);
    check(next.sipEndTime != current.sipEndTime, SipEndTimeRole);
    check(next.sipCallState != current.sipCallState, SipCallStateRole);
    check(next.sipCallDirection != current.sipCallDirection, SipCallDirectionRole);
    check(next.sipCallRemoteUri != current.sipCallRemoteUri, SipCallRemoteUriRole);
    check(next.sipAccountUri != current.sipAccountUri, SipAccountUriRole);
    check(next.sipUserDestAddr != current.sipUserDestAddr, SipUserDestAddrRole);
    // Exact comparison: NaN always differs.
    check(!(next.channelInGain == current.channelInGain), ChannelInGainRole);
    check(!(next.channelOutGain == current.channelOutGain), ChannelOutGainRole);
  }
  if (next.openSipDialer) roles.append(OpenSipDialer);
  return roles;
}

AbonentsTableModel::CellInfo* AbonentsTableModel::CellOfSlot(uint32_t slot) {
  if (columns_ <= 0 || rows_ <= 0) return nullptr;
  const uint32_t row = slot / uint32_t(columns_);
  if (row >= uint32_t(rows_)) return nullptr;
  return &cells_[size_t(row) * size_t(columns_) + slot % uint32_t(columns_)];
}

QModelIndex AbonentsTableModel::IndexOfSlot(int slot) const {
  if (columns_ <= 0) return {};
  return index(slot / columns_, slot % columns_);
}

int AbonentsTableModel::FindFreeChannel(const QString& abonentId) const {
  for (size_t i = 0; i < freeChannels_.size(); ++i)
    if (freeChannels_[i].abonentId == abonentId) return int(i);
  return -1;
}

uint64_t AbonentsTableModel::NowMs() const {
  const auto since = clock_.UtcNow().time_since_epoch();
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void AbonentsTableModel::ApplyUpdate(const SlotUpdate& update) {
  DCHECK_RUN_ON(&guiThread_);
  // The settings check depends on where the connections are, not on their states or gains.
  if (ApplyPackage(update)) bridge_.recheckSettings();
}

bool AbonentsTableModel::ApplyPackage(const SlotUpdate& update, bool notify) {
  bool dialerCheck = false;
  if (!firstUpdateDone_) {
    firstUpdateDone_ = true;
    const auto withSip = std::count_if(update.rows.begin(), update.rows.end(),
                                       [](const auto& e) { return !e.second.sipAbonentId.isEmpty(); });
    dialerCheck = bridge_.settings()->openDialerOnStartup() && withSip == 1;
  }
  bool refresh = false;
  bool placementChanged = false;
  for (const auto& [slot, actions] : update.slotActions) {
    CellInfo* cell = CellOfSlot(slot);
    if (!cell) continue;
    CellInfo next = *cell;
    const QString shownPartner = cell->partnerAbonentId;
    for (const auto& [id, action] : actions) {
      if (action == SlotUpdate::kAdd) {
        auto row = update.rows.find(id);
        if (row == update.rows.end()) continue;
        auto held = next.connections.find(id);
        if (held != next.connections.end() && held->second.partnerIntercomState.IsSpeaking() &&
            !row->second.partnerIntercomState.IsSpeaking() &&
            CorvaneCommon::CanSpeakInOperationMode(held->second.selfIntercomState.GetOperationMode()) &&
            !shownPartner.isEmpty()) {
          if (int at = FindFreeChannel(shownPartner); at >= 0)
            freeChannels_.erase(freeChannels_.begin() + at);
          freeChannels_.push_back({shownPartner, NowMs(), true});
          freeIndex_ = int(freeChannels_.size()) - 1;
        }
        placementChanged |= held == next.connections.end();
        next.connections[id] = row->second;
        next.stale = true;
        if (freeIndex_ >= 0 && freeIndex_ < int(freeChannels_.size()) &&
            freeChannels_[size_t(freeIndex_)].abonentId == shownPartner)
          refresh = true;
      } else if (action == SlotUpdate::kRemove) {
        if (freeIndex_ >= 0 && freeIndex_ < int(freeChannels_.size())) {
          if (int at = FindFreeChannel(shownPartner); at >= 0) {
            const QString current = freeChannels_[size_t(freeIndex_)].abonentId;
            freeChannels_.erase(freeChannels_.begin() + at);
            SelectFreeChannel(current);
          }
        }
        placementChanged |= next.connections.erase(id) > 0;
        next.stale = true;
      }
    }
    RecomputeCell(next);
    next.openSipDialer =
        dialerCheck && next.sipAbonentId && !next.sipAbonentId->isEmpty() && next.sipStatus == kSipOnline;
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
    const QList<int> roles = notify ? ChangedRoles(next, *cell) : QList<int>();
    *cell = std::move(next);
    if (!roles.isEmpty()) {
      const QModelIndex at = IndexOfSlot(int(slot));
      emit dataChanged(at, at, roles);
    }
    // The speak key is operated for the operator when a SIP call ends while in dialog.
    if (cell->sipEndedInDialog && cell->slot) bridge_.changeSlotSpeakState(*cell->slot);
  }
  if (refresh) RefreshFreeChannel();
  return placementChanged;
}

void AbonentsTableModel::ApplyReset(const SlotUpdate& update) {
  DCHECK_RUN_ON(&guiThread_);
  // The view is told only how the new list differs from what it shows: a cell filled before and
  // after never reads empty, so the view keeps its content instead of building it anew (a whole
  // grid built anew kept the old names on screen for seconds).
  const std::vector<CellInfo> shown = cells_;
  ClearCells(false);
  freeChannels_.clear();
  RefreshFreeChannel();
  ApplyPackage(update, false);
  for (size_t i = 0; i < cells_.size(); ++i) {
    const QList<int> roles = ChangedRoles(cells_[i], shown[i]);
    if (roles.isEmpty()) continue;
    const QModelIndex at = index(int(i) / columns_, int(i) % columns_);
    emit dataChanged(at, at, roles);
  }
  bridge_.recheckSettings();
}

void AbonentsTableModel::ClearCells(bool notify) {
  for (CellInfo& cell : cells_) {
    CellInfo empty;
    empty.slot = cell.slot;
    cell = std::move(empty);
  }
  if (notify && !cells_.empty()) emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1), {});
}

void AbonentsTableModel::ClearAll() {
  DCHECK_RUN_ON(&guiThread_);
  ClearCells(true);
  freeChannels_.clear();
  RefreshFreeChannel();
}

void AbonentsTableModel::Relayout(int columns, int rows, const SlotUpdate& placement) {
  DCHECK_RUN_ON(&guiThread_);
  columns = GridSize(columns);
  rows = GridSize(rows);
  std::vector<CellInfo> grid = BuildGrid(columns, rows);
  if (columns > 0) {
    for (const auto& [slot, actions] : placement.slotActions) {
      if (int64_t(slot) / columns >= rows) continue;
      CellInfo& cell = grid[slot];
      for (const auto& [id, action] : actions) {
        auto row = placement.rows.find(id);
        if (action != SlotUpdate::kAdd || row == placement.rows.end()) continue;
        cell.connections[id] = row->second;
        cell.stale = true;
      }
    }
  }
  for (CellInfo& cell : grid) RecomputeCell(cell);
  beginResetModel();
  columns_ = columns;
  rows_ = rows;
  cells_ = std::move(grid);
  endResetModel();
}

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
  freeChAbonent_ = map;
  emit freeChAbonentChanged();
}

void AbonentsTableModel::SelectFreeChannel(const QString& abonentId) {
  const int at = FindFreeChannel(abonentId);
  freeIndex_ = at >= 0 ? at : int(freeChannels_.size()) - 1;
  RefreshFreeChannel();
}

void AbonentsTableModel::nextFreeChAbo() {
  DCHECK_RUN_ON(&guiThread_);
  --freeIndex_;
  if (freeIndex_ < 0) freeIndex_ = std::max(int(freeChannels_.size()) - 1, 0);
  RefreshFreeChannel();
}

void AbonentsTableModel::prevFreeChAbo() {
  DCHECK_RUN_ON(&guiThread_);
  ++freeIndex_;
  if (freeIndex_ >= int(freeChannels_.size())) freeIndex_ = 0;
  RefreshFreeChannel();
}

void AbonentsTableModel::PruneFreeChannels() {
  DCHECK_RUN_ON(&guiThread_);
  if (freeIndex_ < 0 || freeIndex_ >= int(freeChannels_.size())) return;
  const QString current = freeChannels_[size_t(freeIndex_)].abonentId;
  const uint64_t now = NowMs();
  // A clock set back leaves entries alone rather than counting an underflowed age.
  std::erase_if(freeChannels_, [&](const FreeChannelEntry& e) {
    return e.inactive && now >= e.since && (now - e.since) / 1000 > timeoutSec_;
  });
  SelectFreeChannel(current);
}

void AbonentsTableModel::reopenDialerWindows() {
  DCHECK_RUN_ON(&guiThread_);
  for (CellInfo& cell : cells_) {
    if (!cell.openSipDialer || !cell.slot) continue;
    const QModelIndex at = IndexOfSlot(*cell.slot);
    cell.openSipDialer = false;
    emit dataChanged(at, at, {OpenSipDialer});
    cell.openSipDialer = cell.sipAbonentId && !cell.sipAbonentId->isEmpty() && cell.sipStatus == kSipOnline;
    emit dataChanged(at, at, {OpenSipDialer});
  }
}

}  // namespace CrvDesktop
