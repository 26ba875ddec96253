pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import desktop.gui

// The desktop's push button. The tap handler reports pointer taps (tapped) and drives the pressed
// colour; keyboard activation goes through the button's own clicked() only.
Button {
    id: control

    property color color: Style.commonButtonColor
    property color fontColor: Style.highlightedTextColor
    readonly property bool tapPressed: tapHandler.pressed
    readonly property bool pointerHovered: hoverHandler.hovered

    signal tapped()

    width: 150
    height: 25
    font.family: Fonts.circle.name
    font.pixelSize: 16

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.fontColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        fontSizeMode: Text.Fit
        opacity: control.enabled ? 1.0 : 0.3
    }

    background: Rectangle {
        implicitWidth: control.width
        implicitHeight: control.height
        radius: 3
        border.width: 1
        border.color: Style.commonButtonBorderColor
        color: control.tapPressed ? Style.commonButtonPressColorPressed
             : control.pointerHovered && control.enabled ? Style.commonButtonHoverColor
             : control.color
        opacity: control.enabled ? 1.0 : 0.3
    }

    HoverHandler {
        id: hoverHandler
    }

    TapHandler {
        id: tapHandler
        onTapped: control.tapped()
    }
}
