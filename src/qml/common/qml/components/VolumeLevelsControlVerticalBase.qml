import QtQuick
import corvane_common.gui

// Vertical level-meter pieces: a bar of one-dB cells (AudioLevelIndicator) and the dB scale that
// lines up with it (AudioLevelScale). A level change only recolours cells; the canvases repaint on
// a height change or a tick switch.
Item {
    id: root

    enum ScaleType {
        Full = 0,
        Compact = 1
    }

    readonly property SystemPalette systemPalette: SystemPalette {}
    property string backgroundColor: String(systemPalette.button)
    property string volumeColor: "green"
    property string volumeMidColor: "yellow"
    property string volumeHighColor: "red"
    property string borderColor: String(systemPalette.dark)
    property string tickmarksColor: String(systemPalette.midlight)
    property string tickmarksTextColor: String(systemPalette.text)

    // A piece placed outside a meter starts from the meter's default colours.
    component MeterDefaults: QtObject {
        readonly property SystemPalette systemPalette: SystemPalette {}
    }

    component AudioLevelIndicatorBase: Item {
        readonly property MeterDefaults defaults: MeterDefaults {}
        property bool showTickmarks: true
        property int audioLevel: -100
        property int indicatorWidth: 12
        property int topLimit: 12
        property int bottomLimit: -80
        // Limits out of their ranges are clamped, so no segment gets a negative cell count.
        readonly property int effectiveTopLimit: Math.max(-20, Math.min(12, topLimit))
        readonly property int effectiveBottomLimit: Math.max(-80, Math.min(-20, bottomLimit))
        property string backgroundColor: String(defaults.systemPalette.button)
        property string volumeColor: "green"
        property string volumeMidColor: "yellow"
        property string volumeHighColor: "red"
        property string borderColor: String(defaults.systemPalette.dark)
        property int borderWidth: 1
        property bool checkZeroLevel: false
    }

    component IndicatorPart: Rectangle {
        id: part

        required property AudioLevelIndicatorBase levelIndicatorBase
        property int recCount: 0
        property int tickmarksPerdB: 3
        property int startLevel: 12
        property bool drawOverload: true
        property bool drawTickmarks: false
        property bool drawFirstTickmark: false
        property bool checkZeroLevel: false

        function forceRepaint() {
            overlay.requestPaint()
        }

        color: "transparent"
        onDrawTickmarksChanged: forceRepaint()

        Column {
            anchors.fill: parent

            Repeater {
                model: Math.max(0, part.recCount)

                Rectangle {
                    required property int index
                    readonly property int level: part.startLevel - index
                    readonly property AudioLevelIndicatorBase bar: part.levelIndicatorBase
                    // A level change re-evaluates only this comparison; the colour follows only in
                    // the cells that the level crossed.
                    readonly property bool lit: level <= bar.audioLevel

                    width: part.width
                    height: part.height / part.recCount
                    color: !lit ? bar.backgroundColor
                         : level > 6 && part.drawOverload ? bar.volumeHighColor
                         : level > 0 && part.drawOverload ? bar.volumeMidColor
                         : bar.volumeColor
                }
            }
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
                const bar = part.levelIndicatorBase
                const c = height / part.recCount
                const lines = []
                let zero = 0
                ctx.strokeStyle = bar.borderColor
                if (part.checkZeroLevel && part.startLevel > 0) {
                    zero = bar.borderWidth + 4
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
                    ctx.lineWidth = bar.borderWidth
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

    component AudioLevelIndicator: AudioLevelIndicatorBase {
        id: indicator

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
            levelIndicatorBase: indicator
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
            levelIndicatorBase: indicator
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
    }

    component AudioLevelScalePart: Rectangle {
        id: scalePart

        property int tickmarksCount: 0
        property int textStartValue: 12
        property int topVerticalMargin: 10
        property int bottomVerticalMargin: 0
        property int canvasHeight: 0
        property int valuesHeight: 0
        property bool topPart: true
        property var scaleList: [
            ["+12", "+9", "+6", "+3", "0", "-3", "-6", "-9", "-12", "-15", "-20", "-40", "-60", "-80"],
            ["+12", "+6", "0", "-6", "-12", "-15", "-20", "-40", "-60", "-80"]
        ]
        required property string tickmarksColor
        required property string textColor
        required property int type
        // The height whose 200 px threshold picks the label set: the whole scale's.
        property real scaleHeight: height
        property bool showLeftTickmarks: true
        property bool showRightTickmarks: true

        function forceRepaint() {
            marks.requestPaint()
        }

        function getStrFromScaleValue(value) {
            return value > 0 ? "+" + value : "" + value
        }

        function checkValue(value, list) {
            return list.indexOf(value) >= 0
        }

        function calculateVisible(text) {
            return checkValue(text, scaleList[scaleHeight > 200 ? type : 1])
        }

        color: "transparent"

        Repeater {
            model: Math.max(0, scalePart.tickmarksCount + (scalePart.topPart ? 0 : 1))

            Text {
                required property int index

                y: scalePart.valuesHeight / scalePart.tickmarksCount * index + 2
                width: scalePart.width
                horizontalAlignment: Text.AlignHCenter
                text: scalePart.getStrFromScaleValue(scalePart.textStartValue - index)
                font.pixelSize: 10
                color: scalePart.textColor
                visible: scalePart.calculateVisible(text)
            }
        }

        Canvas {
            id: marks
            objectName: "marks"

            // What the last paint drew, for checks.
            property int paintCount: 0
            property int markCount: 0
            property int leftStrokes: 0
            property int rightStrokes: 0

            width: parent.width
            height: parent.height
            antialiasing: false

            onPaint: {
                const ctx = getContext("2d")
                ctx.clearRect(0, 0, width, height)
                ctx.lineWidth = 1
                ctx.strokeStyle = scalePart.tickmarksColor
                const half = width / 2
                let count = 0, left = 0, right = 0
                ctx.beginPath()
                const mark = y => {
                    if (y > height)
                        return
                    ++count
                    if (scalePart.showLeftTickmarks) {
                        ctx.moveTo(0, y)
                        ctx.lineTo(half - 11, y)
                        ++left
                    }
                    if (scalePart.showRightTickmarks) {
                        ctx.moveTo(half + 11, y)
                        ctx.lineTo(width, y)
                        ++right
                    }
                }
                const n = scalePart.tickmarksCount
                const c = (scalePart.canvasHeight - scalePart.topVerticalMargin - scalePart.bottomVerticalMargin) / n
                mark(scalePart.topVerticalMargin)
                for (let k = 1; k <= n; ++k) {
                    const last = k === n && !scalePart.topPart
                    if (last || scalePart.calculateVisible(scalePart.getStrFromScaleValue(scalePart.textStartValue - k)))
                        mark(scalePart.topVerticalMargin + k * c)
                }
                ctx.stroke()
                markCount = count
                leftStrokes = left
                rightStrokes = right
                ++paintCount
            }
        }
    }

    component AudioLevelScale: Item {
        id: scale

        readonly property MeterDefaults defaults: MeterDefaults {}
        property int type: VolumeLevelsControlVerticalBase.ScaleType.Full
        property bool showLeftTickmarks: true
        property bool showRightTickmarks: true
        property int topLimit: 12
        property int bottomLimit: -80
        readonly property int effectiveTopLimit: Math.max(-20, Math.min(12, topLimit))
        readonly property int effectiveBottomLimit: Math.max(-80, Math.min(-20, bottomLimit))
        property string tickmarksColor: String(defaults.systemPalette.midlight)
        property string textColor: String(defaults.systemPalette.text)

        width: 36
        onHeightChanged: {
            if (height > 0) {
                upperScale.forceRepaint()
                lowerScale.forceRepaint()
            }
        }

        AudioLevelScalePart {
            id: upperScale
            objectName: "upperScale"
            y: 0
            width: scale.width
            height: scale.height / 3 * 2 - 10
            scaleHeight: scale.height
            tickmarksCount: 32 - (12 - scale.effectiveTopLimit)
            textStartValue: scale.effectiveTopLimit
            canvasHeight: scale.height / 3 * 2
            valuesHeight: height - 1
            topVerticalMargin: 10
            bottomVerticalMargin: 0
            topPart: true
            tickmarksColor: scale.tickmarksColor
            textColor: scale.textColor
            type: scale.type
            showLeftTickmarks: scale.showLeftTickmarks
            showRightTickmarks: scale.showRightTickmarks
        }

        AudioLevelScalePart {
            id: lowerScale
            objectName: "lowerScale"
            y: upperScale.height
            width: scale.width
            height: scale.height / 3 + 10
            scaleHeight: scale.height
            tickmarksCount: 60 - (80 + scale.effectiveBottomLimit)
            textStartValue: -20
            canvasHeight: height
            valuesHeight: height - 20
            topVerticalMargin: 10
            bottomVerticalMargin: 10
            topPart: false
            tickmarksColor: scale.tickmarksColor
            textColor: scale.textColor
            type: scale.type
            showLeftTickmarks: scale.showLeftTickmarks
            showRightTickmarks: scale.showRightTickmarks
        }
    }
}
