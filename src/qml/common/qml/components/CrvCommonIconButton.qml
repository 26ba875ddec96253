import QtQuick
import QtQuick.Controls

// A compact icon-only button in the palette's text colour; its tooltip (text set by the user)
// comes after the press-and-hold interval under the pointer and goes 900 ms later.
Button {
    id: button

    display: AbstractButton.IconOnly
    icon.color: palette.windowText
    icon.height: 17
    hoverEnabled: true
    background.implicitWidth: implicitContentWidth

    ToolTip.visible: hovered && ToolTip.text.length > 0
    // Qt 6.4's type information gives Qt.styleHints as a plain QObject, so the lint cannot see its members.
    ToolTip.delay: Qt.styleHints.mousePressAndHoldInterval // qmllint disable type
    ToolTip.timeout: 900
}
