pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import corvane_common.gui as CrvCommonUi

// The screen of a panel that cannot steer conversations: the screen canvas with one joystick beside it.
Item {
    id: root

    required property var bridgeObj
    required property var deviceObj
    property int screenId: 0
    property int screenRow: 0
    readonly property int joystickWidth: 50
    readonly property int joystickHeight: 50

    signal screenJoystickAction(int screen_id, int joystick_id, int btn_direction, int btn_action)
    signal dropObjAction(int joystick_id, var draggedObjects)
    signal contextMenuCallAction(int screenId, int joystick_id, var position)
    signal setCanvasAvailable(int screen_id, bool available)

    implicitWidth: grid.implicitWidth
    implicitHeight: grid.implicitHeight

    GridLayout {
        id: grid

        anchors.fill: parent
        rows: 1
        columns: 2
        rowSpacing: 1
        columnSpacing: 10

        ScreenCanvas {
            objectName: "screenCanvas"
            Layout.alignment: Qt.AlignCenter
            Layout.preferredWidth: 128
            Layout.preferredHeight: 64
            bridgeObj: root.bridgeObj
            deviceObj: root.deviceObj
            screenId: root.screenId

            onContextMenuCall: (joystick_id, point) => root.contextMenuCallAction(root.screenId, joystick_id, point)
            onDropObjAction: (joystick_id, draggedObjects) => root.dropObjAction(joystick_id, draggedObjects)
            onCanvasAvailable: (screen_id, available) => root.setCanvasAvailable(screen_id, available)
        }

        Rectangle {
            color: "transparent"
            Layout.fillWidth: true
            Layout.preferredWidth: root.joystickWidth
            Layout.preferredHeight: root.joystickHeight
            implicitWidth: root.joystickWidth
            implicitHeight: root.joystickHeight

            Joystick {
                objectName: "joystick"
                anchors.centerIn: parent
                joystick_id: 0
                showLabel: false
                screenRow: root.screenRow
                joystickType: CrvCommonUi.Joystick.Numbered

                onAction: (btn_direction, btn_action) => root.screenJoystickAction(root.screenId, 0, btn_direction,
                                                                                   btn_action)
            }
        }
    }
}
