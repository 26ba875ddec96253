/*
 * Keeps a device panel and its emulation apart: state goes in through property setters and reaches
 * the panel as change signals, while operator input leaves as separate event signals with no slot
 * here behind them. An event therefore changes no property by itself; the new state shows once the
 * host answers it by calling the matching setter. Drawing commands such as screen regions and
 * button colours are passed on as signals and not kept in a field, so a panel connected later
 * doesn't get the earlier ones.
 */
#pragma once
// The view state of one emulated Vq5xx device panel and the panel's events. A host that runs a device
// emulation owns it, writes its properties and listens to the operator's actions; nothing here
// registers it with QML. Every setter emits its change signal only when the value differs (list
// properties compare element by element). GUI thread only.

#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtGui/QColor>

#include "uicommon/ui_enums.h"

namespace Vq5xx {

// QML finds the properties, signals and slots by name at run time, so renaming one here compiles
// cleanly and still breaks the panels that use it.
class QmlVq5xxBridge : public QObject {
  Q_OBJECT
  // Read once by the panels: it reads the device id as it is at that moment.
  Q_PROPERTY(QString id READ id CONSTANT)
  Q_PROPERTY(QString deviceId READ deviceId WRITE setDeviceId NOTIFY deviceIdChanged)
  Q_PROPERTY(CorvaneCommon::Ui::DeviceType deviceType READ deviceType WRITE setDeviceType NOTIFY deviceTypeChanged)
  // 4 board types (as ints).
  Q_PROPERTY(QVariantList vq534Boards READ vq534Boards WRITE setVq534Boards NOTIFY vq534BoardsChanged)
  // [board][controller]: 4 x 4 bools, ids and controller types (as ints).
  Q_PROPERTY(QVariantList dectCtrlState READ dectCtrlState WRITE setDectCtrlState NOTIFY dectCtrlStateChanged)
  Q_PROPERTY(QVariantList dectCtrlId READ dectCtrlId WRITE setDectCtrlId NOTIFY dectCtrlIdChanged)
  Q_PROPERTY(QVariantList dectCtrlType READ dectCtrlType WRITE setDectCtrlType NOTIFY dectCtrlTypeChanged)
  // [board][controller][led]: 4 x 4 x 4 colour names.
  Q_PROPERTY(QVariantList dectButtonLeds READ dectButtonLeds WRITE setDectButtonLeds NOTIFY dectButtonLedsChanged)
  Q_PROPERTY(bool connected READ connected WRITE setConnected NOTIFY connectedChanged)
  Q_PROPERTY(bool deviceStarted READ deviceStarted WRITE setDeviceStarted NOTIFY deviceStartedChanged)
  Q_PROPERTY(QVariantList gpi READ gpi WRITE setGpi NOTIFY gpiChanged)
  Q_PROPERTY(QVariantList gpo READ gpo WRITE setGpo NOTIFY gpoChanged)
  Q_PROPERTY(int inputSelect READ inputSelect WRITE setInputSelect NOTIFY inputSelectChanged)
  Q_PROPERTY(int deviceMode READ deviceMode WRITE setDeviceMode NOTIFY deviceModeChanged)
  Q_PROPERTY(int nomLevel READ nomLevel WRITE setNomLevel NOTIFY nomLevelChanged)
  Q_PROPERTY(QVariantList led READ led WRITE setLed NOTIFY ledChanged)
  Q_PROPERTY(QString deviceFPIP READ deviceFPIP WRITE setDeviceFPIP NOTIFY deviceFPIPChanged)
  Q_PROPERTY(int deviceFPPort READ deviceFPPort WRITE setDeviceFPPort NOTIFY deviceFPPortChanged)
  Q_PROPERTY(int deviceTappedChannel READ deviceTappedChannel WRITE setDeviceTappedChannel NOTIFY
                 deviceTappedChannelChanged)
  Q_PROPERTY(QVariantList leds533p READ leds533p WRITE setLeds533p NOTIFY leds533pChanged)
  Q_PROPERTY(bool rtpStreamState READ rtpStreamState WRITE setRtpStreamState NOTIFY rtpStreamStateChanged)

 public:
  // Valid board indexes are 0 to 3. With the two sizes below, a full LED list holds 4 x 4 x 4 = 64
  // colours.
  static constexpr int kBoards = 4;
  // List indexes run from 0 to 3, but screenDect536NSetLed counts controllers from 1, so its
  // controller 3 is index 2 in the nested lists.
  static constexpr int kControllersPerBoard = 4;
  static constexpr int kLedsPerController = 4;

  // Takes no parent, so unless the host calls setParent later, no QObject parent deletes the
  // bridge.
  QmlVq5xxBridge();
  ~QmlVq5xxBridge() override;

  // A plain virtual, neither a slot nor Q_INVOKABLE: C++ subclasses can override it, but QML can't
  // call it through this class.
  virtual bool isProductEmulator() const { return false; }

  // Shares its field with deviceId, but being CONSTANT it has no change signal. A binding to id
  // keeps the value it first read, so the host should set the device id before it loads a panel.
  QString id() const { return deviceId_; }
  QString deviceId() const { return deviceId_; }
  CorvaneCommon::Ui::DeviceType deviceType() const { return deviceType_; }
  // List getters return by value, so changing the result in C++ leaves the bridge untouched. To
  // change one element, copy the list, edit the copy and pass it whole to the setter.
  QVariantList vq534Boards() const { return vq534Boards_; }
  QVariantList dectCtrlState() const { return dectCtrlState_; }
  QVariantList dectCtrlId() const { return dectCtrlId_; }
  QVariantList dectCtrlType() const { return dectCtrlType_; }
  QVariantList dectButtonLeds() const { return dectButtonLeds_; }
  bool connected() const { return connected_; }
  bool deviceStarted() const { return deviceStarted_; }
  QVariantList gpi() const { return gpi_; }
  QVariantList gpo() const { return gpo_; }
  int inputSelect() const { return inputSelect_; }
  int deviceMode() const { return deviceMode_; }
  int nomLevel() const { return nomLevel_; }
  QVariantList led() const { return led_; }
  QString deviceFPIP() const { return deviceFPIP_; }
  int deviceFPPort() const { return deviceFPPort_; }
  int deviceTappedChannel() const { return deviceTappedChannel_; }
  QVariantList leds533p() const { return leds533p_; }
  bool rtpStreamState() const { return rtpStreamState_; }

  // Sets the four LEDs of one DECT controller from the low four bits of buttonNumber ("white" when set).
  // dectContrNum counts from 1; 0, a board outside 0..3, a controller past 4 or a short list do nothing.
  Q_INVOKABLE void screenDect536NSetLed(int numOfBoard, int dectContrNum, int buttonNumber);
  // Switches every active DECT controller off, reporting each as DectUnitDisappear, board by board.
  Q_INVOKABLE void turnOffAllDect();
  Q_INVOKABLE void resetDectCtrId();
  Q_INVOKABLE int startMonitorDevice(QString dev_id);

 public slots:
  // An empty id is refused.
  void setDeviceId(const QString& id);
  void setDeviceType(CorvaneCommon::Ui::DeviceType type);
  void setVq534Boards(const QVariantList& boardType);
  void setDectCtrlState(const QVariantList& dectCtrlState);
  void setDectCtrlId(const QVariantList& dectCtrlId);
  void setDectCtrlType(const QVariantList& dectCtrlType);
  // The list is one property: a new colour for a single LED replaces it all and notifies every
  // binding to it.
  void setDectButtonLeds(const QVariantList& dectButtonLeds);
  void setDeviceStarted(bool enabled);
  void setConnected(bool connected);
  void setGpi(const QVariantList& gpi);
  void setGpo(const QVariantList& gpo);
  void setInputSelect(int input);
  void setDeviceMode(int mode);
  void setNomLevel(int level);
  void setLed(const QVariantList& led);
  void setDeviceFPIP(const QString& ip);
  void setDeviceFPPort(int port);
  void setDeviceTappedChannel(int channel);
  void setLeds533p(const QVariantList& leds);
  void setRtpStreamState(bool state);

 signals:
  // Change signals carry no value, so listeners read the getter. A setter must store the new value
  // before it emits, or they would read the old one.
  void deviceIdChanged();
  void deviceTypeChanged();
  void vq534BoardsChanged();
  void dectCtrlStateChanged();
  void dectCtrlIdChanged();
  void dectCtrlTypeChanged();
  void dectButtonLedsChanged();
  void connectedChanged();
  void deviceStartedChanged();
  void gpiChanged();
  void gpoChanged();
  void inputSelectChanged();
  void deviceModeChanged();
  void nomLevelChanged();
  void ledChanged();
  void deviceFPIPChanged();
  void deviceFPPortChanged();
  void deviceTappedChannelChanged();
  void leds533pChanged();
  void rtpStreamStateChanged();

  // To the panel.
  void screenRegionUpdated(QString device_id, int screen_id, int x, int y, int w, int h, QVariantList data);
  void screenCleared(QString device_id, int screen_id);
  void managementEnabled(QString device_id, bool enabled);
  void buttonLedUpdated(int button_idx, QColor color);
  // From the panel.
  void vq534BoardModify(int board_num, int board_type);
  // The panel events without a device id, such as this one, don't tell which bridge sent them; a
  // receiver connected to several must find that out from the connection or the sender.
  void eraseDectId(int board_num);
  // Has the same argument as setRtpStreamState, so a host can connect the two directly if it has
  // nothing to check first.
  void rtpStreamStateModify(bool state);
  void dectTypeModify(int board_num, int dect_contr_num, int type);
  void dectCtrlStateModify(int board_num, int dect_contr_num, bool state);
  void dectIdModify(int board_num, int dect_contr_num, QString dect_id);
  // Carries a plain int while setDeviceType takes the enum, so a receiver has to convert it before
  // storing it.
  void deviceTypeModify(int device_type);
  void gpiModify(QVariantList gpi);
  void screenDect536NCtrlAction(int dectClientStateParamId, int numOfBoard, int dectContrNum, int user_val,
                                QString dectCtrlId);
  void screenJoystickAction(QString device_id, int screen_id, int joystick_id, int btn_direction, int btn_action);
  // This signal, gainJoystickAction and dialerButtonAction have identical argument types, so a
  // connection to the wrong one still compiles.
  void menuJoystickAction(QString device_id, int joystick_id, int btn_direction, int btn_action);
  void gainJoystickAction(QString device_id, int joystick_id, int btn_direction, int btn_action);
  void dialerButtonAction(QString device_id, int button_id, int btn_direction, int btn_action);
  // Not the notify signal of the deviceTappedChannel property, which is
  // deviceTappedChannelChanged. This one brings the panel's index along and leaves the property as
  // it was.
  void tappedChannelChanged(int index);
  void abonentObjectsAssign(QString device_id, int screen_id, int joystick_id, QVariantList draggedObjects);
  void contextMenuCall(QString device_id, int screen_id, int joystick_id, QPointF event);
  void vq5xxRemoteWindowPos(QString device_id, float x, float y);

 private:
  // A panel that reads id before the host has set one gets this text.
  QString deviceId_ = QStringLiteral("Test ID");
  CorvaneCommon::Ui::DeviceType deviceType_ = CorvaneCommon::Ui::DeviceType::None;
  QVariantList vq534Boards_;
  QVariantList dectCtrlState_;
  QVariantList dectCtrlId_;
  QVariantList dectCtrlType_;
  QVariantList dectButtonLeds_;
  bool connected_ = false;
  bool deviceStarted_ = false;
  QVariantList gpi_;
  QVariantList gpo_;
  int inputSelect_ = 0;
  int deviceMode_ = 0;
  int nomLevel_ = 0;
  QVariantList led_;
  QString deviceFPIP_ = QStringLiteral("127.0.0.1");
  int deviceFPPort_ = 9070;
  int deviceTappedChannel_ = 0;
  QVariantList leds533p_;
  // Starts as true, so a first setRtpStreamState(true) emits nothing; a listener that needs the
  // initial state must read it.
  bool rtpStreamState_ = true;
};

}  // namespace Vq5xx
