pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import corvane_common.gui as CrvCommonUi

// The panel area of the controlless models: four framed cells, the second holding the screen with its
// joystick. Joystick actions go to the bridge and then out as the area's own signal.
BaseArea {
    id: root

    property bool screenVisible: true

    screenCount: 1

    RowLayout {
        ColumnLayout {
            spacing: 1

            Item {
                // The frames' minimum widths.
                implicitWidth: frames.implicitWidth
                Layout.minimumHeight: CrvCommonUi.Style.itemMinHeight
                Layout.maximumHeight: CrvCommonUi.Style.itemMaxHeight
                Layout.fillHeight: true

                GridLayout {
                    id: frames

                    anchors.fill: parent
                    columns: 4
                    columnSpacing: 4
                    rowSpacing: 4

                    CommonRect {
                        objectName: "frame0"
                        Layout.fillHeight: true
                        Layout.alignment: Qt.AlignCenter
                        Layout.minimumWidth: 200
                        Layout.maximumWidth: 200
                    }
                    CommonRect {
                        objectName: "frame1"
                        Layout.fillHeight: true
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignCenter
                        Layout.minimumWidth: 200

                        ControllessScreen {
                            id: screen
                            objectName: "screen"
                            anchors.fill: parent
                            anchors.topMargin: 10
                            visible: root.screenVisible
                            bridgeObj: root.bridgeObj
                            deviceObj: root.deviceObj

                            onScreenJoystickAction: (screen_id, joystick_id, btn_direction, btn_action) => root.forwardJoystick(
                                                        screen_id, joystick_id, btn_direction, btn_action)
                            onContextMenuCallAction: (screenId, joystick_id, position) => root.contextMenuAction(
                                                         root.deviceId, screenId, joystick_id, position)
                            onDropObjAction: (joystick_id, draggedObjects) => root.dropObjectsAction(
                                                 root.deviceId, screen.screenId, joystick_id, draggedObjects)
                            onSetCanvasAvailable: (screen_id, available) => root.setCanvasAvailable(screen_id, available)
                        }
                    }
                    CommonRect {
                        objectName: "frame2"
                        Layout.fillHeight: true
                        Layout.alignment: Qt.AlignCenter
                        Layout.minimumWidth: 220
                        Layout.maximumWidth: 220
                    }
                    CommonRect {
                        objectName: "frame3"
                        Layout.fillHeight: true
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignCenter
                        Layout.minimumWidth: 200
                    }
                }
            }
        }
    }
}
