pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import corvane_common.gui as CrvCommonUi

// The screen of the Vq534 panel: the screen canvas with a five-way legacy joystick beside it. Drops on
// its slots and its availability go nowhere.
Item {
    id: root

    required property var bridgeObj
    required property var deviceObj
    property int screenId: 0

    signal joystickAction(int screen_id, int joystick_id, int btn_direction, int btn_action)
    signal contextMenuCallAction(int screenId, int joystick_id, var event)

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    RowLayout {
        id: row

        anchors.fill: parent
        spacing: 10

        ScreenCanvas {
            objectName: "screenCanvas"
            Layout.alignment: Qt.AlignCenter
            Layout.preferredWidth: 128
            Layout.preferredHeight: 64
            bridgeObj: root.bridgeObj
            deviceObj: root.deviceObj
            screenId: root.screenId

            onContextMenuCall: (joystick_id, point) => root.contextMenuCallAction(root.screenId, joystick_id, point)
        }

        LegacyJoystick {
            objectName: "joystick"
            Layout.alignment: Qt.AlignCenter
            joystick_id: 0
            iconSize: 24

            onAction: (btn_direction, btn_action) => root.joystickAction(root.screenId, 0, btn_direction, btn_action)
        }
    }
}
