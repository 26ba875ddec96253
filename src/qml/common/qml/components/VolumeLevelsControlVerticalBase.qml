import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import corvane_common.gui
import corvane_common.gui as CrvCommonUi

// Vertical level-meter pieces around the bar (VerticalLevelIndicator) and its dB scale
// (VerticalLevelScale): the gain sliders, the gain text and the rows that combine them.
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

    // The bar and the scale by their former names.
    component AudioLevelIndicator: VerticalLevelIndicator {}
    component AudioLevelScale: VerticalLevelScale {}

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

    component ResetButton: CrvCommonIconButton {
        ToolTip.text: qsTr("Reset")
        icon.source: "qrc:/qt/qml/corvane_common/gui/qml/resources/images/button_icons/12x12Reset.png"
        icon.height: 12
        padding: 0
        flat: true
    }

    component PflControlIconButton: CrvCommonIconButton {
        required property VolumeLevelsControlVerticalBase meter

        icon.width: 20
        icon.height: 20
        checkable: true
        palette.button: meter.systemPalette.button
    }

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
    component MeterBar: VerticalLevelIndicator {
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
