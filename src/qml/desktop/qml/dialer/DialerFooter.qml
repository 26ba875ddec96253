pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import desktop.gui

// The dialer screen's audio bar: speaker button, playback meter over the output gain, a gap, then
// microphone button, capture meter over the input gain.
Item {
    id: footer

    readonly property int slidersWidth: 80

    RowLayout {
        anchors.fill: parent
        spacing: 0

        DialerMuteButton {
            objectName: "speakerButton"
            muted: QmlBridge.outputMuted
            image: "56x56ListenON"
            mutedImage: "56x56DisableSpeaker"
            onToggled: QmlBridge.outputMuted = !QmlBridge.outputMuted
        }

        ColumnLayout {
            spacing: 0

            LevelIndicatorHorizontal {
                objectName: "playbackMeter"
                Layout.preferredWidth: footer.slidersWidth
                Layout.preferredHeight: 12
                showTickmarks: false
                topLimit: 12
                bottomLimit: -80
                audioLevel: QmlBridge.playbackLevel

                LevelsReading {}
            }

            GainSlider {
                objectName: "outputGainSlider"
                Layout.preferredWidth: footer.slidersWidth
                orientation: Qt.Horizontal
                from: -12
                to: 12
                value: QmlBridge.outputGain
                onValueApplied: QmlBridge.sendOutputGain(value)
            }
        }

        Item {
            Layout.fillWidth: true
        }

        DialerMuteButton {
            objectName: "microphoneButton"
            muted: QmlBridge.inputMuted
            image: "56x56TalkON"
            mutedImage: "56x56Mute"
            onToggled: QmlBridge.inputMuted = !QmlBridge.inputMuted
        }

        ColumnLayout {
            spacing: 0

            LevelIndicatorHorizontal {
                objectName: "captureMeter"
                Layout.preferredWidth: footer.slidersWidth
                Layout.preferredHeight: 12
                showTickmarks: false
                topLimit: 12
                bottomLimit: -80
                audioLevel: QmlBridge.captureLevel

                LevelsReading {}
            }

            GainSlider {
                objectName: "inputGainSlider"
                Layout.preferredWidth: footer.slidersWidth
                orientation: Qt.Horizontal
                from: -6
                to: 6
                value: QmlBridge.inputGain
                onValueApplied: QmlBridge.sendInputGain(value)
            }
        }
    }
}
