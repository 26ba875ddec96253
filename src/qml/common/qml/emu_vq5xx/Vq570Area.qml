pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import corvane_common.gui as CrvCommonUi

// The Vq570 panel: screens 0-4 in the lower row with the menu block, screens 5-9 above them.
BaseArea {
    id: root

    width: CrvCommonUi.Style.AreaWidth.VQ570
    height: CrvCommonUi.Style.AreaHeight.VQ570
    screenCount: 10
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
                screenRow: cell.modelData >= 5 ? 1 : 0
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
        height: 290

        GridLayout {
            anchors.fill: parent
            columns: 7
            rows: 2
            columnSpacing: 4
            rowSpacing: 4

            Repeater {
                model: [5, 6, 7, 8, 9]
                delegate: screenCell
            }
            CommonRect {
                objectName: "emptyFrame0"
                Layout.fillHeight: true
                Layout.fillWidth: true
                Layout.minimumWidth: 220
            }
            CommonRect {
                objectName: "emptyFrame1"
                Layout.fillHeight: true
                Layout.fillWidth: true
            }
            Repeater {
                model: [0, 1, 2, 3, 4]
                delegate: screenCell
            }
            CommonRect {
                objectName: "menuFrame"
                Layout.fillHeight: true
                Layout.fillWidth: true
                Layout.minimumWidth: 220

                JoystickMenu {
                    objectName: "menu"
                    joystick_id: 41
                    encoder_id: 40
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
