pragma ComponentBehavior: Bound

import QtQuick

// The dB scale under a horizontal level bar, lined up with the bar's sections.
Item {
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
        scaleWidth: scaleItem.width
        scaleHeight: scaleItem.height
        showTopTickmarks: scaleItem.showTopTickmarks
        showBottomTickmarks: scaleItem.showBottomTickmarks
        textSpacing: scaleItem.textSpacing
        tickmarksSpacing: scaleItem.tickmarksSpacing
        tickmarksColor: scaleItem.tickmarksColor
        textColor: scaleItem.systemPalette.text
        highlightedTextColor: scaleItem.systemPalette.highlightedText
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
        scaleWidth: scaleItem.width
        scaleHeight: scaleItem.height
        showTopTickmarks: scaleItem.showTopTickmarks
        showBottomTickmarks: scaleItem.showBottomTickmarks
        textSpacing: scaleItem.textSpacing
        tickmarksSpacing: scaleItem.tickmarksSpacing
        tickmarksColor: scaleItem.tickmarksColor
        textColor: scaleItem.systemPalette.text
        highlightedTextColor: scaleItem.systemPalette.highlightedText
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

    component AudioLevelScalePart: Item {
        id: scalePart

        // Values, not the scale: the lint types this file's root id as its base Item.
        required property real scaleWidth
        required property real scaleHeight
        required property bool showTopTickmarks
        required property bool showBottomTickmarks
        required property int textSpacing
        required property int tickmarksSpacing
        required property color tickmarksColor
        required property color textColor
        required property color highlightedTextColor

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
            return scaleList[scalePart.scaleWidth > 250 ? 0 : 1].indexOf(text) >= 0
        }

        height: scalePart.scaleHeight

        Repeater {
            model: Math.max(0, scalePart.tickmarksCount + (scalePart.rightPart ? 1 : 0))

            Text {
                required property int index

                x: index * scalePart.valuesWidth / scalePart.tickmarksCount
                height: scalePart.height
                text: scalePart.getStrFromScaleValue(scalePart.textStartValue + index)
                font.pixelSize: 11
                color: scalePart.isWhite ? scalePart.highlightedTextColor : scalePart.textColor
                verticalAlignment: scalePart.showTopTickmarks === scalePart.showBottomTickmarks ? Text.AlignVCenter
                                 : scalePart.showTopTickmarks ? Text.AlignBottom : Text.AlignTop
                visible: scalePart.calculateVisible(text)
            }
        }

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
                ctx.strokeStyle = scalePart.tickmarksColor
                const bandTop = scalePart.showTopTickmarks ? scalePart.tickmarksSpacing : 0
                const bandBottom = bandTop + scalePart.textSpacing
                const xs = []
                ctx.beginPath()
                const tick = x => {
                    xs.push(x)
                    if (scalePart.showTopTickmarks) {
                        ctx.moveTo(x, 0)
                        ctx.lineTo(x, bandTop)
                    }
                    if (scalePart.showBottomTickmarks) {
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
}
