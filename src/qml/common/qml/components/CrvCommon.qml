import QtQuick
import QtQuick.Controls

// Draws nothing: the carrier of the module's inline components.
Item {
    // A compact icon-only button in the palette's text colour; its tooltip (text set by the user)
    // comes after the press-and-hold interval under the pointer and goes 900 ms later.
    component IconButton: Button {
        id: button

        display: AbstractButton.IconOnly
        icon.color: palette.windowText
        icon.height: 17
        hoverEnabled: true
        background.implicitWidth: implicitContentWidth

        ToolTip.visible: hovered && ToolTip.text.length > 0
        ToolTip.delay: Qt.styleHints.mousePressAndHoldInterval // qmllint disable
        ToolTip.timeout: 900
    }
}
