pragma ComponentBehavior: Bound

import QtQuick

// A filled disc as wide as the item, centred; an item of another height shows a band of it or
// leaves bands free. Repaints on every colour change.
Item {
    id: root

    property var color: Qt.rgba(0.5, 0.5, 0.5, 1.0)

    width: 40
    height: 40

    onColorChanged: canvas.requestPaint()

    Canvas {
        id: canvas
        anchors.fill: parent

        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const cx = width / 2
            const cy = height / 2
            ctx.beginPath()
            ctx.fillStyle = root.color
            ctx.moveTo(cx, cy)
            ctx.arc(cx, cy, width / 2, 0, 2 * Math.PI, false)
            ctx.lineTo(cx, cy)
            ctx.fill()
        }
    }
}
