pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import desktop.gui

// The desktop's one-line input. Return and Enter only hide the input panel: editing is finished
// when the field loses focus.
TextField {
    id: control

    property color borderColor: Style.settingsMenuBackgroundColor

    selectByMouse: true
    font.pixelSize: Style.settingTextPixelSize
    font.family: Fonts.circle.name
    color: Style.highlightedTextColor
    selectionColor: Qt.lighter(Style.settingTextColor)

    background: Rectangle {
        color: Style.backgroundColor
        border.width: 1
        border.color: control.borderColor
        radius: 1
    }

    Keys.onReturnPressed: event => {
        Qt.inputMethod.hide()
        event.accepted = true
    }
    Keys.onEnterPressed: event => {
        Qt.inputMethod.hide()
        event.accepted = true
    }
}
