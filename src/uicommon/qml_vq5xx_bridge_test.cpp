/*
 * Checks the bridge from outside, through its meta-object, its public methods and its signals. A
 * table-driven test covers the defaults and change signals of the properties; the others cover the
 * DECT grid, where the order and number of signals matter as much as the final lists. Expected
 * values are built with the grid helpers below and compared as whole lists, so a stray change to
 * another controller fails too.
 */
#include "uicommon/qml_vq5xx_bridge.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>

#include <functional>

#include "uicommon_testing/gui_test_app.h"

namespace Vq5xx {
namespace {

using CorvaneCommon::Ui::DeviceType;

// The value is a QVariant so that a list given as value becomes one nested entry, which is what
// Grid needs.
QVariantList Repeat(int count, const QVariant& value) {
  QVariantList list;
  for (int i = 0; i < count; ++i) list.append(value);
  return list;
}

QVariantList Grid(const QVariant& value) { return Repeat(4, Repeat(4, value)); }

// Takes the grid by value and returns the changed copy, so calls can be nested to set several
// controllers. The row is a copy as well and has to be put back.
QVariantList Set(QVariantList grid, int board, int controller, const QVariant& value) {
  QVariantList row = grid[board].toList();
  row[controller] = value;
  grid[board] = row;
  return grid;
}

// The controller index counts from 0 here, while screenDect536NSetLed counts from 1: its
// controller 2 is read with index 1.
QStringList LedsOf(const QmlVq5xxBridge& bridge, int board, int controller) {
  QStringList colours;
  for (const QVariant& c : bridge.dectButtonLeds()[board].toList()[controller].toList()) colours << c.toString();
  return colours;
}

// GoogleTest builds a new fixture for each test, so a value set in one test does not reach the
// next.
class QmlVq5xxBridgeTest : public ::testing::Test {
 protected:
  QmlVq5xxBridgeTest() { testing_support::EnsureGuiApplication(); }
  QmlVq5xxBridge bridge_;
};

// One row per property: initial is the expected default, and other must differ from it, or the
// single expected signal would not come.
struct PropertyCase {
  const char* name;
  QVariant initial;
  QVariant other;
};

// For each property: read the default, write it again (no signal), write another value (one
// signal), write that again (still one).
TEST_F(QmlVq5xxBridgeTest, PropertiesStartAtTheirDefaultsAndSignalOnlyOnChange) {
  const PropertyCase cases[] = {
      {"deviceId", QStringLiteral("Test ID"), QStringLiteral("dev-7")},
      {"deviceType", QVariant::fromValue(DeviceType::None), QVariant::fromValue(DeviceType::VQ542)},
      {"vq534Boards", Repeat(4, 0), QVariantList{5, 0, 1, 6}},
      {"dectCtrlState", Grid(false), Set(Grid(false), 2, 1, true)},
      {"dectCtrlId", Grid(QString()), Set(Grid(QString()), 0, 0, QStringLiteral("id"))},
      {"dectCtrlType", Grid(0), Set(Grid(0), 3, 3, 2)},
      {"dectButtonLeds", Grid(Repeat(4, QStringLiteral("grey"))),
       Set(Grid(Repeat(4, QStringLiteral("grey"))), 1, 1, Repeat(4, QStringLiteral("white")))},
      {"connected", false, true},
      {"deviceStarted", false, true},
      {"gpi", QVariantList(), QVariantList{true, false}},
      {"gpo", QVariantList(), QVariantList{false}},
      {"inputSelect", 0, 2},
      {"deviceMode", 0, 1},
      {"nomLevel", 0, 1},
      {"led", QVariantList{0, 0, 0}, QVariantList{1, 0, 0}},
      {"deviceFPIP", QStringLiteral("127.0.0.1"), QString()},
      {"deviceFPPort", 9070, 9071},
      {"deviceTappedChannel", 0, 3},
      {"leds533p", QVariantList(), QVariantList{QStringLiteral("red")}},
      {"rtpStreamState", true, false},
  };
  const QMetaObject* mo = bridge_.metaObject();
  for (const PropertyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A misspelt name gives index -1 and an invalid property, which the assertion stops before the
    // spy is built on it.
    const QMetaProperty property = mo->property(mo->indexOfProperty(c.name));
    ASSERT_TRUE(property.isValid());
    EXPECT_EQ(bridge_.property(c.name), c.initial);
    QSignalSpy spy(&bridge_, property.notifySignal());
    ASSERT_TRUE(spy.isValid());
    // setProperty returns true although nothing changed: it reports that the property was found
    // and the value accepted, not that a signal went out.
    EXPECT_TRUE(bridge_.setProperty(c.name, c.initial));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(bridge_.setProperty(c.name, c.other));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(bridge_.property(c.name), c.other);
    EXPECT_TRUE(bridge_.setProperty(c.name, c.other));
    EXPECT_EQ(spy.count(), 1);
  }
  // The deviceType row ran before the gpi and gpo rows, so their checks for an empty default were
  // already made under VQ542. The two entries counted next come from the gpi row.
  EXPECT_EQ(bridge_.deviceType(), DeviceType::VQ542);
  EXPECT_TRUE(bridge_.gpi().size() == 2);  // a type change does not resize the lists
}

// The id property is declared constant and has no setter, yet it returns the current device id, so
// it does change after setDeviceId.
TEST_F(QmlVq5xxBridgeTest, IdIsAConstantThatReadsTheDeviceId) {
  const QMetaProperty id = bridge_.metaObject()->property(bridge_.metaObject()->indexOfProperty("id"));
  EXPECT_TRUE(id.isConstant());
  EXPECT_FALSE(id.isWritable());
  EXPECT_EQ(bridge_.id(), QStringLiteral("Test ID"));
  QSignalSpy spy(&bridge_, &QmlVq5xxBridge::deviceIdChanged);
  // The empty id is refused: no signal, and the old id stays.
  bridge_.setDeviceId(QString());
  EXPECT_EQ(spy.count(), 0);
  EXPECT_EQ(bridge_.deviceId(), QStringLiteral("Test ID"));
  bridge_.setDeviceId(QStringLiteral("panel-1"));
  EXPECT_EQ(bridge_.id(), QStringLiteral("panel-1"));
  EXPECT_EQ(bridge_.startMonitorDevice(QStringLiteral("anything")), 0);
  EXPECT_FALSE(bridge_.isProductEmulator());
}

TEST_F(QmlVq5xxBridgeTest, SetLedLightsTheLowFourBitsOfOneController) {
  QSignalSpy spy(&bridge_, &QmlVq5xxBridge::dectButtonLedsChanged);
  // Board 1, second controller, mask 5 = binary 0101: the first and third LEDs light up.
  bridge_.screenDect536NSetLed(1, 2, 5);
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(LedsOf(bridge_, 1, 1), (QStringList{"white", "grey", "white", "grey"}));
  EXPECT_EQ(LedsOf(bridge_, 1, 0), (QStringList{"grey", "grey", "grey", "grey"}));
  // 21 is binary 10101; the fifth bit has no LED, so the resulting list equals the stored one.
  bridge_.screenDect536NSetLed(1, 2, 5 + 16);  // same low bits: nothing changes
  EXPECT_EQ(spy.count(), 1);
  const QVariantList before = bridge_.dectButtonLeds();
  // Controller 0 and every index outside the 4 x 4 grid change nothing.
  for (auto [board, controller] : {std::pair{1, 0}, {-1, 1}, {4, 1}, {0, 5}, {0, -3}})
    bridge_.screenDect536NSetLed(board, controller, 15);
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(bridge_.dectButtonLeds(), before);
  // A list written short is left alone, not read past its end.
  bridge_.setDectButtonLeds(QVariantList{QVariant(Repeat(2, Repeat(4, QStringLiteral("grey"))))});
  // The stored list now has one board with two controllers, so controller 4 is missing from its
  // row, and the next call asks for a board that is not there.
  bridge_.screenDect536NSetLed(0, 4, 15);
  bridge_.screenDect536NSetLed(1, 1, 15);
  EXPECT_EQ(bridge_.dectButtonLeds().size(), 1);
}

TEST_F(QmlVq5xxBridgeTest, TurnOffAllDectReportsEachActiveControllerThenPublishesOnce) {
  QVariantList state = Set(Set(Grid(false), 0, 1, true), 2, 3, true);
  bridge_.setDectCtrlState(state);
  bridge_.setDectCtrlId(Set(Set(Grid(QString()), 0, 1, QStringLiteral("id-01")), 2, 3, QStringLiteral("id-23")));
  // Lights the LEDs of the active controller at index 3 of board 2. Without a lit LED, switching
  // off would leave the LED list equal and the last entry expected in order would never come.
  bridge_.screenDect536NSetLed(2, 4, 15);

  std::vector<QString> order;
  // The spy keeps the arguments, while the lambdas that follow record how the three signals
  // interleave.
  QSignalSpy actions(&bridge_, &QmlVq5xxBridge::screenDect536NCtrlAction);
  QObject::connect(&bridge_, &QmlVq5xxBridge::screenDect536NCtrlAction, [&] { order.push_back("action"); });
  QObject::connect(&bridge_, &QmlVq5xxBridge::dectCtrlStateChanged, [&] { order.push_back("state"); });
  QObject::connect(&bridge_, &QmlVq5xxBridge::dectButtonLedsChanged, [&] { order.push_back("leds"); });
  bridge_.turnOffAllDect();

  ASSERT_EQ(actions.count(), 2);
  // The arguments are DectUnitDisappear (3), board 0, controller index 1, a fixed 0 and the
  // controller's id.
  EXPECT_EQ(actions[0], (QVariantList{3, 0, 1, 0, QStringLiteral("id-01")}));
  EXPECT_EQ(actions[1], (QVariantList{3, 2, 3, 0, QStringLiteral("id-23")}));
  // Both actions come before any property signal, and each property signals once although two
  // controllers were switched off.
  EXPECT_EQ(order, (std::vector<QString>{"action", "action", "state", "leds"}));
  EXPECT_EQ(bridge_.dectCtrlState(), Grid(false));
  EXPECT_EQ(LedsOf(bridge_, 2, 3), (QStringList{"grey", "grey", "grey", "grey"}));

  // Nothing on: nothing emitted.
  order.clear();
  bridge_.turnOffAllDect();
  EXPECT_TRUE(order.empty());

  // Short lists are walked as far as they go.
  bridge_.setDectCtrlState(QVariantList{QVariant(QVariantList{true})});
  // With no LEDs and no ids stored, the one active controller must still be reported and switched
  // off.
  bridge_.setDectButtonLeds({});
  bridge_.setDectCtrlId({});
  bridge_.turnOffAllDect();
  // The spy has counted since the start of the test: two from the first call, none from the
  // second, one from this one.
  EXPECT_EQ(actions.count(), 3);
  EXPECT_EQ(actions[2], (QVariantList{3, 0, 0, 0, QString()}));
  EXPECT_EQ(bridge_.dectCtrlState(), QVariantList{QVariant(QVariantList{false})});
}

TEST_F(QmlVq5xxBridgeTest, ResetDectCtrIdSignalsOnlyWhenAnIdWasSet) {
  QSignalSpy spy(&bridge_, &QmlVq5xxBridge::dectCtrlIdChanged);
  bridge_.resetDectCtrId();
  EXPECT_EQ(spy.count(), 0);
  bridge_.setDectCtrlId(Set(Grid(QString()), 3, 2, QStringLiteral("x")));
  bridge_.resetDectCtrId();
  // One signal from setting the id and one from clearing it; the first reset met a blank grid and
  // stayed silent.
  EXPECT_EQ(spy.count(), 2);
  EXPECT_EQ(bridge_.dectCtrlId(), Grid(QString()));
}

// The bridge starts with type None, which yields no inputs and no outputs, while led has three
// entries whatever the type.
TEST_F(QmlVq5xxBridgeTest, GpioListsFollowTheInitialDeviceType) {
  EXPECT_TRUE(bridge_.gpi().isEmpty());
  EXPECT_TRUE(bridge_.gpo().isEmpty());
  EXPECT_EQ(bridge_.led(), (QVariantList{0, 0, 0}));
  EXPECT_TRUE(bridge_.leds533p().isEmpty());
}

}  // namespace
}  // namespace Vq5xx
