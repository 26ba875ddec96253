pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Shapes
import corvane_common.gui as CrvCommonUi

// One direction button of the joystick: its outline (the only path) is filled by state; the left
// button presses until it comes up or the press ends early, the right button toggles a latch.
// Hover and clicks count only inside the filled outline.
Shape {
    id: root

    required property int idx
    property bool held: false
    property bool holdable: true
    property color fillColor: CrvCommonUi.Style.commonButtonColor
    property color borderColor: CrvCommonUi.Style.commonButtonPressColor
    readonly property bool pointerHovered: hoverHandler.hovered
    readonly property bool pointerPressed: leftTap.pressed || rightTap.pressed
    property color backColor: root.pointerHovered && root.pointerPressed ? Qt.darker(root.borderColor, 1.65)
                              : root.pointerHovered || root.held ? root.borderColor : root.fillColor
    property color shapeFillColor: root.backColor
    property color shapeStrokeColor: root.borderColor

    signal _pressed()
    signal _released()
    signal _clicked()

    function isHeld() {
        return root.held
    }

    // Emits on every call, also when the latch does not change.
    function setHeld(is_held) {
        root.held = root.holdable && is_held
        if (root.held)
            root._pressed()
        else
            root._released()
    }

    function switchHeld() {
        root.setHeld(!root.isHeld())
    }

    containsMode: Shape.FillContains
    antialiasing: true

    HoverHandler {
        id: hoverHandler
    }

    TapHandler {
        id: leftTap
        objectName: "leftTap"
        acceptedButtons: Qt.LeftButton

        // Ends at the button-up, or early when the pointer leaves or drags past the threshold.
        onPressedChanged: {
            if (pressed) {
                if (!root.held)
                    root._pressed()
            } else {
                root.setHeld(false)
            }
        }
        onSingleTapped: root._clicked()
    }

    TapHandler {
        id: rightTap
        objectName: "rightTap"
        acceptedButtons: Qt.RightButton

        onPressedChanged: {
            if (pressed)
                root.switchHeld()
        }
        onSingleTapped: root._clicked()
    }
}
