pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import corvane_common.gui as CrvCommonUi

// One steering screen of a panel: the screen canvas with a row of joysticks under it, one per channel
// slot. Joystick index i of row r is number screenId * joystickAmount + r * joystickAmount + i.
Item {
    id: root

    required property var bridgeObj
    required property var deviceObj
    property string deviceId: root.deviceObj && root.deviceObj.id !== undefined ? String(root.deviceObj.id) : ""
    property int screenId: 0
    property int screenRow: 0
    property int controlJoystickNum: -1
    property int freeChannelJoystickNum: -1
    property double screenScale: 1
    property int screenWidth: Math.trunc(128 * root.screenScale)
    property int screenHeight: 64
    property int joystickAmount: 2
    property int joystickRows: 1
    property bool joystickHoldable: true
    property int margins: 3

    signal joystickAction(int screen_id, int joystick_id, int btn_direction, int btn_action)
    signal dropObjAction(int joystick_id, var draggedObjects)
    signal contextMenuCallAction(int screenId, int joystick_id, var position)
    signal canvasAvailable(int screen_id, bool available)

    function joystickTypeOf(number) {
        if (number === root.freeChannelJoystickNum)
            return CrvCommonUi.Joystick.FreeChannel
        if (number === root.controlJoystickNum)
            return CrvCommonUi.Joystick.Control
        return CrvCommonUi.Joystick.Numbered
    }

    implicitWidth: root.screenWidth
    implicitHeight: 2 * root.screenHeight + grid.rowSpacing

    GridLayout {
        id: grid

        anchors.fill: parent
        rows: 2
        columns: 1

        Item {
            Layout.preferredWidth: root.screenWidth
            Layout.preferredHeight: root.screenHeight
            Layout.alignment: Qt.AlignHCenter

            ScreenCanvas {
                objectName: "screenCanvas"
                screenId: root.screenId
                bridgeObj: root.bridgeObj
                deviceObj: root.deviceObj
                deviceId: root.deviceId
                channels: root.joystickAmount
                screenRow: root.screenRow
                width: root.screenWidth
                height: root.screenHeight
                screenScale: root.screenScale

                onContextMenuCall: (joystick_id, point) => root.contextMenuCallAction(root.screenId, joystick_id, point)
                onDropObjAction: (joystick_id, draggedObjects) => root.dropObjAction(joystick_id, draggedObjects)
                onCanvasAvailable: (screen_id, available) => root.canvasAvailable(screen_id, available)
            }
        }

        Item {
            Layout.preferredWidth: root.screenWidth
            Layout.preferredHeight: root.screenHeight
            Layout.alignment: Qt.AlignHCenter

            Repeater {
                model: root.joystickRows

                delegate: Rectangle {
                    id: joystickRow

                    required property int index

                    anchors.fill: parent
                    color: "transparent"

                    GridLayout {
                        anchors.fill: parent
                        rows: root.joystickRows
                        columns: 4
                        rowSpacing: 0
                        columnSpacing: 0

                        Repeater {
                            model: root.joystickAmount

                            delegate: Rectangle {
                                id: cell

                                required property int index
                                readonly property int number: root.screenId * root.joystickAmount
                                                              + joystickRow.index * root.joystickAmount + cell.index

                                color: "transparent"
                                // Equal preferred widths make the cells uniform.
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                Layout.preferredWidth: 1
                                Layout.preferredHeight: 1
                                implicitWidth: joystick.implicitWidth
                                implicitHeight: joystick.implicitHeight

                                Joystick {
                                    id: joystick
                                    objectName: "joystick" + cell.number
                                    anchors.centerIn: parent
                                    joystick_id: cell.number
                                    screenRow: root.screenRow
                                    joystickType: root.joystickTypeOf(cell.number)
                                    holdable: root.joystickHoldable

                                    onAction: (btn_direction, btn_action) => root.joystickAction(root.screenId, cell.number,
                                                                                                 btn_direction, btn_action)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
