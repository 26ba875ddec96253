pragma ComponentBehavior: Bound

import QtQuick
import desktop.gui

// An image button at the item's right edge that swaps to the hover image under the pointer.
// Instances give it behaviour by declaring their own clicked() or pressAndHold().
Item {
    id: root

    required property string image
    required property string imageHover
    property int iconHeight: icon.implicitHeight

    function clicked() {}
    function pressAndHold() {}

    Image {
        id: icon
        objectName: "icon"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        source: mouseArea.containsMouse ? root.imageHover : root.image

        MouseArea {
            id: mouseArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: root.clicked()
            onPressAndHold: root.pressAndHold()
        }
    }
}
