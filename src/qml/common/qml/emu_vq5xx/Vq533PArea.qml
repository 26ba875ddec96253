pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import corvane_common.gui as CrvCommonUi

// The Vq533P belt pack: the M and R keys (menu joysticks 5 and 6, clicks only), the screen with its four
// keys and the gain encoder (4). The button screen starts the device's monitoring on its own.
BaseArea {
    id: root

    property int btnSize: 30

    function menuKeyClicked(name, joystick_id, btn_direction) {
        root.dbgLog(`Button ${name} clicked`)
        if (root.bridgeObj)
            root.bridgeObj.menuJoystickAction(root.deviceId, joystick_id, btn_direction, 0x00)
    }

    width: CrvCommonUi.Style.AreaWidth.VQ533P
    height: CrvCommonUi.Style.AreaHeight.VQ533P
    dbgLogEnabled: false

    Item {
        objectName: "block"
        width: root.width
        height: CrvCommonUi.Style.itemMinHeight

        GridLayout {
            anchors.fill: parent
            columns: 4
            columnSpacing: 4
            rowSpacing: 4

            CommonRect {
                objectName: "frame0"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumWidth: 150
            }
            CommonRect {
                objectName: "frame1"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumWidth: 220

                GridLayout {
                    anchors.centerIn: parent
                    columns: 2
                    columnSpacing: 5
                    rowSpacing: 5

                    CommonLabel {
                        objectName: "labelM"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        horizontalAlignment: Text.AlignHCenter
                        text: "M"
                    }
                    CommonLabel {
                        objectName: "labelR"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        horizontalAlignment: Text.AlignHCenter
                        text: "R"
                    }
                    IconButton {
                        objectName: "keyM"
                        Layout.alignment: Qt.AlignHCenter
                        padding: 0
                        icon.source: "qrc:/qt/qml/corvane_common/gui/qml/resources/images/keyboard-arrow-down.png"
                        icon.width: root.btnSize
                        icon.height: root.btnSize
                        holdable: false
                        useClick: true

                        on_Clicked: root.menuKeyClicked("M", 5, 0x01)
                    }
                    IconButton {
                        objectName: "keyR"
                        Layout.alignment: Qt.AlignHCenter
                        padding: 0
                        icon.source: "qrc:/qt/qml/corvane_common/gui/qml/resources/images/keyboard-arrow-down.png"
                        icon.width: root.btnSize
                        icon.height: root.btnSize
                        holdable: false
                        useClick: true

                        on_Clicked: root.menuKeyClicked("R", 6, 0x03)
                    }
                }
            }
            CommonRect {
                id: screenFrame
                objectName: "frame2"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumWidth: 260

                RowLayout {
                    anchors.fill: parent
                    spacing: 10

                    Item {
                        Layout.preferredWidth: screenFrame.width / 2
                        Layout.fillHeight: true

                        ButtonControlScreen {
                            objectName: "buttonScreen"
                            deviceObj: root.deviceObj
                            bridgeObj: root.bridgeObj
                            screenId: 0
                            btnAmount: 4

                            onScreenJoystickAction: (device_id, screenId, joystick_id, btn_direction, btn_action) => {
                                if (root.bridgeObj)
                                    root.bridgeObj.screenJoystickAction(device_id, screenId, joystick_id, btn_direction,
                                                                        btn_action)
                                root.screenJoystickAction(device_id, screenId, joystick_id, btn_direction, btn_action)
                            }
                        }
                    }
                    EncoderControl {
                        id: encoder
                        objectName: "encoder"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        controlId: 4

                        onJoystickAction: (btn_direction, btn_action) => {
                            if (root.bridgeObj)
                                root.bridgeObj.gainJoystickAction(root.deviceId, encoder.controlId, btn_direction,
                                                                  btn_action)
                        }
                    }
                }
            }
            CommonRect {
                objectName: "frame3"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumWidth: 150
            }
        }
    }
}
