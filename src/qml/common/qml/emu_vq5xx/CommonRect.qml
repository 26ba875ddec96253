pragma ComponentBehavior: Bound

import QtQuick
import corvane_common.gui as CrvCommonUi

// The framed cell of the emulated panel faces: a rounded outline in the style's panel colours and a
// lit top line over the straight part of the top border.
Rectangle {
    id: root

    property alias coverHeight: cover.height

    color: CrvCommonUi.Style.commonRectColor
    radius: 3
    border.width: 1
    border.color: CrvCommonUi.Style.separatorLineColor

    Rectangle {
        id: cover
        objectName: "cover"
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.width - 2 * (root.radius - 1)
        height: 1
        color: Qt.lighter(root.color, 1.5)
    }
}
