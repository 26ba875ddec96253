pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import corvane_common.gui as CrvCommonUi

// The Vq570T panel: the Vq570 screens with the dialer keypad at the upper right.
BaseArea {
    id: root

    // Keypad keys report direction 0x02 with action 0x01 (press) or 0x02 (release).
    function sendKey(button_id, btn_action) {
        root.dbgLog((btn_action === 0x01 ? "Button is pressed " : "Button is released ") + button_id)
        if (root.bridgeObj)
            root.bridgeObj.dialerButtonAction(root.deviceId, button_id, 0x02, btn_action)
    }

    width: CrvCommonUi.Style.AreaWidth.VQ570T
    height: CrvCommonUi.Style.AreaHeight.VQ570T
    screenCount: 10
    screenPanelWidth: 260
    dbgLogEnabled: false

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
            columns: 6
            rows: 2
            columnSpacing: 4
            rowSpacing: 4

            Repeater {
                model: [5, 6, 7, 8, 9]
                delegate: screenCell
            }
            CommonRect {
                objectName: "keypadFrame"
                Layout.fillHeight: true
                Layout.fillWidth: true
                Layout.minimumWidth: 240

                Item {
                    id: keypad

                    property var buttonData: [
                        { title: "1", id: 0x31 }, { title: "2", id: 0x32 }, { title: "3", id: 0x33 },
                        { title: "PGM", id: 0x2A }, { title: "MENU", id: 0x2E },
                        { title: "4", id: 0x34 }, { title: "5", id: 0x35 }, { title: "6", id: 0x36 },
                        { title: "0", id: 0x30 }, { title: "FWD", id: 0x2D },
                        { title: "7", id: 0x37 }, { title: "8", id: 0x38 }, { title: "9", id: 0x39 },
                        { title: "CLR", id: 0x2B }, { title: "BACK", id: 0x2C }
                    ]

                    objectName: "keypad"
                    anchors.centerIn: parent
                    width: 230
                    height: parent.height

                    GridLayout {
                        anchors.fill: parent
                        columns: 5
                        columnSpacing: 5
                        rowSpacing: 1

                        Repeater {
                            model: keypad.buttonData

                            delegate: CommonButton {
                                id: key

                                required property var modelData

                                objectName: "key" + key.modelData.id
                                text: key.modelData.title
                                holdable: true
                                font.pointSize: 8
                                padding: 0
                                Layout.preferredWidth: 42
                                Layout.preferredHeight: 30
                                on_Pressed: root.sendKey(key.modelData.id, 0x01)
                                on_Released: root.sendKey(key.modelData.id, 0x02)
                            }
                        }
                    }
                }
            }
            Repeater {
                model: [0, 1, 2, 3, 4]
                delegate: screenCell
            }
            CommonRect {
                objectName: "menuFrame"
                Layout.fillHeight: true
                Layout.fillWidth: true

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
