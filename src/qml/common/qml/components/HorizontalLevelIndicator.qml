pragma ComponentBehavior: Bound

import QtQuick
import corvane_common.gui

// The bar of a horizontal level meter: one-dB cells coloured from the module's Style. The lower
// section (bottomLimit to -20 dB) takes a third of the bar, the upper one (-20 dB to topLimit) two
// thirds; the bar keeps a side margin into which the scale's end numbers reach. A level change only
// recolours cells; the tick canvases repaint on a height change or a tick switch.
Item {
    id: bar

    property bool showTickmarks: true
    property int audioLevel: -100
    property int indicatorHeight: 12
    property int topLimit: 12
    property int bottomLimit: -80
    // Limits out of their ranges are clamped, so no section gets a negative cell count.
    readonly property int effectiveTopLimit: Math.max(-20, Math.min(12, topLimit))
    readonly property int effectiveBottomLimit: Math.max(-80, Math.min(-20, bottomLimit))
    property color backgroundVolumeColor: Style.colorGroup.highlightBaseGreen
    property color volumeColor: Style.colorGroup.lampGreen
    property color volumeMidColor: Style.colorGroup.lampYellow
    property color volumeHighColor: Style.colorGroup.lampRed
    property color borderColor: Style.colorGroup.lampGreen
    property int borderWidth: 1
    // The bar's margin at each side, into which the scale's end numbers reach.
    property int sideMargin: 10

    function forceRepaint() {
        lowerPart.forceRepaint()
        upperPart.forceRepaint()
    }

    height: indicatorHeight
    implicitHeight: indicatorHeight
    onHeightChanged: {
        if (height > 0)
            forceRepaint()
    }

    IndicatorPart {
        id: lowerPart
        objectName: "lowerPart"
        audioLevel: bar.audioLevel
        backgroundVolumeColor: bar.backgroundVolumeColor
        volumeColor: bar.volumeColor
        volumeMidColor: bar.volumeMidColor
        volumeHighColor: bar.volumeHighColor
        borderColor: bar.borderColor
        borderWidth: bar.borderWidth
        x: bar.sideMargin
        width: bar.width / 3 - bar.sideMargin
        height: bar.height
        recCount: 60 - (80 + bar.effectiveBottomLimit)
        startLevel: bar.effectiveBottomLimit
        tickmarksPerdB: 5
        drawOverload: false
        drawTickmarks: bar.showTickmarks
    }

    IndicatorPart {
        id: upperPart
        objectName: "upperPart"
        audioLevel: bar.audioLevel
        backgroundVolumeColor: bar.backgroundVolumeColor
        volumeColor: bar.volumeColor
        volumeMidColor: bar.volumeMidColor
        volumeHighColor: bar.volumeHighColor
        borderColor: bar.borderColor
        borderWidth: bar.borderWidth
        x: bar.width / 3
        width: bar.width / 3 * 2 - bar.sideMargin
        height: bar.height
        recCount: 32 - (12 - bar.effectiveTopLimit)
        startLevel: -20
        tickmarksPerdB: 3
        firstTickmarkPadding: 2
        drawTickmarks: bar.showTickmarks
    }

    Rectangle {
        objectName: "frame"
        x: bar.sideMargin
        width: bar.width - 2 * bar.sideMargin
        height: bar.height
        color: "transparent"
        border.width: bar.borderWidth
        border.color: bar.borderColor
    }

    component IndicatorPart: Rectangle {
        id: part

        // Values, not the bar: the lint types this file's root id as its base Item.
        required property int audioLevel
        required property color backgroundVolumeColor
        required property color volumeColor
        required property color volumeMidColor
        required property color volumeHighColor
        required property color borderColor
        required property int borderWidth

        property int recCount: 0
        property int tickmarksPerdB: 3
        property int startLevel: -20
        property bool drawOverload: true
        property bool drawTickmarks: false
        property int firstTickmarkPadding: 0

        function forceRepaint() {
            overlay.requestPaint()
        }

        onDrawTickmarksChanged: forceRepaint()

        Row {
            anchors.fill: parent

            Repeater {
                model: Math.max(0, part.recCount)

                Rectangle {
                    required property int index
                    readonly property int level: part.startLevel + index
                    // A level change re-evaluates only this comparison; the colour follows only in
                    // the cells that the level crossed.
                    readonly property bool lit: level < part.audioLevel

                    width: part.width / part.recCount
                    height: part.height
                    color: !lit ? part.backgroundVolumeColor
                         : level >= 6 && part.drawOverload ? part.volumeHighColor
                         : level >= 0 && part.drawOverload ? part.volumeMidColor
                         : part.volumeColor
                }
            }
        }

        Canvas {
            id: overlay
            objectName: "overlay"

            // What the last paint drew, for checks.
            property int paintCount: 0
            property var tickLines: []

            anchors.fill: parent
            antialiasing: false

            onPaint: {
                const ctx = getContext("2d")
                ctx.clearRect(0, 0, width, height)
                const lines = []
                if (part.drawTickmarks && part.recCount > 0) {
                    const c = width / part.recCount
                    const t = part.tickmarksPerdB
                    ctx.lineWidth = part.borderWidth
                    ctx.strokeStyle = part.borderColor
                    ctx.beginPath()
                    ctx.moveTo(0, 0)
                    ctx.lineTo(0, height)
                    lines.push(0)
                    for (let i = 1; i < part.recCount; ++i) {
                        const marked = part.firstTickmarkPadding !== 0 ? i % t === part.firstTickmarkPadding
                                                                      : (part.startLevel + i) % t === 0
                        if (!marked)
                            continue
                        ctx.moveTo(i * c, 0)
                        ctx.lineTo(i * c, height)
                        lines.push(i * c)
                    }
                    ctx.stroke()
                }
                tickLines = lines
                ++paintCount
            }
        }
    }
}
