pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts

// The five-way joystick of the older panels: icon keys in press-and-release mode for up, left, centre,
// right and down, one direction down at a time; a click presses and releases at the button-up, a long
// press (when holdable) presses at the threshold. No latch, no caption.
Item {
    id: root

    required property int joystick_id
    property int iconSize: 12
    property bool holdable: true
    property bool any_held: false
    property int held_idx: -1

    signal action(int btn_direction, int btn_action)

    function isButtonHeld() {
        return root.any_held
    }

    function isOwnButtonHeld(id) {
        return root.any_held && root.held_idx === id
    }

    function setButtonHeld(held, id) {
        root.any_held = held
        root.held_idx = held ? id : -1
    }

    function buttonPressed(idx) {
        if (root.isButtonHeld())
            return
        root.setButtonHeld(true, idx)
        root.action(idx, 1)
    }

    function buttonReleased(idx) {
        if (!root.isOwnButtonHeld(idx))
            return
        root.setButtonHeld(false)
        root.action(idx, 2)
    }

    implicitWidth: root.iconSize * 4
    implicitHeight: root.iconSize * 4
    width: root.implicitWidth
    height: root.implicitHeight

    component EmptyItem: Item {
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredWidth: 1
        Layout.preferredHeight: 1
    }

    component ButtonItem: IconButton {
        id: button

        required property int idx
        required property var joystick

        objectName: "direction" + button.idx
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredWidth: 1
        Layout.preferredHeight: 1
        icon.width: button.joystick.iconSize
        icon.height: button.joystick.iconSize
        padding: 0
        holdable: button.joystick.holdable
        useClick: false

        on_Pressed: button.joystick.buttonPressed(button.idx)
        on_Released: button.joystick.buttonReleased(button.idx)
    }

    GridLayout {
        anchors.fill: parent
        columns: 3
        rowSpacing: 0
        columnSpacing: 0

        EmptyItem {}
        ButtonItem {
            joystick: root
            idx: 0
            icon.source: "qrc:/qt/qml/corvane_common/gui/qml/resources/images/baseline_arrow_drop_up_black_18dp.png"
        }
        EmptyItem {}
        ButtonItem {
            joystick: root
            idx: 3
            icon.source: "qrc:/qt/qml/corvane_common/gui/qml/resources/images/baseline_arrow_left_black_18dp.png"
        }
        ButtonItem {
            joystick: root
            idx: 4
            icon.source: "qrc:/qt/qml/corvane_common/gui/qml/resources/images/baseline_radio_button_checked_black_18dp.png"
        }
        ButtonItem {
            joystick: root
            idx: 1
            icon.source: "qrc:/qt/qml/corvane_common/gui/qml/resources/images/baseline_arrow_right_black_18dp.png"
        }
        EmptyItem {}
        ButtonItem {
            joystick: root
            idx: 2
            icon.source: "qrc:/qt/qml/corvane_common/gui/qml/resources/images/baseline_arrow_drop_down_black_18dp.png"
        }
        EmptyItem {}
    }
}
