pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import corvane_common.gui as CrvCommonUi

// The Vq554 panel: screens 0-6 and the menu block below, screens 7-13 above.
BaseArea {
    id: root

    width: CrvCommonUi.Style.AreaWidth.VQ554
    height: CrvCommonUi.Style.AreaHeight.VQ554
    screenCount: 14

    Component {
        id: screenCell

        CommonRect {
            id: cell

            required property int modelData

            objectName: "screenFrame" + cell.modelData
            Layout.fillHeight: true
            Layout.preferredWidth: 170
            Layout.alignment: Qt.AlignCenter

            ControlScreen {
                id: screen
                objectName: "screen" + cell.modelData
                anchors.fill: parent
                anchors.topMargin: 10
                bridgeObj: root.bridgeObj
                deviceObj: root.deviceObj
                screenId: cell.modelData
                screenRow: cell.modelData >= 7 ? 1 : 0
                freeChannelJoystickNum: 12
                controlJoystickNum: 13

                onJoystickAction: (screen_id, joystick_id, btn_direction, btn_action) => root.forwardJoystick(
                                      screen_id, joystick_id, btn_direction, btn_action)
                onContextMenuCallAction: (screenId, joystick_id, position) => root.contextMenuAction(
                                             root.deviceId, screenId, joystick_id, position)
                onDropObjAction: (joystick_id, draggedObjects) => root.dropObjectsAction(
                                     root.deviceId, screen.screenId, joystick_id, draggedObjects)
                onCanvasAvailable: (screen_id, available) => root.setCanvasAvailable(screen_id, available)
            }
        }
    }

    Item {
        objectName: "upperBlock"
        width: root.width
        height: 150

        GridLayout {
            anchors.fill: parent
            columns: 8
            columnSpacing: 5
            rowSpacing: 5

            Repeater {
                model: [7, 8, 9, 10, 11, 12, 13]
                delegate: screenCell
            }
            CommonRect {
                objectName: "emptyFrame0"
                Layout.fillHeight: true
                Layout.preferredWidth: 170
            }
        }
    }

    Item {
        objectName: "lowerBlock"
        y: 155
        width: root.width
        height: 150

        GridLayout {
            anchors.fill: parent
            columns: 8
            columnSpacing: 5
            rowSpacing: 5

            Repeater {
                model: [0, 1, 2, 3, 4, 5, 6]
                delegate: screenCell
            }
            CommonRect {
                objectName: "menuFrame"
                Layout.fillHeight: true
                Layout.preferredWidth: 170

                JoystickMenu {
                    objectName: "menu"
                    joystick_id: 29
                    encoder_id: 28
                    onMenuJoystickAction: (joystick_id, btn_direction, btn_action) => {
                        if (root.bridgeObj)
                            root.bridgeObj.menuJoystickAction(root.deviceId, joystick_id, btn_direction, btn_action)
                    }
                    onEncoderAction: (control_id, btn_direction, btn_action) => {
                        if (root.bridgeObj)
                            root.bridgeObj.gainJoystickAction(root.deviceId, control_id, btn_direction, btn_action)
                    }
                }
            }
        }
    }
}
