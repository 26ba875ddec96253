pragma ComponentBehavior: Bound

import QtQuick
import desktop.gui

// The title strip of every popup: one line of centred capitals over a thin separator.
Item {
    property alias text: label.text
    property alias font: label.font

    height: 20

    Text {
        id: label
        anchors.fill: parent
        color: Style.textColor
        font.family: Fonts.circle.name
        font.pixelSize: 22
        font.capitalization: Font.AllUppercase
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
        fontSizeMode: Text.Fit
    }

    Rectangle {
        objectName: "separator"
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Style.popupBorderColor
    }
}
