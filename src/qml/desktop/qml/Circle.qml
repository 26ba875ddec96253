pragma ComponentBehavior: Bound

import QtQuick

// A filled disc in its colour. It is a scene-graph rectangle, not a canvas, so it shows in the window's
// first frame (a canvas paints only from the frame after the one that makes it available) and follows
// a colour change at once; repaint() is kept for the users that call it.
Item {
    id: circle

    property var color: Qt.rgba(0.5, 0.5, 0.5, 1)

    function repaint() {
    }

    width: 40
    height: 40

    Rectangle {
        objectName: "disc"
        anchors.centerIn: parent
        width: Math.min(circle.width, circle.height)
        height: width
        radius: width / 2
        antialiasing: true
        color: circle.color
    }
}
