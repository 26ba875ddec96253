pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import corvane_common.gui as CrvCommonUi

// The Vq562 panel: ten screens in two rows and the auxiliary keypad; drops on its screens go nowhere.
BaseArea {
    id: root

    // Keypad keys report direction 0x02 with action 0x01 (press) or 0x02 (release).
    function sendKey(button_id, btn_action) {
        root.dbgLog((btn_action === 0x01 ? "Button is pressed " : "Button is released ") + button_id)
        if (root.bridgeObj)
            root.bridgeObj.dialerButtonAction(root.deviceId, button_id, 0x02, btn_action)
    }

    width: CrvCommonUi.Style.AreaWidth.VQ562
    height: CrvCommonUi.Style.AreaHeight.VQ562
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
                joystickAmount: 4
                screenScale: 2
                freeChannelJoystickNum: cell.modelData < 5 ? 18 : -1
                controlJoystickNum: cell.modelData < 5 ? 19 : 39
                joystickHoldable: true

                onJoystickAction: (screen_id, joystick_id, btn_direction, btn_action) => root.forwardJoystick(
                                      screen_id, joystick_id, btn_direction, btn_action)
                onContextMenuCallAction: (screenId, joystick_id, position) => root.contextMenuAction(
                                             root.deviceId, screenId, joystick_id, position)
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
            columnSpacing: 2
            rowSpacing: 2

            Repeater {
                model: [5, 6, 7, 8, 9]
                delegate: screenCell
            }
            CommonRect {
                objectName: "emptyFrame0"
                Layout.fillHeight: true
                Layout.fillWidth: true
            }
            Repeater {
                model: [0, 1, 2, 3, 4]
                delegate: screenCell
            }
            CommonRect {
                objectName: "keypadFrame"
                Layout.fillHeight: true
                Layout.fillWidth: true
                Layout.minimumWidth: 230

                Item {
                    id: keypad

                    property var buttonData: [
                        { title: "МЕНЮ", id: 0x32 }, { title: "ГРМК", id: 0x31 },
                        { title: "ПРМ", id: 0x39 }, { title: "ПРД", id: 0x2E },
                        { title: "ИСТЧ", id: 0x34 }, { title: "ЗАГЛ", id: 0x35 },
                        { title: "🡹", id: 0x2A }, { title: "", id: 0xFF },
                        { title: "НАЗН", id: 0x33 }, { title: "🡸", id: 0x36 },
                        { title: "◉", id: 0x30 }, { title: "🡺", id: 0x2D },
                        { title: "КОПИ", id: 0x37 }, { title: "СБРС", id: 0x38 },
                        { title: "🡻", id: 0x2B }, { title: "⌫", id: 0x2C }
                    ]

                    objectName: "keypad"
                    anchors.centerIn: parent
                    width: 226
                    height: parent.height

                    GridLayout {
                        anchors.fill: parent
                        columns: 4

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
                                Layout.preferredHeight: 23
                                on_Pressed: root.sendKey(key.modelData.id, 0x01)
                                on_Released: root.sendKey(key.modelData.id, 0x02)
                            }
                        }
                    }
                }
            }
        }
    }
}
