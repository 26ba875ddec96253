pragma ComponentBehavior: Bound

import QtQuick

// A vertical level bar of one-dB cells: the upper segment (topLimit down to -20 dB) takes two thirds,
// the lower one (-20 dB down to bottomLimit) a third. A level change only recolours cells; the
// canvases repaint on a height change or a tick switch.
Item {
    id: indicator

    readonly property SystemPalette defaults: SystemPalette {}
    property bool showTickmarks: true
    property int audioLevel: -100
    property int indicatorWidth: 12
    property int topLimit: 12
    property int bottomLimit: -80
    // Limits out of their ranges are clamped, so no segment gets a negative cell count.
    readonly property int effectiveTopLimit: Math.max(-20, Math.min(12, topLimit))
    readonly property int effectiveBottomLimit: Math.max(-80, Math.min(-20, bottomLimit))
    property string backgroundColor: String(defaults.button)
    property string volumeColor: "green"
    property string volumeMidColor: "yellow"
    property string volumeHighColor: "red"
    property string borderColor: String(defaults.dark)
    property int borderWidth: 1
    property bool checkZeroLevel: false

    function forceRepaint() {
        upperPart.forceRepaint()
        lowerPart.forceRepaint()
    }

    width: indicatorWidth
    implicitWidth: indicatorWidth
    onHeightChanged: {
        if (height > 0)
            forceRepaint()
    }

    IndicatorPart {
        id: upperPart
        objectName: "upperPart"
        audioLevel: indicator.audioLevel
        backgroundColor: indicator.backgroundColor
        volumeColor: indicator.volumeColor
        volumeMidColor: indicator.volumeMidColor
        volumeHighColor: indicator.volumeHighColor
        borderColor: indicator.borderColor
        borderWidth: indicator.borderWidth
        y: 10
        width: indicator.width
        height: Math.ceil(indicator.height / 3 * 2) - 10
        recCount: 32 - (12 - indicator.effectiveTopLimit)
        startLevel: indicator.effectiveTopLimit
        tickmarksPerdB: 3
        drawOverload: true
        drawFirstTickmark: false
        drawTickmarks: indicator.showTickmarks
        checkZeroLevel: indicator.checkZeroLevel
    }

    IndicatorPart {
        id: lowerPart
        objectName: "lowerPart"
        audioLevel: indicator.audioLevel
        backgroundColor: indicator.backgroundColor
        volumeColor: indicator.volumeColor
        volumeMidColor: indicator.volumeMidColor
        volumeHighColor: indicator.volumeHighColor
        borderColor: indicator.borderColor
        borderWidth: indicator.borderWidth
        y: upperPart.y + upperPart.height
        width: indicator.width
        height: Math.floor(indicator.height / 3) - 10
        recCount: 60 - (80 + indicator.effectiveBottomLimit)
        startLevel: -20
        tickmarksPerdB: 5
        drawOverload: false
        drawFirstTickmark: true
        drawTickmarks: indicator.showTickmarks
        checkZeroLevel: false
    }

    Rectangle {
        objectName: "border"
        y: 10
        width: indicator.indicatorWidth
        height: indicator.height - 20
        color: "transparent"
        border.width: indicator.borderWidth
        border.color: indicator.borderColor
    }

    // Lit cells of one colour in a bar segment, from the level highest down to the level lowest.
    component LitRun: Rectangle {
        property int highest: 0
        property int lowest: 0

        visible: highest >= lowest
        width: parent.width
    }

    // One segment of a bar: recCount one-dB cells from startLevel down. Cells light from the bottom
    // up to the level, so the part is its unlit background with at most three lit runs (normal, mid
    // and high) whose edges follow the level. The part takes values, not the bar object: a binding
    // through an object property would run, and fail, while a collected window tears its items down.
    component IndicatorPart: Rectangle {
        id: part

        property int audioLevel: -100
        property string backgroundColor: "transparent"
        property string volumeColor: "green"
        property string volumeMidColor: "yellow"
        property string volumeHighColor: "red"
        property string borderColor: "transparent"
        property int borderWidth: 1
        property int recCount: 0
        property int tickmarksPerdB: 3
        property int startLevel: 12
        property bool drawOverload: true
        property bool drawTickmarks: false
        property bool drawFirstTickmark: false
        property bool checkZeroLevel: false
        readonly property real cellHeight: recCount > 0 ? height / recCount : 0
        readonly property int bottomLevel: startLevel - recCount + 1
        readonly property int topLit: Math.min(startLevel, audioLevel)

        function forceRepaint() {
            overlay.requestPaint()
        }

        // The colour drawn at the centre of the cell at index (0 at the top), for checks.
        function cellColor(index) {
            const y = (index + 0.5) * cellHeight
            for (const run of [highRun, midRun, normalRun]) {
                if (run.visible && y >= run.y && y < run.y + run.height)
                    return run.color
            }
            return color
        }

        color: recCount > 0 ? backgroundColor : "transparent"
        onDrawTickmarksChanged: forceRepaint()

        LitRun {
            id: highRun
            objectName: "highRun"
            highest: part.drawOverload ? part.topLit : 0
            lowest: part.drawOverload ? Math.max(7, part.bottomLevel) : 1
            y: (part.startLevel - highest) * part.cellHeight
            height: (highest - lowest + 1) * part.cellHeight
            color: part.volumeHighColor
        }

        LitRun {
            id: midRun
            objectName: "midRun"
            highest: part.drawOverload ? Math.min(6, part.topLit) : 0
            lowest: part.drawOverload ? Math.max(1, part.bottomLevel) : 1
            y: (part.startLevel - highest) * part.cellHeight
            height: (highest - lowest + 1) * part.cellHeight
            color: part.volumeMidColor
        }

        LitRun {
            id: normalRun
            objectName: "normalRun"
            highest: part.drawOverload ? Math.min(0, part.topLit) : part.topLit
            lowest: part.bottomLevel
            y: (part.startLevel - highest) * part.cellHeight
            height: (highest - lowest + 1) * part.cellHeight
            color: part.volumeColor
        }

        Canvas {
            id: overlay
            objectName: "overlay"

            // What the last paint drew, for checks: its count, the tick lines' y and the 0 dB line.
            property int paintCount: 0
            property var tickLines: []
            property real zeroLineWidth: 0

            anchors.fill: parent
            antialiasing: false

            onPaint: {
                const ctx = getContext("2d")
                // Every paint draws the whole overlay, so it starts from a clear canvas.
                ctx.clearRect(0, 0, width, height)
                const c = height / part.recCount
                const lines = []
                let zero = 0
                ctx.strokeStyle = part.borderColor
                if (part.checkZeroLevel && part.startLevel > 0) {
                    zero = part.borderWidth + 4
                    ctx.lineWidth = zero
                    ctx.beginPath()
                    ctx.moveTo(0, c * part.startLevel)
                    ctx.lineTo(width, c * part.startLevel)
                    ctx.stroke()
                }
                if (part.drawTickmarks && part.recCount > 0) {
                    const t = part.tickmarksPerdB
                    let o = Math.abs(part.startLevel) % t
                    if (part.startLevel < 0 && o > 0)
                        o = t - o
                    ctx.lineWidth = part.borderWidth
                    ctx.beginPath()
                    for (let i = o; i < part.recCount; i += t) {
                        if (i === 0 && !part.drawFirstTickmark)
                            continue
                        ctx.moveTo(0, i * c)
                        ctx.lineTo(width, i * c)
                        lines.push(i * c)
                    }
                    ctx.stroke()
                }
                tickLines = lines
                zeroLineWidth = zero
                ++paintCount
            }
        }
    }
}
