pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import desktop.gui

// "Call management" as a screen on the stack view: the popup's content, the buttons large in their
// own row; the frame's Back control leaves it.
CommonScreen {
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

    headerText: qsTr("Call management")

    ColumnLayout {
        width: root.placeholderWidth
        height: root.placeholderHeight
        spacing: 0

        Text {
            objectName: "abonentLine"
            Layout.fillWidth: true
            Layout.topMargin: 80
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
            Layout.leftMargin: 30
            Layout.rightMargin: 30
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
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 10
            Layout.bottomMargin: 20
            spacing: 36

            SipCallButton {
                objectName: "callButton"
                call: true
                size: 80
                radius: 15
                active: root.callButtonEnabled
                onPressed: root.callPressed(sip_addr_field.text)
            }

            SipCallButton {
                objectName: "hangupButton"
                call: false
                size: 80
                radius: 15
                active: root.hangupButtonEnabled
                onPressed: root.hangupPressed()
            }
        }

        Text {
            id: status_text
            objectName: "statusText"
            Layout.fillWidth: true
            Layout.leftMargin: 30
            Layout.rightMargin: 30
            text: root.statusStr
            textFormat: Text.PlainText
            color: Style.textColor
            font.family: Fonts.circle.name
            font.pixelSize: 16
            horizontalAlignment: Text.AlignHCenter
        }

        SipCallTimeGrid {
            id: gridLayout
            objectName: "timeGrid"
            Layout.fillWidth: true
            Layout.leftMargin: 30
            Layout.rightMargin: 30
            Layout.bottomMargin: 20
            callStart: root.callStart
            callEnd: root.callEnd
            startLabel: qsTr("Call start:")
            endLabel: qsTr("Call end:")
        }

        Item {
            Layout.fillHeight: true
        }
    }
}
