pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import desktop.gui

// "Call management" as a modal popup: shows what its owner gives and reports the presses; only its
// Close button or the owner closes it.
Popup {
    id: root

    property alias sipAddr: sip_addr_field.text
    property string sipAbonentId
    property string statusStr
    property string callStart
    property string callEnd
    property bool callButtonEnabled: false
    property bool hangupButtonEnabled: false

    signal callPressed(string sip_uri)
    signal hangupPressed()

    height: 250
    width: Style.popupWidth(parent ? parent.width : 0)
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.NoAutoClose

    // Closes once the press is delivered: closing inside it leaves the button's tap handler without
    // a window.
    Timer {
        id: close_timer
        interval: 0
        onTriggered: root.close()
    }

    background: Rectangle {
        color: Style.popupBackgroundColor
        border.width: 1
        border.color: Style.popupBorderColor
        radius: 2
    }

    // In the popup's own content item: ids inside an assigned content item would undo its deferral.
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 0

        CommonPopupHeader {
            id: header
            Layout.fillWidth: true
            text: qsTr("Call management")
        }

        Text {
            objectName: "abonentLine"
            Layout.fillWidth: true
            Layout.topMargin: 10
            Layout.bottomMargin: 10
            text: qsTr("Abonent ") + root.sipAbonentId
            textFormat: Text.PlainText
            color: Style.highlightedTextColor
            font.family: Fonts.circle.name
            font.pixelSize: 20
            horizontalAlignment: Text.AlignHCenter
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            Text {
                text: "SIP:"
                color: Style.highlightedTextColor
                font.family: Fonts.circle.name
                font.pixelSize: 22
            }

            CommonTextField {
                id: sip_addr_field
                objectName: "addressField"
                Layout.fillWidth: true
                color: Style.highlightedTextColor
                font.family: Fonts.circle.name
                font.pixelSize: 22
            }

            SipCallButton {
                objectName: "callButton"
                call: true
                active: root.callButtonEnabled
                onPressed: root.callPressed(sip_addr_field.text)
            }

            SipCallButton {
                objectName: "hangupButton"
                call: false
                active: root.hangupButtonEnabled
                onPressed: root.hangupPressed()
            }
        }

        Text {
            id: status_text
            objectName: "statusText"
            Layout.fillWidth: true
            Layout.topMargin: 10
            Layout.bottomMargin: 10
            text: root.statusStr
            textFormat: Text.PlainText
            color: Style.textColor
            font.family: Fonts.circle.name
            font.pixelSize: 16
            horizontalAlignment: Text.AlignHCenter
        }

        RowLayout {
            Layout.fillWidth: true

            SipCallTimeGrid {
                id: gridLayout
                objectName: "timeGrid"
                Layout.fillWidth: true
                callStart: root.callStart
                callEnd: root.callEnd
                startLabel: qsTr("Call start:")
                endLabel: qsTr("Call end:")
            }

            CommonButton {
                id: button
                objectName: "closeButton"
                height: 40
                Layout.preferredHeight: 40
                text: qsTr("Close")

                MouseArea {
                    anchors.fill: parent
                    onPressed: close_timer.start()
                }
            }
        }
    }
}
