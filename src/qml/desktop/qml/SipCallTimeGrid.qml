pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import desktop.gui

// The start and end times of the SIP views' last call; a label is transparent, still holding its
// place, while its value is empty. The owner gives the labels' translated texts.
GridLayout {
    id: grid

    property string callStart
    property string callEnd
    property string startLabel
    property string endLabel

    columns: 2
    rows: 2

    component TimeText: Text {
        color: Style.textColor
        font.family: Fonts.circle.name
        font.pixelSize: 16
        textFormat: Text.PlainText
    }

    TimeText {
        objectName: "startLabel"
        text: grid.startLabel
        opacity: grid.callStart.length > 0 ? 1.0 : 0.0
    }
    TimeText {
        objectName: "startValue"
        Layout.fillWidth: true
        text: grid.callStart
    }
    TimeText {
        objectName: "endLabel"
        text: grid.endLabel
        opacity: grid.callEnd.length > 0 ? 1.0 : 0.0
    }
    TimeText {
        objectName: "endValue"
        Layout.fillWidth: true
        text: grid.callEnd
    }
}
