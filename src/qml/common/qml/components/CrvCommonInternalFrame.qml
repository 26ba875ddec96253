pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls

// A flat inner section in palette colours: 0 no separator, 1 a line along the top, 2 lines along
// the top and the bottom.
Frame {
    id: control

    property int borderType: 1

    leftPadding: 0
    rightPadding: 0

    background: Rectangle {
        color: Qt.rgba(control.palette.shadow.r, control.palette.shadow.g, control.palette.shadow.b, 0.02)
        border.width: 1
        border.color: "transparent"

        Rectangle {
            objectName: "topLine"
            visible: control.borderType === 1 || control.borderType === 2
            x: 1
            width: parent.width - 2
            height: 1
            color: control.palette.midlight
        }

        Rectangle {
            objectName: "bottomLine"
            visible: control.borderType === 2
            x: 1
            y: parent.height - 1
            width: parent.width - 2
            height: 1
            color: control.palette.midlight
        }
    }
}
