pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import desktop.gui

// The dialer as a screen on the main window's stack view: the panel over the audio bar. It polls
// while active; leaving it hangs up, stops the polling and releases the abonent.
CommonScreen {
    id: screen

    property var abonent: null
    readonly property alias dialerArea: dialer_area

    headerText: qsTr("Phone keypad")

    StackView.onActivated: {
        dialer_area.sipController.reqSipInfo()
        dialer_area.sipController.startPolling()
    }
    StackView.onDeactivating: {
        dialer_area.sipController.hangup()
        dialer_area.sipController.stopPolling()
        dialer_area.sipController.resetAbonent()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8

        DialerArea {
            id: dialer_area
            objectName: "dialerArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.maximumWidth: 300
            Layout.alignment: Qt.AlignHCenter
            abonent: screen.abonent
            visibleRecordsButton: false
        }

        DialerFooter {
            objectName: "dialerFooter"
            Layout.fillWidth: true
            Layout.maximumWidth: 300
            Layout.preferredHeight: Style.buttonHeight
            Layout.alignment: Qt.AlignHCenter
        }
    }
}
