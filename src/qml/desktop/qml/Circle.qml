import QtQuick

// A filled disc; a colour change shows only after repaint().
Item {
    id: circle

    property var color: Qt.rgba(0.5, 0.5, 0.5, 1)

    function repaint() {
        canvas.requestPaint()
    }

    width: 40
    height: 40

    Canvas {
        id: canvas
        anchors.fill: parent

        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.beginPath()
            ctx.fillStyle = circle.color
            ctx.moveTo(width / 2, height / 2)
            ctx.arc(width / 2, height / 2, width / 2, 0, 2 * Math.PI, false)
            ctx.lineTo(width / 2, height / 2)
            ctx.fill()
        }
    }
}
