pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import corvane_common.gui as CrvCommonUi

// The cross of four direction buttons in a 46 x 46 box (the 10 x 10 middle belongs to none), with a
// focus frame; focused, the arrow keys press and release their directions.
Button {
    id: control

    property bool holdable: true
    property color joystickColor: CrvCommonUi.Style.commonButtonReleaseColor
    property color joystickBorderColor: CrvCommonUi.Style.commonButtonColor
    property bool selected: control.activeFocus

    signal action_pressed(int btn_direction)
    signal action_released(int btn_direction)

    // The button of an arrow key, or null.
    function buttonOfKey(key) {
        switch (key) {
        case Qt.Key_Up: return top_button
        case Qt.Key_Right: return right_button
        case Qt.Key_Down: return bottom_button
        case Qt.Key_Left: return left_button
        }
        return null
    }

    implicitWidth: 46
    implicitHeight: 46
    padding: 0
    hoverEnabled: true
    highlighted: control.hovered || control.selected
    contentItem: Item {}

    background: Rectangle {
        objectName: "frame"
        color: "transparent"
        radius: 3
        border.width: 2
        border.color: control.highlighted ? control.joystickBorderColor : "transparent"
        opacity: control.enabled ? 1.0 : 0.3
    }

    transform: Scale {
        xScale: control.width / 46
        yScale: control.height / 46
    }

    // Keys call the buttons' signals and leave their latches alone; auto-repeats are handled alike.
    Keys.onPressed: event => {
        const b = control.buttonOfKey(event.key)
        if (!b)
            return
        b._pressed()
        event.accepted = true
    }
    Keys.onReleased: event => {
        const b = control.buttonOfKey(event.key)
        if (!b)
            return
        b._released()
        event.accepted = true
    }

    // A signal named _pressed has the handler on_Pressed.
    JoystickButton {
        id: top_button
        objectName: "top_button"
        fillColor: control.joystickColor
        borderColor: control.joystickBorderColor
        holdable: control.holdable
        idx: 0
        x: 16
        y: 0
        width: 14
        height: 18
        on_Pressed: control.action_pressed(top_button.idx)
        on_Released: control.action_released(top_button.idx)

        JoystickUpperSegment {
            objectName: "outline"
            strokeColor: top_button.shapeStrokeColor
            fillColor: top_button.shapeFillColor
        }
    }
    JoystickButton {
        id: right_button
        objectName: "right_button"
        fillColor: control.joystickColor
        borderColor: control.joystickBorderColor
        holdable: control.holdable
        idx: 1
        x: 28
        y: 16
        width: 18
        height: 14
        on_Pressed: control.action_pressed(right_button.idx)
        on_Released: control.action_released(right_button.idx)

        JoystickRightSegment {
            objectName: "outline"
            strokeColor: right_button.shapeStrokeColor
            fillColor: right_button.shapeFillColor
        }
    }
    JoystickButton {
        id: left_button
        objectName: "left_button"
        fillColor: control.joystickColor
        borderColor: control.joystickBorderColor
        holdable: control.holdable
        idx: 3
        x: 0
        y: 16
        width: 18
        height: 14
        on_Pressed: control.action_pressed(left_button.idx)
        on_Released: control.action_released(left_button.idx)

        JoystickLeftSegment {
            objectName: "outline"
            strokeColor: left_button.shapeStrokeColor
            fillColor: left_button.shapeFillColor
        }
    }
    JoystickButton {
        id: bottom_button
        objectName: "bottom_button"
        fillColor: control.joystickColor
        borderColor: control.joystickBorderColor
        holdable: control.holdable
        idx: 2
        x: 16
        y: 28
        width: 14
        height: 18
        on_Pressed: control.action_pressed(bottom_button.idx)
        on_Released: control.action_released(bottom_button.idx)

        JoystickBottomSegment {
            objectName: "outline"
            strokeColor: bottom_button.shapeStrokeColor
            fillColor: bottom_button.shapeFillColor
        }
    }
}
