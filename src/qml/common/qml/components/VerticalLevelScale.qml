pragma ComponentBehavior: Bound

import QtQuick
import corvane_common.gui

// The dB scale beside a vertical level bar, lined up with the bar's two segments; its type picks
// the full or the compact set of labels.
Item {
    id: scale

    readonly property SystemPalette defaults: SystemPalette {}
    property int type: VolumeLevelsControlVerticalBase.ScaleType.Full
    property bool showLeftTickmarks: true
    property bool showRightTickmarks: true
    property int topLimit: 12
    property int bottomLimit: -80
    readonly property int effectiveTopLimit: Math.max(-20, Math.min(12, topLimit))
    readonly property int effectiveBottomLimit: Math.max(-80, Math.min(-20, bottomLimit))
    property string tickmarksColor: String(defaults.midlight)
    property string textColor: String(defaults.text)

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

        // Only the listed labels are made: most steps of the scale carry none.
        Repeater {
            model: {
                const steps = []
                const n = Math.max(0, scalePart.tickmarksCount + (scalePart.topPart ? 0 : 1))
                for (let k = 0; k < n; ++k) {
                    if (scalePart.calculateVisible(scalePart.getStrFromScaleValue(scalePart.textStartValue - k)))
                        steps.push(k)
                }
                return steps
            }

            Text {
                required property int modelData

                y: scalePart.valuesHeight / scalePart.tickmarksCount * modelData + 2
                width: scalePart.width
                horizontalAlignment: Text.AlignHCenter
                text: scalePart.getStrFromScaleValue(scalePart.textStartValue - modelData)
                font.pixelSize: 10
                color: scalePart.textColor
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
}
