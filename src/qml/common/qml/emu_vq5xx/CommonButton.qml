pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import corvane_common.gui as CrvCommonUi

// A text key of the emulated panels: click, press and release, and a latch toggled with the right
// button on a holdable key. Any left release ends the latch.
Button {
    id: control

    // Accepted for callers; the look reads the style.
    property color color: CrvCommonUi.Style.commonButtonColor
    property color fontColor: CrvCommonUi.Style.commonButtonFontColor
    property bool held: false
    property bool holdable: false
    readonly property bool pointerHovered: mouseArea.containsMouse
    readonly property bool pointerPressed: mouseArea.pressed

    signal _clicked()
    signal _pressed()
    signal _released()
    signal _held()

    function isHeld() {
        return control.held
    }

    // Emits on every call, also when the latch does not change.
    function setHeld(is_held) {
        control.held = control.holdable && is_held
        if (control.held)
            control._pressed()
        else
            control._released()
    }

    function switchHeld() {
        control.setHeld(!control.isHeld())
    }

    width: 150
    height: 25

    contentItem: Text {
        text: control.text
        font: control.font
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        fontSizeMode: Text.Fit
        minimumPixelSize: 1
        elide: Text.ElideNone
        opacity: control.enabled ? 1.0 : 0.3
        color: control.pointerPressed || control.held ? CrvCommonUi.Style.commonButtonFontPressColor
                                                      : CrvCommonUi.Style.commonButtonFontColor
    }

    background: Rectangle {
        objectName: "background"
        implicitWidth: control.width
        implicitHeight: control.height
        radius: 3
        opacity: control.enabled ? 1.0 : 0.3
        color: {
            const s = CrvCommonUi.Style
            if (control.pointerHovered) {
                if (control.pointerPressed)
                    return s.commonButtonPressColor
                return control.held ? Qt.darker(s.commonButtonHoverColor, 1.1) : s.commonButtonHoverColor
            }
            return control.held ? s.commonButtonPressColor : s.commonButtonColor
        }

        Rectangle {
            objectName: "topLine"
            anchors.top: parent.top
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width - 2 * (parent.radius - 1)
            height: 1
            color: Qt.lighter(parent.color, 1.5)
        }
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        hoverEnabled: true
        propagateComposedEvents: true

        onPressed: mouse => {
            if (mouse.button === Qt.RightButton)
                control.switchHeld()
            else if (!control.held)
                control._pressed()
        }
        onReleased: mouse => {
            if (mouse.button === Qt.LeftButton)
                control.setHeld(false)
        }
        onClicked: mouse => {
            if (mouse.button === Qt.LeftButton)
                control._clicked()
        }
    }
}
