pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import corvane_common.gui as CrvCommonUi

// The four-way joystick with its caption: at most one direction is down at a time; its press is
// reported once as action(d, 1) and only the release of that direction ends it, as action(d, 2).
// Colours and caption follow the type and the style's scheme.
GridLayout {
    id: root

    // Hosts read it as Joystick.JoystickType.Menu; inside its own file the type's name does not
    // resolve yet, so the values are spelt out below.
    enum JoystickType { Menu = 0, Control = 1, FreeChannel = 2, Numbered = 3 }

    required property int joystick_id
    property int screenRow: 0
    property int joystickType: 3  // Numbered
    property bool calculateLabel: root.joystickType === 2 || root.joystickType === 3  // FreeChannel, Numbered
    property color joystick_color: {
        const s = CrvCommonUi.Style
        switch (root.joystickType) {
        case 0: return s.joystickMenuColor  // Menu
        case 1: return s.joystickControlColor  // Control
        case 2: return s.joystickFreeChannelColor  // FreeChannel
        }
        return s.commonButtonColor
    }
    property color joystick_border_color: {
        const s = CrvCommonUi.Style
        switch (root.joystickType) {
        case 0: return s.joystickMenuBorderColor  // Menu
        case 1: return s.joystickControlBorderColor  // Control
        case 2: return s.joystickFreeChannelBorderColor  // FreeChannel
        }
        return s.commonButtonReleaseColor
    }
    property bool showLabel: root.joystickType !== 0  // Menu
    property string joystickLabel: root.calculateLabel ? `${root.joystick_id + 1 - root.screenRow} ` : "≡"
    // The host's value is only the start: the joystick writes it at every press and release.
    property bool holdable: true
    property bool any_held: false
    property int held_idx: -1
    readonly property int pressed_action: 1
    readonly property int released_action: 2

    signal action(int btn_direction, int btn_action)

    function isButtonHeld() {
        return root.any_held
    }

    function isOwnButtonHeld(id) {
        return root.any_held && root.held_idx === id
    }

    function setButtonHeld(held, id) {
        root.any_held = held
        root.holdable = !held
        root.held_idx = held ? id : -1
    }

    columns: 1
    rowSpacing: 2
    Layout.fillWidth: true
    Layout.fillHeight: true

    JoystickControl {
        id: joystick_ctrl
        objectName: "joystick_ctrl"
        Layout.preferredWidth: 46
        Layout.preferredHeight: 46
        holdable: root.holdable
        joystickColor: root.joystick_color
        joystickBorderColor: root.joystick_border_color

        onAction_pressed: btn_direction => {
            if (root.isButtonHeld())
                return
            root.setButtonHeld(true, btn_direction)
            root.action(btn_direction, root.pressed_action)
        }
        onAction_released: btn_direction => {
            if (!root.isOwnButtonHeld(btn_direction))
                return
            root.setButtonHeld(false)
            root.action(btn_direction, root.released_action)
        }
    }

    Rectangle {
        color: "transparent"
        implicitHeight: caption.implicitHeight
        Layout.fillWidth: true
        Layout.preferredHeight: caption.implicitHeight
        Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter

        Label {
            id: caption
            objectName: "caption"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            visible: root.showLabel
            text: root.joystickLabel
            font.bold: root.joystickType === 1  // Control
        }
    }
}
