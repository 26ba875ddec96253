import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import corvane_common.gui
import corvane_common.gui as CrvCommonUi

// Vertical level-meter pieces: a bar of one-dB cells (AudioLevelIndicator) and the dB scale that
// lines up with it (AudioLevelScale). A level change only recolours cells; the canvases repaint on
// a height change or a tick switch.
// The meter follows one abonent object (levels, gains, audio mode). The rows, their bars and the PFL
// button are given the meter they show (their `meter`); the meter itself shows only the "Applied"
// notice.
Item {
    id: meter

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
        // The file's inline components are made by other files, so it cannot bind its components
        // (Qt 6.4 refuses that); the delegates reach their part by its id, which the lint does not follow.
        // qmllint disable unqualified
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
        // qmllint enable unqualified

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

    property var abonent: null
    // Set within -20..12 and -80..-20; values outside are clamped where they are passed on.
    property int topLimit: 12
    property int bottomLimit: -80
    readonly property int effectiveTopLimit: Math.max(-20, Math.min(12, topLimit))
    readonly property int effectiveBottomLimit: Math.max(-80, Math.min(-20, bottomLimit))
    readonly property bool hasAbonent: abonent !== null && abonent !== undefined
    readonly property bool abonentValid: hasAbonent && abonent.valid === true
    readonly property bool gainsShown: abonentValid && abonent.deviceType !== CrvCommonUi.Enums.DeviceType.DECT
    readonly property int audioIoMode: hasAbonent ? abonent.audioIoMode : -1
    property int inLevel: abonentValid ? abonent.inVu : -100
    property int outLevel: abonentValid ? abonent.outVu : -100
    property int inLevelSecond: abonentValid ? abonent.inVuStereoSecond : -100
    property int outLevelSecond: abonentValid ? abonent.outVuStereoSecond : -100
    property real inGain: gainsShown ? abonent.inGain : 0
    property real outGain: gainsShown ? abonent.outGain : 0
    property bool stereo: audioIoMode === CrvCommonUi.Enums.AudioIoMode.StereoIo
                          || audioIoMode === CrvCommonUi.Enums.AudioIoMode.StereoIn
                          || audioIoMode === CrvCommonUi.Enums.AudioIoMode.StereoOut
    property bool enableInput: hasAbonent && audioIoMode !== CrvCommonUi.Enums.AudioIoMode.MonoOut
                               && audioIoMode !== CrvCommonUi.Enums.AudioIoMode.StereoOut
                               && audioIoMode >= CrvCommonUi.Enums.AudioIoMode.Default
                               && audioIoMode <= CrvCommonUi.Enums.AudioIoMode.StereoOut
    property bool enableOutput: hasAbonent && audioIoMode !== CrvCommonUi.Enums.AudioIoMode.MonoIn
                                && audioIoMode !== CrvCommonUi.Enums.AudioIoMode.StereoIn
                                && audioIoMode >= CrvCommonUi.Enums.AudioIoMode.Default
                                && audioIoMode <= CrvCommonUi.Enums.AudioIoMode.StereoOut
    // The host sets it; the meter reads nothing of its host.
    property bool showTickmarks: true
    property bool enableInSlider: true
    property bool enableOutSlider: true
    readonly property int rowLayoutSpacing: 3
    readonly property int topHeight: 14
    property string sliderTopColor: String(systemPalette.mid)
    property string sliderBottomColor: "green"

    // Shows the "Applied" notice for 1500 ms after the last call.
    function gainApplied() {
        appliedTimer.restart()
    }

    function calculateIndicatorWidth() {
        if (stereo)
            return 12
        return enableInput && enableOutput ? 18 : 22
    }

    Connections {
        target: meter.hasAbonent ? meter.abonent : null
        ignoreUnknownSignals: true
        function onGainApplied() {
            meter.gainApplied()
        }
    }

    Timer {
        id: appliedTimer
        interval: 1500
    }

    Rectangle {
        objectName: "appliedNotice"
        z: 10
        width: meter.width
        height: meter.topHeight + 8
        visible: appliedTimer.running
        color: meter.systemPalette.base
        border.width: 1
        border.color: meter.systemPalette.mid

        Text {
            anchors.centerIn: parent
            text: qsTr("Applied")
            color: meter.systemPalette.windowText
        }
    }

    // Gain slider in slider units: below -20 one unit per dB, above -20 stretched (129/32 units per
    // dB) so that its travel lines up with the two segments of the level bar.
    component AudioLevelVSlider: Item {
        id: gainSlider

        property real gain: 0.0
        property int topLimit: 12
        property int bottomLimit: -80
        required property string sliderTopColor
        required property string sliderBottomColor
        readonly property alias slider: control

        signal setGain(gain: real)

        // Nearest tenth, halves away from zero.
        function roundTenth(x) {
            return Math.sign(x) * Math.round(Math.abs(x) * 10) / 10
        }

        function calculateSliderValue(gain) {
            return roundTenth((gain + 15.13) * 4.03125)
        }

        function gainOfValue(value) {
            return value > -20 ? roundTenth(value / 4.03125 - 15.1) : roundTenth(value)
        }

        function updateGain(gain: real) {
            control.value = gain > -20 ? calculateSliderValue(gain) : gain
        }

        function reset() {
            control.value = 55
            applyTimer.restart()
        }

        // A gain the user chose elsewhere (the gain field): applied after the quiet time if it moved.
        function applyUserGain(gain: real) {
            const before = gainSlider.gain
            updateGain(gain)
            if (gainSlider.gain !== before)
                applyTimer.restart()
        }

        width: 15
        implicitWidth: 15
        onGainChanged: updateGain(gain)

        // Only the user's changes are sent back; a gain that came from outside is not re-applied.
        Timer {
            id: applyTimer
            interval: 700
            onTriggered: gainSlider.setGain(gainSlider.gain)
        }

        Slider {
            id: control

            anchors.fill: parent
            enabled: gainSlider.enabled
            orientation: Qt.Vertical
            from: Math.max(-80, Math.min(-20, gainSlider.bottomLimit))
            to: gainSlider.calculateSliderValue(Math.max(-20, Math.min(12, gainSlider.topLimit)))
            stepSize: 0.1
            value: 61
            wheelEnabled: false
            onValueChanged: gainSlider.gain = gainSlider.gainOfValue(value)
            onMoved: applyTimer.restart()

            background: Rectangle {
                x: (control.width - width) / 2
                y: 2 * control.topPadding + 10
                width: 4
                height: control.height - 20
                color: gainSlider.sliderBottomColor

                Rectangle {
                    width: parent.width
                    height: parent.height * control.visualPosition
                    color: gainSlider.sliderTopColor
                }
            }

            handle: Rectangle {
                x: (control.width - width) / 2
                y: control.topPadding + control.visualPosition * (control.availableHeight - height)
                width: 15
                height: 20
                color: control.pressed ? control.palette.alternateBase : control.palette.brightText
                border.width: 1
                border.color: control.palette.mid

                Rectangle {
                    y: parent.height / 2
                    width: parent.width
                    height: 1
                    color: control.palette.mid
                }
            }
        }
    }

    // Gain entry for one slider, applied on Enter, on losing focus and after 1500 ms of quiet.
    component AudioLevelText: TextField {
        id: gainText

        property var audioSlider: null

        function showGain() {
            text = audioSlider ? Number(audioSlider.gain).toLocaleString(Qt.locale(), "f", 1) : ""
        }

        function applyText() {
            if (!audioSlider)
                return
            let gain = 0.0
            if (text.length > 0) {
                try {
                    gain = Number.fromLocaleString(Qt.locale(), text)
                } catch (e) {
                    return
                }
                if (isNaN(gain))
                    return
            }
            audioSlider.applyUserGain(Math.max(-80.0, Math.min(12.0, gain)))
            showGain()
        }

        implicitWidth: 24
        padding: 3
        horizontalAlignment: TextInput.AlignHCenter
        color: palette.text
        validator: DoubleValidator {
            bottom: -80.0
            top: 12.0
            decimals: 1
            notation: DoubleValidator.StandardNotation
        }
        background: Rectangle {
            radius: 3
            color: gainText.palette.base
            border.width: 1
            border.color: gainText.activeFocus ? gainText.palette.highlight : gainText.palette.mid
        }

        Component.onCompleted: showGain()
        onAudioSliderChanged: showGain()
        onTextChanged: textTimer.restart()
        onFocusChanged: {
            if (!focus)
                applyText()
        }
        Keys.onReturnPressed: applyText()
        Keys.onEnterPressed: applyText()

        Connections {
            target: gainText.audioSlider
            ignoreUnknownSignals: true
            function onGainChanged() {
                gainText.showGain()
            }
        }

        Timer {
            id: textTimer
            interval: 1500
            onTriggered: gainText.applyText()
        }
    }

    // The 6.4 linter resolves no inline component of another file.
    // qmllint disable
    component ResetButton: CrvCommon.IconButton {
        ToolTip.text: qsTr("Reset")
        icon.source: "qrc:/qt/qml/corvane_common/gui/qml/resources/images/button_icons/12x12Reset.png"
        icon.height: 12
        padding: 0
        flat: true
    }

    component PflControlIconButton: CrvCommon.IconButton {
        required property VolumeLevelsControlVerticalBase meter

        icon.width: 20
        icon.height: 20
        checkable: true
        palette.button: meter.systemPalette.button
    }
    // qmllint enable

    // Input slider on the outer (left) side, the bars towards the middle.
    component LeftInputRow: RowLayout {
        id: inRow

        // The meter whose levels, gains and limits the row shows.
        required property VolumeLevelsControlVerticalBase meter
        property alias sliderItem: inSlider

        Layout.fillWidth: true
        Layout.fillHeight: true
        spacing: inRow.meter.rowLayoutSpacing

        Component.onCompleted: inSlider.gain = inRow.meter.inGain

        Connections {
            target: inRow.meter
            function onInGainChanged() {
                inSlider.gain = inRow.meter.inGain
            }
        }

        Item {
            Layout.fillWidth: true
        }

        AudioLevelVSlider {
            id: inSlider
            objectName: "inSlider"
            Layout.fillHeight: true
            sliderTopColor: inRow.meter.sliderTopColor
            sliderBottomColor: inRow.meter.sliderBottomColor
            visible: inRow.meter.enableInput && inRow.meter.enableInSlider
            topLimit: inRow.meter.effectiveTopLimit
            bottomLimit: inRow.meter.effectiveBottomLimit
            onSetGain: gain => {
                if (inRow.meter.abonentValid)
                    inRow.meter.abonent.setAndApplyInGain(gain)
            }
        }

        MeterBar {
            meter: inRow.meter
            objectName: "inBar"
            audioLevel: inRow.meter.inLevel
            visible: inRow.meter.enableInput
        }

        MeterBar {
            meter: inRow.meter
            objectName: "inBarSecond"
            audioLevel: inRow.meter.inLevelSecond
            visible: inRow.meter.enableInput && inRow.meter.stereo
        }
    }

    // The bars from the middle, the output slider on the outer (right) side.
    component RightOutputRow: RowLayout {
        id: outRow

        // The meter whose levels, gains and limits the row shows.
        required property VolumeLevelsControlVerticalBase meter
        property alias sliderItem: outSlider

        Layout.fillWidth: true
        Layout.fillHeight: true
        spacing: outRow.meter.rowLayoutSpacing

        Component.onCompleted: outSlider.gain = outRow.meter.outGain

        Connections {
            target: outRow.meter
            function onOutGainChanged() {
                outSlider.gain = outRow.meter.outGain
            }
        }

        MeterBar {
            meter: outRow.meter
            objectName: "outBar"
            audioLevel: outRow.meter.outLevel
            visible: outRow.meter.enableOutput
        }

        MeterBar {
            meter: outRow.meter
            objectName: "outBarSecond"
            audioLevel: outRow.meter.outLevelSecond
            visible: outRow.meter.enableOutput && outRow.meter.stereo
        }

        AudioLevelVSlider {
            id: outSlider
            objectName: "outSlider"
            Layout.fillHeight: true
            sliderTopColor: outRow.meter.sliderTopColor
            sliderBottomColor: outRow.meter.sliderBottomColor
            visible: outRow.meter.enableOutput && outRow.meter.enableOutSlider
            topLimit: outRow.meter.effectiveTopLimit
            bottomLimit: outRow.meter.effectiveBottomLimit
            onSetGain: gain => {
                if (outRow.meter.abonentValid)
                    outRow.meter.abonent.setAndApplyOutGain(gain)
            }
        }

        Item {
            Layout.fillWidth: true
        }
    }

    // A row's bar: the meter's colours, limits, tick setting and bar width.
    component MeterBar: AudioLevelIndicator {
        id: bar

        required property VolumeLevelsControlVerticalBase meter

        Layout.fillHeight: true
        Layout.preferredWidth: indicatorWidth
        indicatorWidth: bar.meter.calculateIndicatorWidth()
        showTickmarks: bar.meter.showTickmarks
        topLimit: bar.meter.effectiveTopLimit
        bottomLimit: bar.meter.effectiveBottomLimit
        backgroundColor: bar.meter.backgroundColor
        volumeColor: bar.meter.volumeColor
        volumeMidColor: bar.meter.volumeMidColor
        volumeHighColor: bar.meter.volumeHighColor
        borderColor: bar.meter.borderColor
    }
}
