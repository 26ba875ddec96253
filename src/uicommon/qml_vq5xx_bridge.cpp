/*
 * Holds the state of a device panel as properties and signals changes to it. The setters pass
 * through Store, which drops a write of an equal value, so a binding that writes back what it has
 * read ends there. The DECT data are nested variant lists, board then controller (then LED), whose
 * inner lists can only be read out as copies; screenDect536NSetLed and turnOffAllDect therefore
 * edit a copy and publish it through the setter. Those setters accept a list of any shape, so the
 * code that indexes into one checks its sizes first.
 */
#include "uicommon/qml_vq5xx_bridge.h"

#include "intercom/device_type_rules.h"
#include "uicommon/core_ui_enum_maps.h"

namespace Vq5xx {

namespace {

using CorvaneCommon::Ui::DectClientStateParamId;

const QString kLedOn = QStringLiteral("white");
const QString kLedOff = QStringLiteral("grey");

// Taking value as a QVariant keeps a list argument as one nested entry; with a QVariantList
// parameter, append would pick the overload that joins the two lists. A count of zero gives an
// empty list.
QVariantList Filled(int count, const QVariant& value) {
  QVariantList list;
  for (int i = 0; i < count; ++i) list.append(value);
  return list;
}

// boards x controllers of value.
QVariantList PerController(const QVariant& value) {
  // The inner list is one board's row, so an entry is read as list[board][controller].
  return Filled(QmlVq5xxBridge::kBoards, Filled(QmlVq5xxBridge::kControllersPerBoard, value));
}

// Stores value and emits changed only when it differs.
template <typename T, typename Signal>
void Store(QmlVq5xxBridge* bridge, T& member, const T& value, Signal changed) {
  if (member == value) return;
  // The member is written before the signal goes out, so a slot that reads the property back sees
  // the new value, and one that sets it again stops at the comparison.
  member = value;
  emit(bridge->*changed)();
}

// Whether entry index of a nested list is itself a list of at least minSize entries.
bool HasList(const QVariantList& list, qsizetype index, qsizetype minSize) {
  // The bounds are tested first because indexing a QList outside its range is not allowed. A
  // minSize of 0 asks only whether the entry is a list.
  return index >= 0 && index < list.size() && list[index].canConvert<QVariantList>() &&
         list[index].toList().size() >= minSize;
}

// The board's row must be complete before one controller is looked at: a row of two controllers
// fails even for controller 0.
bool HasControllerLeds(const QVariantList& leds, int board, int controller) {
  if (!HasList(leds, board, QmlVq5xxBridge::kControllersPerBoard)) return false;
  return HasList(leds[board].toList(), controller, QmlVq5xxBridge::kLedsPerController);
}

// Sets the four LEDs of one controller in a copy of the LED list; the caller checked the shape.
void SetControllerLeds(QVariantList& leds, int board, int controller, int bits) {
  // toList() returns copies, so each level is written back into the one above after the change,
  // innermost first.
  QVariantList boardLeds = leds[board].toList();
  QVariantList controllerLeds = boardLeds[controller].toList();
  // Bit i drives LED i and higher bits are ignored: 5 is binary 0101 and gives white, grey, white,
  // grey.
  for (int i = 0; i < QmlVq5xxBridge::kLedsPerController; ++i) controllerLeds[i] = (bits >> i) & 1 ? kLedOn : kLedOff;
  boardLeds[controller] = controllerLeds;
  leds[board] = boardLeds;
}

}  // namespace

// Enum values go into the lists as ints, so readers see numbers, not enum types.
QmlVq5xxBridge::QmlVq5xxBridge() {
  vq534Boards_ = Filled(kBoards, static_cast<int>(CorvaneCommon::Ui::Vq534BoardType::None));
  dectCtrlState_ = PerController(false);
  dectCtrlType_ = PerController(static_cast<int>(CorvaneCommon::Ui::DectCtrlType::DECT_536));
  dectCtrlId_ = PerController(QString());
  dectButtonLeds_ = PerController(Filled(kLedsPerController, kLedOff));
  // Sized once from the initial type; a later type change does not resize them.
  const CorvaneCommon::DeviceType coreType = CorvaneCommon::Ui::deviceTypeMap().ToCore(deviceType_);
  // With the initial type None the tests find both lists empty.
  gpi_ = Filled(static_cast<int>(CorvaneCommon::GetGpiCount(coreType)), false);
  gpo_ = Filled(static_cast<int>(CorvaneCommon::GetGpoCount(coreType)), false);
  led_ = Filled(3, 0);
}

QmlVq5xxBridge::~QmlVq5xxBridge() = default;

// Boards count from 0 but controllers from 1, so (1, 2, 5) reaches board 1, controller index 1.
// Despite its name, buttonNumber is a mask of LEDs. Indexes outside the grid are ignored.
void QmlVq5xxBridge::screenDect536NSetLed(int numOfBoard, int dectContrNum, int buttonNumber) {
  if (dectContrNum < 1 || dectContrNum > kControllersPerBoard || numOfBoard < 0 || numOfBoard >= kBoards) return;
  if (!HasControllerLeds(dectButtonLeds_, numOfBoard, dectContrNum - 1)) return;
  QVariantList leds = dectButtonLeds_;
  SetControllerLeds(leds, numOfBoard, dectContrNum - 1, buttonNumber);
  // Through the setter, so a mask that leaves the LEDs as they were emits nothing.
  setDectButtonLeds(leds);
}

// Reports each active controller first and publishes afterwards: during the action signals the
// properties still hold the old state, then states and LEDs each change at most once, in that
// order.
void QmlVq5xxBridge::turnOffAllDect() {
  QVariantList states = dectCtrlState_;
  QVariantList leds = dectButtonLeds_;
  for (int b = 0; b < kBoards && b < states.size(); ++b) {
    QVariantList boardStates = states[b].toList();
    // The id list may be shorter than the state list; a controller without an id entry is reported
    // with an empty string.
    const QVariantList boardIds = HasList(dectCtrlId_, b, 0) ? dectCtrlId_[b].toList() : QVariantList();
    for (int c = 0; c < kControllersPerBoard && c < boardStates.size(); ++c) {
      if (!boardStates[c].toBool()) continue;
      emit screenDect536NCtrlAction(static_cast<int>(DectClientStateParamId::DectUnitDisappear), b, c, 0,
                                    c < boardIds.size() ? boardIds[c].toString() : QString());
      // Missing LED entries do not stop the controller from being switched off.
      if (HasControllerLeds(leds, b, c)) SetControllerLeds(leds, b, c, 0);
      boardStates[c] = false;
    }
    states[b] = boardStates;
  }
  setDectCtrlState(states);
  setDectButtonLeds(leds);
}

// Signals only if some id differed from the blank grid.
void QmlVq5xxBridge::resetDectCtrId() { setDectCtrlId(PerController(QString())); }

int QmlVq5xxBridge::startMonitorDevice(QString) { return 0; }

void QmlVq5xxBridge::setDeviceId(const QString& id) {
  // An empty id leaves the current one in place; an empty deviceFPIP, by contrast, is stored.
  if (id.isEmpty()) return;
  Store(this, deviceId_, id, &QmlVq5xxBridge::deviceIdChanged);
}

void QmlVq5xxBridge::setDeviceType(CorvaneCommon::Ui::DeviceType type) {
  Store(this, deviceType_, type, &QmlVq5xxBridge::deviceTypeChanged);
}

void QmlVq5xxBridge::setVq534Boards(const QVariantList& boardType) {
  Store(this, vq534Boards_, boardType, &QmlVq5xxBridge::vq534BoardsChanged);
}

void QmlVq5xxBridge::setDectCtrlState(const QVariantList& dectCtrlState) {
  Store(this, dectCtrlState_, dectCtrlState, &QmlVq5xxBridge::dectCtrlStateChanged);
}

void QmlVq5xxBridge::setDectCtrlId(const QVariantList& dectCtrlId) {
  Store(this, dectCtrlId_, dectCtrlId, &QmlVq5xxBridge::dectCtrlIdChanged);
}

void QmlVq5xxBridge::setDectCtrlType(const QVariantList& dectCtrlType) {
  Store(this, dectCtrlType_, dectCtrlType, &QmlVq5xxBridge::dectCtrlTypeChanged);
}

void QmlVq5xxBridge::setDectButtonLeds(const QVariantList& dectButtonLeds) {
  Store(this, dectButtonLeds_, dectButtonLeds, &QmlVq5xxBridge::dectButtonLedsChanged);
}

void QmlVq5xxBridge::setDeviceStarted(bool enabled) {
  Store(this, deviceStarted_, enabled, &QmlVq5xxBridge::deviceStartedChanged);
}

void QmlVq5xxBridge::setConnected(bool connected) {
  Store(this, connected_, connected, &QmlVq5xxBridge::connectedChanged);
}

void QmlVq5xxBridge::setGpi(const QVariantList& gpi) { Store(this, gpi_, gpi, &QmlVq5xxBridge::gpiChanged); }

void QmlVq5xxBridge::setGpo(const QVariantList& gpo) { Store(this, gpo_, gpo, &QmlVq5xxBridge::gpoChanged); }

void QmlVq5xxBridge::setInputSelect(int input) {
  Store(this, inputSelect_, input, &QmlVq5xxBridge::inputSelectChanged);
}

void QmlVq5xxBridge::setDeviceMode(int mode) { Store(this, deviceMode_, mode, &QmlVq5xxBridge::deviceModeChanged); }

void QmlVq5xxBridge::setNomLevel(int level) { Store(this, nomLevel_, level, &QmlVq5xxBridge::nomLevelChanged); }

void QmlVq5xxBridge::setLed(const QVariantList& led) { Store(this, led_, led, &QmlVq5xxBridge::ledChanged); }

void QmlVq5xxBridge::setDeviceFPIP(const QString& ip) {
  Store(this, deviceFPIP_, ip, &QmlVq5xxBridge::deviceFPIPChanged);
}

void QmlVq5xxBridge::setDeviceFPPort(int port) {
  Store(this, deviceFPPort_, port, &QmlVq5xxBridge::deviceFPPortChanged);
}

void QmlVq5xxBridge::setDeviceTappedChannel(int channel) {
  Store(this, deviceTappedChannel_, channel, &QmlVq5xxBridge::deviceTappedChannelChanged);
}

void QmlVq5xxBridge::setLeds533p(const QVariantList& leds) {
  Store(this, leds533p_, leds, &QmlVq5xxBridge::leds533pChanged);
}

void QmlVq5xxBridge::setRtpStreamState(bool state) {
  Store(this, rtpStreamState_, state, &QmlVq5xxBridge::rtpStreamStateChanged);
}

}  // namespace Vq5xx
