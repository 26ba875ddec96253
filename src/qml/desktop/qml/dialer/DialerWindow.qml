pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import corvane_common.gui as CrvCommonUi
import desktop.gui

// The desktop's dialer: a fixed-size window with the playback meter, speaker button and output gain
// on the left, the dialer panel in the middle, the capture meter, microphone button and input gain
// on the right. The opener sets abonent and flags, calls openPrepare() and shows it; closing always
// hangs up, stops the polling and releases the abonent.
Window {
    id: window

    property var abonent
    readonly property alias dialerArea: dialer_area

    // Closed: hung up, polling stopped and the abonent released; the host lets the window go.
    signal dialerClosed()
    // The records button: the host opens the folder of the abonent's audio logs.
    signal audioLogsFolderRequested()

    function openPrepare() {
        dialer_area.sipController.reqSipInfo()
        dialer_area.sipController.startPolling()
    }

    width: 400
    height: 510
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    color: Style.backgroundColor
    title: dialer_area.currentNumber !== "" ? dialer_area.currentNumber : qsTr("Dialer")
    modality: QmlBridge.settings.rows.setting("dialerWindowBehavior").value === CrvCommonUi.Enums.WindowBehavior.Modal
              ? Qt.ApplicationModal : Qt.NonModal

    // Refused first, so that a failing step leaves the window open.
    onClosing: close => {
        close.accepted = false
        dialer_area.sipController.hangup()
        dialer_area.sipController.stopPolling()
        dialer_area.sipController.resetAbonent()
        window.dialerClosed()
        close.accepted = true
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 8

        ColumnLayout {
            Layout.fillHeight: true
            spacing: 0

            RowLayout {
                Layout.fillHeight: true
                spacing: 0

                LevelIndicatorVertical {
                    objectName: "playbackMeter"
                    Layout.fillHeight: true
                    audioLevel: QmlBridge.playbackLevel

                    LevelsReading {}
                }

                LevelScaleVertical {
                    Layout.fillHeight: true
                    showRightTickmarks: false
                }
            }

            DialerMuteButton {
                objectName: "speakerButton"
                Layout.alignment: Qt.AlignHCenter
                muted: QmlBridge.outputMuted
                image: "56x56ListenON"
                mutedImage: "56x56DisableSpeaker"
                onToggled: QmlBridge.outputMuted = !QmlBridge.outputMuted
            }

            GainSlider {
                objectName: "outputGainSlider"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredHeight: 80
                orientation: Qt.Vertical
                from: -12
                to: 12
                value: QmlBridge.outputGain
                onValueApplied: QmlBridge.sendOutputGain(value)
            }
        }

        DialerArea {
            id: dialer_area
            objectName: "dialerArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            abonent: window.abonent
            visibleRecordsButton: true
            onAudioLogsFolderRequested: window.audioLogsFolderRequested()
        }

        ColumnLayout {
            Layout.fillHeight: true
            spacing: 0

            RowLayout {
                Layout.fillHeight: true
                spacing: 0

                LevelScaleVertical {
                    Layout.fillHeight: true
                    showLeftTickmarks: false
                }

                LevelIndicatorVertical {
                    objectName: "captureMeter"
                    Layout.fillHeight: true
                    audioLevel: QmlBridge.captureLevel

                    LevelsReading {}
                }
            }

            DialerMuteButton {
                objectName: "microphoneButton"
                Layout.alignment: Qt.AlignHCenter
                muted: QmlBridge.inputMuted
                image: "56x56TalkON"
                mutedImage: "56x56Mute"
                onToggled: QmlBridge.inputMuted = !QmlBridge.inputMuted
            }

            GainSlider {
                objectName: "inputGainSlider"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredHeight: 80
                orientation: Qt.Vertical
                from: -6
                to: 6
                value: QmlBridge.inputGain
                onValueApplied: QmlBridge.sendInputGain(value)
            }
        }
    }
}
