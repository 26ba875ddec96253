import QtQuick
import corvane_common.gui

// A horizontal level meter: a bar of one-dB cells over its scale, coloured from the module's Style.
// The lower section (bottomLimit to -20 dB) takes a third of the bar, the upper one (-20 dB to
// topLimit) two thirds; the bar keeps a side margin into which the scale's end numbers reach. A
// level change only recolours cells; the canvases repaint on a height change or a tick switch.
Item {
    id: root

    property int inLevel: -100
    property int topLimit: 12
    property int bottomLimit: -80
    property bool showIndicatorTickmarks: false
    property bool showTopScaleTickmarks: false
    property bool showBottomScaleTickmarks: false

    component AudioLevelIndicator: Item {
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
            indicator: bar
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
            indicator: bar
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
    }

    component AudioLevelScale: Item {
        id: scaleItem

        property bool isWhite: false
        property bool showTopTickmarks: true
        property bool showBottomTickmarks: true
        readonly property int textSpacing: 16
        readonly property int tickmarksSpacing: 7
        property int topLimit: 12
        property int bottomLimit: -80
        readonly property int effectiveTopLimit: Math.max(-20, Math.min(12, topLimit))
        readonly property int effectiveBottomLimit: Math.max(-80, Math.min(-20, bottomLimit))

        height: textSpacing + (showTopTickmarks ? tickmarksSpacing : 0) + (showBottomTickmarks ? tickmarksSpacing : 0)
        onHeightChanged: {
            if (height > 0) {
                upperScale.forceRepaint()
                lowerScale.forceRepaint()
            }
        }

        readonly property SystemPalette systemPalette: SystemPalette {}
        property color tickmarksColor: systemPalette.mid

        AudioLevelScalePart {
            id: upperScale
            objectName: "upperScale"
            scale: scaleItem
            x: scaleItem.width / 3 - 10
            width: scaleItem.width / 3 * 2 + 10
            canvasWidth: width - 10
            valuesWidth: width - 23
            tickmarksCount: 20 + scaleItem.effectiveTopLimit
            textStartValue: -20
            leftHorizontalMargin: 10
            rightPart: true
            isWhite: scaleItem.isWhite
        }

        AudioLevelScalePart {
            id: lowerScale
            objectName: "lowerScale"
            scale: scaleItem
            x: 0
            width: scaleItem.width / 3 - 10
            canvasWidth: scaleItem.width / 3
            valuesWidth: width
            tickmarksCount: -20 - scaleItem.effectiveBottomLimit
            textStartValue: scaleItem.effectiveBottomLimit
            leftHorizontalMargin: 10
            rightPart: false
            isWhite: scaleItem.isWhite
        }
    }

    component IndicatorPart: Rectangle {
        id: part

        required property AudioLevelIndicator indicator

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

            // The file's inline components are made by other files, so it cannot bind its components
            // (Qt 6.4 refuses that); the delegates reach their part by its id, which the lint does not follow.
            // qmllint disable unqualified
            Repeater {
                model: Math.max(0, part.recCount)

                Rectangle {
                    required property int index
                    readonly property int level: part.startLevel + index
                    // A level change re-evaluates only this comparison; the colour follows only in
                    // the cells that the level crossed.
                    readonly property bool lit: level < part.indicator.audioLevel

                    width: part.width / part.recCount
                    height: part.height
                    color: !lit ? part.indicator.backgroundVolumeColor
                         : level >= 6 && part.drawOverload ? part.indicator.volumeHighColor
                         : level >= 0 && part.drawOverload ? part.indicator.volumeMidColor
                         : part.indicator.volumeColor
                }
            }
            // qmllint enable unqualified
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
                    ctx.lineWidth = part.indicator.borderWidth
                    ctx.strokeStyle = part.indicator.borderColor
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

    component AudioLevelScalePart: Item {
        id: scalePart

        required property AudioLevelScale scale

        property bool isWhite: false
        property int tickmarksCount: 0
        property int textStartValue: 12
        property int leftHorizontalMargin: 0
        property int rightHorizontalMargin: 0
        property int canvasWidth: 0
        property int valuesWidth: 0
        property bool rightPart: false
        property var scaleList: [
            ["+12", " +9", " +6", " +3", "   0", " -3", " -6", " -9", "-12", "-15", "-20", "-40", "-60", "-80"],
            ["+12", " +6", "   0", " -6", "-12", "-20", "-40", "-60", "-80"]
        ]

        function forceRepaint() {
            marks.requestPaint()
        }

        function getStrFromScaleValue(value) {
            let text = ""
            if (value > -10 && value < 10)
                text += " "
            if (value === 0)
                text += "  "
            return text + (value > 0 ? "+" + value : "" + value)
        }

        function calculateVisible(text) {
            return scaleList[scalePart.scale.width > 250 ? 0 : 1].indexOf(text) >= 0
        }

        height: scalePart.scale.height

        // The file's inline components are made by other files, so it cannot bind its components
        // (Qt 6.4 refuses that); the delegates reach their part by its id, which the lint does not follow.
        // qmllint disable unqualified
        Repeater {
            model: Math.max(0, scalePart.tickmarksCount + (scalePart.rightPart ? 1 : 0))

            Text {
                required property int index

                x: index * scalePart.valuesWidth / scalePart.tickmarksCount
                height: scalePart.height
                text: scalePart.getStrFromScaleValue(scalePart.textStartValue + index)
                font.pixelSize: 11
                color: scalePart.isWhite ? scalePart.scale.systemPalette.highlightedText : scalePart.scale.systemPalette.text
                verticalAlignment: scalePart.scale.showTopTickmarks === scalePart.scale.showBottomTickmarks ? Text.AlignVCenter
                                 : scalePart.scale.showTopTickmarks ? Text.AlignBottom : Text.AlignTop
                visible: scalePart.calculateVisible(text)
            }
        }
        // qmllint enable unqualified

        Canvas {
            id: marks
            objectName: "marks"

            // What the last paint drew, for checks.
            property int paintCount: 0
            property var tickX: []

            width: parent.width
            height: parent.height
            antialiasing: false

            onPaint: {
                const ctx = getContext("2d")
                ctx.clearRect(0, 0, width, height)
                ctx.lineWidth = 1
                ctx.strokeStyle = scalePart.scale.tickmarksColor
                const bandTop = scalePart.scale.showTopTickmarks ? scalePart.scale.tickmarksSpacing : 0
                const bandBottom = bandTop + scalePart.scale.textSpacing
                const xs = []
                ctx.beginPath()
                const tick = x => {
                    xs.push(x)
                    if (scalePart.scale.showTopTickmarks) {
                        ctx.moveTo(x, 0)
                        ctx.lineTo(x, bandTop)
                    }
                    if (scalePart.scale.showBottomTickmarks) {
                        ctx.moveTo(x, bandBottom)
                        ctx.lineTo(x, height)
                    }
                }
                const n = scalePart.tickmarksCount
                const pitch = (scalePart.canvasWidth - scalePart.leftHorizontalMargin - scalePart.rightHorizontalMargin) / n
                const x0 = scalePart.leftHorizontalMargin
                tick(x0)
                for (let k = 1; k <= n; ++k) {
                    if (scalePart.calculateVisible(scalePart.getStrFromScaleValue(scalePart.textStartValue + k)))
                        tick(x0 + k * pitch)
                }
                if (!scalePart.rightPart)
                    tick(x0 + n * pitch)
                ctx.stroke()
                tickX = xs
                ++paintCount
            }
        }
    }

    Column {
        anchors.fill: parent
        spacing: 0

        AudioLevelIndicator {
            objectName: "indicator"
            width: root.width
            audioLevel: root.inLevel
            topLimit: root.topLimit
            bottomLimit: root.bottomLimit
            showTickmarks: root.showIndicatorTickmarks
        }

        AudioLevelScale {
            objectName: "scale"
            width: root.width
            topLimit: root.topLimit
            bottomLimit: root.bottomLimit
            showTopTickmarks: root.showTopScaleTickmarks
            showBottomTickmarks: root.showBottomScaleTickmarks
        }
    }
}
