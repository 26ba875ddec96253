pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import corvane_common.gui as CrvCommonUi

// A small panel area: the screen canvas with a row of keys under it. It starts the device's
// monitoring once its screen is available and reports each key action with the device id.
BaseArea {
    id: root

    property int screenId: 0
    property bool use_click: false
    property int margins: 5
    property double screenScale: 1
    property int screenWidth: Math.trunc(128 * root.screenScale)
    property int screenHeight: 64
    property int btnAmount: 2
    property int btnSize: 30

    screenCount: 1
    anchors.fill: parent

    Item {
        anchors.fill: parent

        ColumnLayout {
            anchors.centerIn: parent
            width: root.width - 2 * root.margins
            height: root.height - 2 * root.margins
            spacing: 5

            ScreenCanvas {
                objectName: "screenCanvas"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: root.screenWidth
                Layout.preferredHeight: root.screenHeight
                bridgeObj: root.bridgeObj
                deviceObj: root.deviceObj
                deviceId: root.deviceId
                screenId: root.screenId
                width: root.screenWidth
                height: root.screenHeight
                screenScale: root.screenScale

                onCanvasAvailable: (screen_id, available) => root.setCanvasAvailable(screen_id, available)
            }

            ButtonControl {
                objectName: "keyRow"
                Layout.preferredWidth: root.btnSize
                Layout.preferredHeight: root.btnSize
                btnAmount: root.btnAmount
                bridgeObj: root.bridgeObj
                screenId: root.screenId
                useClick: root.use_click

                onScreenJoystickAction: (screenId, joystick_id, btn_direction, btn_action) => root.screenJoystickAction(
                                            root.deviceId, screenId, joystick_id, btn_direction, btn_action)
            }
        }
    }
}
