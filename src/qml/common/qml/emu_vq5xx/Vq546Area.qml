pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import corvane_common.gui as CrvCommonUi

// The Vq546 panel: screen 3, the menu block and the GPIO frame above, screens 0-2 below.
BaseArea {
    id: root

    width: CrvCommonUi.Style.AreaWidth.VQ546
    height: CrvCommonUi.Style.AreaHeight.VQ546
    screenCount: 4
    screenPanelWidth: 260

    Component {
        id: screenCell

        CommonRect {
            id: cell

            required property int modelData

            objectName: "screenFrame" + cell.modelData
            Layout.fillHeight: true
            Layout.preferredWidth: root.screenPanelWidth
            Layout.alignment: Qt.AlignCenter

            ControlScreen {
                id: screen
                objectName: "screen" + cell.modelData
                anchors.fill: parent
                anchors.topMargin: 5
                bridgeObj: root.bridgeObj
                deviceObj: root.deviceObj
                screenId: cell.modelData
                joystickAmount: 4
                screenScale: 2
                freeChannelJoystickNum: 14
                controlJoystickNum: 15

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
            columns: 3
            columnSpacing: 5
            rowSpacing: 2

            Repeater {
                model: [3]
                delegate: screenCell
            }
            CommonRect {
                objectName: "menuFrame"
                Layout.fillHeight: true
                Layout.preferredWidth: 260

                JoystickMenu {
                    objectName: "menu"
                    joystick_id: 17
                    encoder_id: 16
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
            CommonRect {
                objectName: "gpioFrame"
                Layout.fillHeight: true
                Layout.preferredWidth: 260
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
            columns: 4
            columnSpacing: 5
            rowSpacing: 2

            Repeater {
                model: [0, 1, 2]
                delegate: screenCell
            }
        }
    }
}
