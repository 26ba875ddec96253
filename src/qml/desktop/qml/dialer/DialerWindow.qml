import QtQuick
import QtQuick.Layouts
import corvane_common.gui as CrvCommonUi
import desktop.gui

// The desktop's dialer: a fixed-size window with the playback meter, speaker button and output gain
// on the left, the dialer panel in the middle, the capture meter, microphone button and input gain
// on the right. The opener sets abonent and flags, calls openPrepare() and shows it; closing always
// hangs up, stops the polling and releases the abonent.
// The linter of 6.4 cannot resolve another file's inline components (the QML engine can).
// qmllint disable
Window {
    id: window

    property var abonent
    readonly property alias dialerArea: dialer_area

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
    modality: QmlBridge.settings.dialerWindowBehavior === CrvCommonUi.Enums.WindowBehavior.Modal ? Qt.ApplicationModal
                                                                                                  : Qt.NonModal

    // Refused first, so that a failing step leaves the window open.
    onClosing: close => {
        close.accepted = false
        dialer_area.sipController.hangup()
        dialer_area.sipController.stopPolling()
        dialer_area.sipController.resetAbonent()
        appWindowArea.removeDialerWindow(window)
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

                VolumeLevelsControlVertical.AudioLevelIndicator {
                    objectName: "playbackMeter"
                    Layout.fillHeight: true
                    audioLevel: QmlBridge.playbackLevel
                }

                VolumeLevelsControlVertical.AudioLevelScale {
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
        }

        ColumnLayout {
            Layout.fillHeight: true
            spacing: 0

            RowLayout {
                Layout.fillHeight: true
                spacing: 0

                VolumeLevelsControlVertical.AudioLevelScale {
                    Layout.fillHeight: true
                    showLeftTickmarks: false
                }

                VolumeLevelsControlVertical.AudioLevelIndicator {
                    objectName: "captureMeter"
                    Layout.fillHeight: true
                    audioLevel: QmlBridge.captureLevel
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
