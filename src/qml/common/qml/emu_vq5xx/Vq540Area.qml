pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import corvane_common.gui as CrvCommonUi

// The Vq540 panel: the screen with its two keys and the gain encoder (2) in one frame, and the frame
// reserved for the GPIO block. The button screen starts the device's monitoring on its own.
BaseArea {
    id: root

    width: CrvCommonUi.Style.AreaWidth.VQ540
    height: CrvCommonUi.Style.AreaHeight.VQ540

    Item {
        objectName: "block"
        width: root.width
        height: 150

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
                Layout.fillHeight: true
                Layout.preferredWidth: 240
                Layout.maximumWidth: 240
                Layout.alignment: Qt.AlignLeft

                RowLayout {
                    anchors.fill: parent
                    spacing: 0

                    Item {
                        Layout.fillWidth: true
                        Layout.fillHeight: true

                        ButtonControlScreen {
                            objectName: "buttonScreen"
                            deviceObj: root.deviceObj
                            bridgeObj: root.bridgeObj
                            screenId: 0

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
                        Layout.fillHeight: true
                        Layout.rightMargin: 10
                        controlId: 2

                        onJoystickAction: (btn_direction, btn_action) => {
                            if (root.bridgeObj)
                                root.bridgeObj.gainJoystickAction(root.deviceId, encoder.controlId, btn_direction,
                                                                  btn_action)
                        }
                    }
                }
            }
            CommonRect {
                objectName: "gpioFrame"
                Layout.fillHeight: true
                Layout.preferredWidth: 220
                Layout.maximumWidth: 220
                Layout.alignment: Qt.AlignHCenter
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
