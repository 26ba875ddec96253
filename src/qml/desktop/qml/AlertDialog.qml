pragma ComponentBehavior: Bound

import QtQuick
import desktop.gui

// A dialog frame whose content is one wrapped message.
CommonDialog {
    id: root

    property string message: "Message"
    property color messageTextColor: Style.menuTextColor
    // PlainText for a message that carries outside text.
    property int messageTextFormat: Text.AutoText

    Rectangle {
        anchors.fill: parent
        color: "transparent"

        Text {
            objectName: "message"
            anchors.fill: parent
            text: root.message
            textFormat: root.messageTextFormat
            color: root.messageTextColor
            font.family: Fonts.circle.name
            font.pixelSize: 16
            fontSizeMode: Text.Fit
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
            leftPadding: 10
        }
    }
}
