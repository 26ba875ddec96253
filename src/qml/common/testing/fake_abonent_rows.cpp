/*
 * Stands in for the abonent table model in QML tests, with plain variant maps as rows. A test
 * hands in values keyed by role name; data() turns a role number into its name, looks the value up
 * and converts it to the type QML expects. get and slotRow read through data(), so they return the
 * same converted values as a delegate sees. Changes are stored first and signalled afterwards.
 */
#include "fake_abonent_rows.h"

#include <QtQml/QQmlPropertyMap>

#include "uicommon/ui_enums.h"

namespace orvqmltest {

namespace Ui = CorvaneCommon::Ui;

namespace {

// 256 is Qt::UserRole, so these numbers cannot clash with Qt's built-in roles.
enum Role : int {
  kSlotNumber = 256,
  kInitialized = 257,
  kConnectionId = 258,
  kSlotName = 259,
  kSipStatus = 269,
  kSipAbonentId = 271,
  kSipStartTime = 272,
  kSipEndTime = 273,
  kSipCallState = 274,
  kSipCallDirection = 275,
  kSipCallRemoteUri = 276,
  kSipAccountUri = 277,
  kSipUserDestAddr = 278,
  kOpenSipDialer = 281,
  // The screens use the following by name only.
  kPartnerAbonentId = 300,
  // Counts on from 300, so kChannelOutGain is 311.
  kPartnerType,
  kSelfIcomConnState,
  kPartnerIcomConnState,
  kPartnerNetStatus,
  kPartnerCaps,
  kPartnerDevType,
  kPartnerDesktopSystemName,
  kSipDefaultDestAddr,
  kCellType,
  kChannelInGain,
  kChannelOutGain,
};

// Enum roles reach QML as the UI enum types.
template <typename E>
QVariant AsEnum(const QVariant& v) {
  // An unset value converts to 0, so the role then reads as the enum's value 0.
  return QVariant::fromValue(static_cast<E>(v.toInt()));
}

}  // namespace

FakeAbonentRows::FakeAbonentRows(QObject* parent) : CrvDesktop::AbonentsModelInterface(parent) {}

QHash<int, QByteArray> FakeAbonentRows::roleNames() const {
  // The one table that ties numbers to names. A new role needs an entry here and, unless it is
  // text, a case in data().
  return {{kSlotNumber, "slotNumber"},
          {kInitialized, "initialized"},
          {kConnectionId, "connectionId"},
          {kSlotName, "slotName"},
          {kSipStatus, "sipStatus"},
          {kSipAbonentId, "sipAbonentId"},
          {kSipStartTime, "sipStartTime"},
          {kSipEndTime, "sipEndTime"},
          {kSipCallState, "sipCallState"},
          {kSipCallDirection, "sipCallDirection"},
          {kSipCallRemoteUri, "sipCallRemoteUri"},
          {kSipAccountUri, "sipAccountUri"},
          {kSipUserDestAddr, "sipUserDestAddr"},
          {kOpenSipDialer, "openSipDialer"},
          {kPartnerAbonentId, "partnerAbonentId"},
          {kPartnerType, "partnerType"},
          {kSelfIcomConnState, "selfIcomConnState"},
          {kPartnerIcomConnState, "partnerIcomConnState"},
          {kPartnerNetStatus, "partnerNetStatus"},
          {kPartnerCaps, "partnerCaps"},
          {kPartnerDevType, "partnerDevType"},
          {kPartnerDesktopSystemName, "partnerDesktopSystemName"},
          {kSipDefaultDestAddr, "sipDefaultDestAddr"},
          {kCellType, "cellType"},
          {kChannelInGain, "channelInGain"},
          {kChannelOutGain, "channelOutGain"}};
}

// Searches the table by name and returns -1 for an unknown one, which the callers test for.
int FakeAbonentRows::roleOf(const QString& name) const {
  const QByteArray key = name.toUtf8();
  const auto roles = roleNames();
  for (auto it = roles.cbegin(); it != roles.cend(); ++it)
    if (it.value() == key) return it.key();
  return -1;
}

// Rows have no children, so a valid parent has none to report.
int FakeAbonentRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant FakeAbonentRows::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count()) return {};
  const QByteArray name = roleNames().value(role);
  if (name.isEmpty()) return {};
  // A key missing from the row gives an invalid variant, which the conversions below turn into 0,
  // false, 0.0 or an empty string.
  const QVariant v = rows_[index.row()].value(QString::fromUtf8(name));
  switch (role) {
    case kSipStatus: return AsEnum<Ui::SipStatus>(v);
    case kSipCallState: return AsEnum<Ui::SipCallState>(v);
    case kSipCallDirection: return AsEnum<Ui::SipCallDirection>(v);
    case kPartnerType: return AsEnum<Ui::AbonentType>(v);
    case kSelfIcomConnState:
    case kPartnerIcomConnState: return AsEnum<Ui::IntercomConnectionState>(v);
    case kPartnerNetStatus: return AsEnum<Ui::IntercomNetworkStatus>(v);
    case kPartnerCaps: return AsEnum<Ui::IntercomPartnerCaps>(v);
    case kPartnerDevType: return AsEnum<Ui::DeviceType>(v);
    case kPartnerDesktopSystemName: return AsEnum<Ui::SystemName>(v);
    case kCellType: return AsEnum<Ui::AbonentCellType>(v);
    case kOpenSipDialer:
    case kInitialized: return v.toBool();
    case kChannelInGain:
    case kChannelOutGain: return v.toDouble();
    // Undefined unless set: a row without a slot.
    case kSlotNumber: return v;
    default: return v.isValid() ? QVariant(v.toString()) : QVariant(QString());
  }
}

bool FakeAbonentRows::setData(const QModelIndex& index, const QVariant& value, int role) {
  // sipUserDestAddr is the one role a view can write. Other roles are refused without a signal;
  // tests set them through setRowValue.
  if (!index.isValid() || index.row() >= count() || role != kSipUserDestAddr) return false;
  rows_[index.row()].insert(QStringLiteral("sipUserDestAddr"), value.toString());
  emit dataChanged(index, index, {role});
  return true;
}

Qt::ItemFlags FakeAbonentRows::flags(const QModelIndex& index) const {
  return CrvDesktop::AbonentsModelInterface::flags(index) | Qt::ItemIsEditable;
}

void FakeAbonentRows::setRows(const QVariantList& rows) {
  // Rows change only between the begin and end calls, so views do not read a half-filled list.
  // countChanged follows when the new count is in place.
  beginResetModel();
  rows_.clear();
  for (const auto& r : rows) rows_.append(r.toMap());
  endResetModel();
  emit countChanged();
}

void FakeAbonentRows::setRowValue(int row, const QString& role, const QVariant& value) {
  const int r = roleOf(role);
  // An unknown role or row is ignored without a message, so a mistyped name in a test changes
  // nothing.
  if (row < 0 || row >= count() || r < 0) return;
  // Kept as given; the conversion happens when data() reads it.
  rows_[row].insert(role, value);
  emit dataChanged(index(row, 0), index(row, 0), {r});
}

QVariant FakeAbonentRows::get(int row, const QString& role) const {
  const int r = roleOf(role);
  return r < 0 ? QVariant() : data(index(row, 0), r);
}

QObject* FakeAbonentRows::slotRow(int row) {
  if (row < 0 || row >= count()) return nullptr;
  // A snapshot: later changes to the row do not reach it. The model is its parent, so each map
  // lives until the model is destroyed.
  auto* map = new QQmlPropertyMap(this);
  const auto names = roleNames();
  for (auto it = names.begin(); it != names.end(); ++it)
    map->insert(QString::fromLatin1(it.value()), data(index(row, 0), it.key()));
  return map;
}

void FakeAbonentRows::setFlashing(bool on) {
  if (flashing_ == on) return;
  flashing_ = on;
  emit flashingChanged();
}

void FakeAbonentRows::reopenDialerWindows() {
  // Opens nothing; it counts the calls so that a test can check them.
  ++reopenCalls_;
  emit reopenDialerWindowsCallsChanged();
}

}  // namespace orvqmltest
