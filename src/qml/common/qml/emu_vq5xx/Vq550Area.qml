pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import corvane_common.gui as CrvCommonUi

// The Vq550 panel: one row of five screens and the menu block.
BaseArea {
    id: root

    width: CrvCommonUi.Style.AreaWidth.VQ550
    height: CrvCommonUi.Style.AreaHeight.VQ550
    screenCount: 5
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
                freeChannelJoystickNum: 18
                controlJoystickNum: 19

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
        objectName: "block"
        width: root.width
        height: 150

        GridLayout {
            anchors.fill: parent
            columns: 6
            columnSpacing: 2
            rowSpacing: 2

            Repeater {
                model: [0, 1, 2, 3, 4]
                delegate: screenCell
            }
            CommonRect {
                objectName: "menuFrame"
                Layout.fillHeight: true
                Layout.preferredWidth: 260

                JoystickMenu {
                    objectName: "menu"
                    joystick_id: 21
                    encoder_id: 20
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
