pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import corvane_common.gui as CrvCommonUi

// The Vq538 panel: screens 3-4 and the menu block above, screens 0-2 below.
BaseArea {
    id: root

    width: CrvCommonUi.Style.AreaWidth.VQ538
    height: CrvCommonUi.Style.AreaHeight.VQ538
    screenCount: 5

    Component {
        id: screenCell

        CommonRect {
            id: cell

            required property int modelData

            objectName: "screenFrame" + cell.modelData
            Layout.fillHeight: true
            Layout.preferredWidth: 170
            Layout.alignment: cell.modelData < 3 ? Qt.AlignLeft | Qt.AlignVCenter : Qt.AlignCenter

            ControlScreen {
                id: screen
                objectName: "screen" + cell.modelData
                anchors.fill: parent
                anchors.topMargin: 10
                bridgeObj: root.bridgeObj
                deviceObj: root.deviceObj
                screenId: cell.modelData
                freeChannelJoystickNum: 8
                controlJoystickNum: 9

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

            Repeater {
                model: [3, 4]
                delegate: screenCell
            }
            CommonRect {
                objectName: "menuFrame"
                Layout.fillHeight: true
                Layout.preferredWidth: 170

                JoystickMenu {
                    objectName: "menu"
                    joystick_id: 11
                    encoder_id: 10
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

    Item {
        objectName: "lowerBlock"
        y: 155
        width: root.width
        height: 150

        GridLayout {
            anchors.fill: parent
            columns: 3
            columnSpacing: 5

            Repeater {
                model: [0, 1, 2]
                delegate: screenCell
            }
        }
    }
}
