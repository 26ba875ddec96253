pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import corvane_common.gui as CrvCommonUi

// The Vq532 panel: two keys (screen 0, ids 0 and 1) and the gain encoder (2) in one frame, no screen.
BaseArea {
    id: root

    width: CrvCommonUi.Style.AreaWidth.VQ532
    height: CrvCommonUi.Style.AreaHeight.VQ532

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
                    anchors.leftMargin: 10
                    anchors.rightMargin: 10
                    spacing: 5

                    ButtonControl {
                        objectName: "keyRow"
                        Layout.preferredWidth: 30
                        Layout.preferredHeight: 30
                        btnAmount: 2
                        bridgeObj: root.bridgeObj
                        screenId: 0
                        useClick: false

                        onScreenJoystickAction: (screenId, joystick_id, btn_direction, btn_action) => root.forwardJoystick(
                                                    screenId, joystick_id, btn_direction, btn_action)
                    }
                    EncoderControl {
                        id: encoder
                        objectName: "encoder"
                        Layout.fillHeight: true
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
                objectName: "frame2"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumWidth: 150
            }
        }
    }
}
