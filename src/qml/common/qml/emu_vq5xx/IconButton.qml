pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import corvane_common.gui as CrvCommonUi

// An icon key of the emulated panels. Click mode reports a tap as _clicked() and toggles the latch of
// a holdable key with the right button; press-and-release mode reports _pressed() and _released().
// A long left press on a holdable key reports _pressed() and, at its end, _released().
Button {
    id: control

    property color color: CrvCommonUi.Style.commonButtonColor
    property color hoverColor: Qt.lighter(control.color, 1.25)
    property color pressColor: Qt.lighter(control.color, 1.75)
    property color pressColorPressed: Qt.darker(control.hoverColor, 1.1)
    // Accepted for callers; the look does not read it.
    property color fontColor: CrvCommonUi.Style.commonButtonFontColor
    property bool held: false
    property bool holdable: false
    property bool useClick: true
    // A single left tap was seen during the current press.
    property bool tapSeen: false
    // Seconds a left press takes to count as long.
    property real longPressThreshold: 0.5
    readonly property bool pointerHovered: hoverHandler.hovered
    readonly property bool pointerPressed: leftTap.pressed || rightTap.pressed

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
        if (control.holdable)
            control.setHeld(!control.isHeld())
    }

    display: AbstractButton.IconOnly
    icon.color: "transparent"
    icon.height: 24
    hoverEnabled: true

    ToolTip.visible: control.hovered && ToolTip.text !== ""
    ToolTip.delay: Application.styleHints.mousePressAndHoldInterval
    ToolTip.timeout: 900

    background: Rectangle {
        objectName: "background"
        radius: 3
        opacity: control.enabled ? 1.0 : 0.3
        color: {
            if (control.pointerHovered) {
                if (control.pointerPressed)
                    return control.pressColor
                return control.held ? control.pressColorPressed : control.hoverColor
            }
            return control.held ? control.pressColor : control.color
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

    HoverHandler {
        id: hoverHandler
    }

    TapHandler {
        id: leftTap
        objectName: "leftTap"
        acceptedButtons: Qt.LeftButton
        longPressThreshold: control.longPressThreshold

        onSingleTapped: {
            control.tapSeen = true
            if (control.useClick)
                control._clicked()
            else
                control._pressed()
        }
        onLongPressed: {
            if (control.holdable && !control.held)
                control._pressed()
        }
        // At a release the tap comes first; a press cancelled by a drag ends here too.
        onPressedChanged: {
            if (pressed)
                return
            if (!control.useClick)
                control._released()
            else if (!control.tapSeen && control.holdable)
                control.setHeld(false)
            control.tapSeen = false
        }
    }

    TapHandler {
        id: rightTap
        objectName: "rightTap"
        acceptedButtons: Qt.RightButton
        enabled: control.useClick

        onPressedChanged: {
            if (pressed)
                control.switchHeld()
        }
        onSingleTapped: control._clicked()
    }
}
