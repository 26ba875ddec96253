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

    component DirectionButton: JoystickButton {
        id: button

        required property var owner

        fillColor: button.owner.joystickColor
        borderColor: button.owner.joystickBorderColor
        holdable: button.owner.holdable

        // Connected here: Qt 6.4 resolves no handler name for a signal called _released.
        Component.onCompleted: {
            button._pressed.connect(() => button.owner.action_pressed(button.idx))
            button._released.connect(() => button.owner.action_released(button.idx))
        }
    }

    DirectionButton {
        id: top_button
        objectName: "top_button"
        owner: control
        idx: 0
        x: 16
        y: 0
        width: 14
        height: 18

        JoystickUpperSegment {
            objectName: "outline"
            strokeColor: top_button.shapeStrokeColor
            fillColor: top_button.shapeFillColor
        }
    }
    DirectionButton {
        id: right_button
        objectName: "right_button"
        owner: control
        idx: 1
        x: 28
        y: 16
        width: 18
        height: 14

        JoystickRightSegment {
            objectName: "outline"
            strokeColor: right_button.shapeStrokeColor
            fillColor: right_button.shapeFillColor
        }
    }
    DirectionButton {
        id: left_button
        objectName: "left_button"
        owner: control
        idx: 3
        x: 0
        y: 16
        width: 18
        height: 14

        JoystickLeftSegment {
            objectName: "outline"
            strokeColor: left_button.shapeStrokeColor
            fillColor: left_button.shapeFillColor
        }
    }
    DirectionButton {
        id: bottom_button
        objectName: "bottom_button"
        owner: control
        idx: 2
        x: 16
        y: 28
        width: 14
        height: 18

        JoystickBottomSegment {
            objectName: "outline"
            strokeColor: bottom_button.shapeStrokeColor
            fillColor: bottom_button.shapeFillColor
        }
    }
}
