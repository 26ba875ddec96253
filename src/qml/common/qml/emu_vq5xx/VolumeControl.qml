pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls

// The rotary knob of the gain encoder: a full turn covers 0..1 (0 at the top, wrapping), every tenth
// move reports one step up (0, 0) or down (2, 0); the right button pushes it (4, 1) and lets go (4, 2).
// Qt 6.4's Dial has a fixed -140..140 degree arc, so the left button's pointer is mapped here.
Dial {
    id: control

    property int size: 60
    property real previousValue: control.stepSize
    // Moves since the last step, in units of the step size, starting at one.
    property real counter: control.stepSize
    readonly property int increase_idx: 0
    readonly property int decrease_idx: 2
    readonly property int pressed_idx: 4
    readonly property int pressed_action: 1
    readonly property int released_action: 2
    property bool held: false
    // The knob's angle in degrees from the top, clockwise.
    readonly property real turnAngle: control.value * 360
    readonly property bool turning: control.pressed || turnArea.pressed

    signal action(int btn_direction, int btn_action)

    function isHeld() {
        return control.held
    }

    // Emits on every call.
    function setHeld(is_held) {
        control.held = is_held
        control.action(control.pressed_idx, control.held ? control.pressed_action : control.released_action)
    }

    function switchHeld() {
        control.setHeld(!control.isHeld())
    }

    // The value under a point of the knob: its angle from the top, clockwise, as a fraction of a turn.
    function valueAt(x, y) {
        const a = Math.atan2(x - control.width / 2, control.height / 2 - y)
        return (a < 0 ? a + 2 * Math.PI : a) / (2 * Math.PI)
    }

    function turnTo(v) {
        if (v === control.value)
            return
        control.value = v
        control.moved()
    }

    width: control.size
    height: control.size
    from: 0
    to: 1
    stepSize: 0.1
    wrap: true

    onMoved: {
        // The short way round: across the top a move keeps its sense; a move without change is no move.
        let direction = control.value - control.previousValue
        if (direction > 0.5)
            direction -= 1
        else if (direction < -0.5)
            direction += 1
        if (direction === 0)
            return
        control.counter += control.stepSize
        if (Math.round(control.counter / control.stepSize) > 10) {
            control.action(direction > 0 ? control.increase_idx : control.decrease_idx, 0)
            control.counter = control.stepSize
        }
        control.previousValue = control.value
    }

    Keys.onPressed: event => {
        if (event.key === Qt.Key_VolumeUp || event.key === Qt.Key_Plus) {
            control.action(control.increase_idx, 0)
            event.accepted = true
        } else if (event.key === Qt.Key_VolumeDown || event.key === Qt.Key_Minus) {
            control.action(control.decrease_idx, 0)
            event.accepted = true
        }
    }

    background: Rectangle {
        objectName: "background"
        implicitWidth: control.size
        implicitHeight: control.size
        x: control.width / 2 - width / 2
        y: control.height / 2 - height / 2
        width: Math.min(control.width, control.height)
        height: width
        radius: control.size
        color: control.palette.button
        border.width: 2
        border.color: control.turning || control.held ? control.palette.buttonText : control.palette.mid
        opacity: control.enabled ? 1.0 : 0.3

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.RightButton

            onPressed: {
                if (!control.held)
                    control.setHeld(true)
            }
            onReleased: control.setHeld(false)
        }
    }

    handle: Rectangle {
        objectName: "handle"
        x: control.background.x + control.background.width / 2 - width / 2
        y: control.background.y + control.background.height / 2 - height / 2
        width: 14
        height: 14
        radius: 8
        color: "transparent"
        antialiasing: true
        border.width: 1
        border.color: control.turning ? control.palette.buttonText : control.palette.mid
        opacity: control.enabled ? 1 : 0.3
        transform: [
            Translate {
                y: -Math.min(control.background.width, control.background.height) * 0.4 + control.handle.height / 2
            },
            Rotation {
                angle: control.turnAngle
                origin.x: control.handle.width / 2
                origin.y: control.handle.height / 2
            }
        ]
    }

    MouseArea {
        id: turnArea
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton

        onPressed: control.forceActiveFocus()
        onPositionChanged: mouse => control.turnTo(control.valueAt(mouse.x, mouse.y))
        onReleased: mouse => control.turnTo(control.valueAt(mouse.x, mouse.y))
    }
}
